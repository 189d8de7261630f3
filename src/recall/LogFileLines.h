#pragma once
// A daily log opened for the recall pass and handed out line by line from large blocks,
// so reading a year of logs costs a few thousand reads, not one per line. The file stays
// open until the object goes. A last line with no line end (a record torn by a power cut)
// is not handed out.
#include <QString>

#include <cstddef>
#include <vector>

namespace corvane {

class LogFileLines {
public:
    enum class Opened { Ok, Missing, Failed };
    enum class Next { Line, End, Failed };

    LogFileLines() = default;
    ~LogFileLines();
    LogFileLines(const LogFileLines&) = delete;
    LogFileLines& operator=(const LogFileLines&) = delete;

    // Opens a log of the working folder; errorNumber() tells why when it is not Ok.
    Opened open(const QString& fileName);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // The next whole line, without its line end (CR LF, LF or a lone CR); the bytes stay
    // valid until the next call, and kReadableAfterLine bytes after `end` may be read.
    Next nextLine(const char*& begin, const char*& end);

    int errorNumber() const { return m_errno; }

    static constexpr std::size_t kBlockSize = 1 << 20;
    static constexpr std::size_t kReadableAfterLine = 64;

private:
    // Bytes kept readable after the data, so lines can be looked at a word at a time.
    static constexpr std::size_t kPadding = 80;
    static_assert(kPadding >= kReadableAfterLine + 16, "the line-end search reads 16 bytes at a time");

    bool refill();
    std::size_t findLineEnd(std::size_t from) const;

    int m_fd = -1;
    int m_errno = 0;
    std::vector<char> m_buffer; // m_capacity bytes of data and kPadding behind them
    std::size_t m_capacity = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEof = false;
    bool m_skipLineFeed = false; // the last line ended in CR at the very end of a block
};

} // namespace corvane
