// The recall reader takes any log file: lines are handed out whole whatever their ends, none
// longer than the reader's limit, and every record it draws has a unit of the legend and a
// display value on the scale. The first byte chooses the reader: the program's own (its
// buffer made once for the whole run) or one with small blocks, so that block edges fall
// everywhere in short inputs.
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace corvane;

namespace {

// The input as a file of its own, in memory: no disk in the way of every execution.
struct MemoryFile {
    int fd = ::memfd_create("corvane-fuzz-log", MFD_CLOEXEC);
    QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);

    bool hold(const std::uint8_t* data, std::size_t size) const
    {
        return fd >= 0 && ::pwrite(fd, data, size, 0) == ssize_t(size) && ::ftruncate(fd, off_t(size)) == 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const MemoryFile file;
    static LogFileLines programReader;
    const unsigned choice = data[0];
    ++data;
    --size;
    if (!file.hold(data, size))
        std::abort();

    const std::size_t block = std::size_t(8) << (choice & 7) | (choice >> 3 & 7); // 8 .. 1031 bytes
    LogFileLines smallReader(block, block / 2);
    LogFileLines& lines = (choice & 0x80) ? programReader : smallReader;
    if (lines.open(file.name) != LogFileLines::Opened::Ok)
        std::abort();

    LogLineReader reader;
    RecallTrace trace;
    trace.startFile();
    const TraceSettings settings;
    std::size_t handedOut = 0;
    std::size_t steps = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
    for (;;) {
        if (++steps > size + 3)
            std::abort(); // every step consumes a byte or ends
        const LogFileLines::Next next = lines.nextLine(begin, end);
        if (next == LogFileLines::Next::End)
            break;
        if (next == LogFileLines::Next::Failed)
            std::abort();
        if (next != LogFileLines::Next::Line)
            continue;
        const std::size_t length = std::size_t(end - begin);
        handedOut += length;
        if (handedOut > size || length > lines.maxLineLength())
            std::abort();
        const auto record = reader.takeLine(begin, end, LogFileLines::kReadableAfterLine);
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
    lines.close();
    return 0;
}
