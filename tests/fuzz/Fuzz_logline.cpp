// The recall reader takes any log file: lines are handed out whole whatever their ends,
// and every record it draws has a unit of the legend and a display value on the scale.
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/corvane-fuzz-log-%1.txt").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    LogFileLines lines;
    if (lines.open(path) != LogFileLines::Opened::Ok)
        std::abort();
    LogLineReader reader;
    RecallTrace trace;
    trace.startFile();
    const TraceSettings settings;
    std::size_t handedOut = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
    while (lines.nextLine(begin, end) == LogFileLines::Next::Line) {
        handedOut += std::size_t(end - begin);
        if (handedOut > size)
            std::abort();
        const auto record = reader.takeLine(begin, end);
        if (!record)
            continue;
        if (record->unit < 1 || record->unit > 15)
            std::abort();
        if (const auto drawn = trace.take(*record, settings)) {
            if (drawn->displayValue < 0 || drawn->displayValue > 1100 || drawn->unit != record->unit)
                std::abort();
            if (drawn->to.y() != 1100 - drawn->displayValue)
                std::abort();
        }
    }
    return 0;
}
