// The programs' command lines, one argument a line of the input, through each program's
// own parsing: whatever the arguments, a parser either gives options that the program can
// run with or a text saying why not (or the help), never both, and never crashes.
#include "device/SerialLink.h"
#include "logger/LoggerOptions.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

bool inBaudTable(qint32 rate)
{
    for (const qint32 entry : kBaudTable)
        if (rate == entry)
            return true;
    return false;
}

void checkLogger(const QStringList& arguments)
{
    const LoggerCommandLine line = parseLoggerCommandLine(QStringList{QStringLiteral("corvane-logger")} + arguments);
    if (line.help && (line.options || line.text.isEmpty()))
        std::abort();
    if (!line.options) {
        if (line.text.isEmpty())
            std::abort();
        return;
    }
    const LoggerOptions& o = *line.options;
    if (o.port < 0 || o.port > 2 || (o.port != 0 && !o.device.isEmpty()) || (o.baud != 0 && !inBaudTable(o.baud)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments = text.split(QLatin1Char('\n'));
    if (arguments.size() > 24)
        arguments.erase(arguments.begin() + 24, arguments.end());
    checkLogger(arguments);
    return 0;
}
