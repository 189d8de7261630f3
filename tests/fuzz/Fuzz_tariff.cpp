// The tariff reader takes any file: it never crashes, a file it refuses names a line of the
// file, and a tariff it takes prices any day from year 1 to 9999 and any stretch from the
// day before to midnight without reading outside its blocks (the sanitizers watch): an
// empty or backward stretch costs nothing, no current costs nothing, and every standing
// charge is a number. The days and stretches priced come from the input's last bytes.
#include "report/Tariff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t tail[8] = {};
    const std::size_t tailSize = std::min<std::size_t>(size, sizeof tail);
    if (tailSize > 0)
        std::memcpy(tail, data + size - tailSize, tailSize);
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    auto parsed = Tariff::parse(file);
    if (const LineError* error = std::get_if<LineError>(&parsed)) {
        if (error->line < 1 || error->line > file.count('\n') + 1 || error->message.isEmpty())
            std::abort();
        return 0;
    }
    const Tariff& tariff = std::get<Tariff>(parsed);
    const QDate first(1, 1, 1);
    for (int k = 0; k < 4; ++k) {
        const int offset = ((tail[k] << 14) | (tail[(k + 4) % 8] << 6) | tail[(k + 1) % 8]) % 3652059;
        const QDate date = first.addDays(offset);
        const double from = double((tail[k] * 11 + tail[(k + 3) % 8]) % 2881) - 1440;
        const double to = std::min(1440.0, from + 1 + tail[(k + 2) % 8] * 5.3);
        if (tariff.energyCost(date, from, from, 15, 240, 12) != 0 || tariff.energyCost(date, to, from, 15, 240, 12) != 0)
            std::abort();
        if (tariff.energyCost(date, from, to, 0, 240, 12) != 0)
            std::abort();
        if (!std::isfinite(tariff.standingCharge(date)))
            std::abort();
    }
    return 0;
}
