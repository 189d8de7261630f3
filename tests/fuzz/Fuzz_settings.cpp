// The settings reader takes any file: it never crashes and always leaves values the
// program can run with (finite numbers, a port button that exists, 240 or 110 V).
#include "settings/SettingsFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const SettingsRead read = readSettings(file, SettingsValues{});
    const SettingsValues& v = read.values;
    if (!std::isfinite(v.calibration.bias) || !std::isfinite(v.calibration.multiplier) || !std::isfinite(v.calibration.volts))
        std::abort();
    if (v.BaudRate != 2400 || (v.ComPort != 1 && v.ComPort != 2) || (v.calibration.volts != 240 && v.calibration.volts != 110))
        std::abort();
    if (read.portButton != v.ComPort - 1 || read.select110V != (v.calibration.volts == 110))
        std::abort();
    for (const QString& date : v.Dates)
        if (date.size() > 10)
            std::abort();
    if (v.Currency.size() > 1)
        std::abort();
    // Once written (numbers at 15 significant digits), values must come back unchanged.
    const SettingsValues once = readSettings(settingsText(v), SettingsValues{}).values;
    const SettingsValues twice = readSettings(settingsText(once), SettingsValues{}).values;
    if (!(once == twice))
        std::abort();
    return 0;
}
