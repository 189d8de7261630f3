#pragma once
// A daily log opened for the recall pass and handed out line by line from large blocks,
// so reading a year of logs costs a few thousand reads, not one per line. The file stays
// open until the object goes. A last line with no line end (a record torn by a power cut)
// is not handed out.
//
// Memory stays flat whatever the file holds: a line longer than any record (a file of
// zeros, a huge file with no line end) is read past in blocks and handed out as one long
// line without its bytes, and every block read past comes back as Pending, so a caller
// reading in time slices gets the thread back even inside one enormous line.
#include <QString>

#include <cstddef>
#include <vector>

namespace corvane {

class LogFileLines {
public:
    enum class Opened { Ok, Missing, Failed };
    enum class Next {
        Line,     // a line, in begin..end
        LongLine, // a line longer than maxLineLength(), passed over
        Pending,  // one block of a long line read past; call again
        End,
        Failed,
    };

    static constexpr std::size_t kBlockSize = 1 << 20;
    // A record is under 60 characters; a line much longer than that is no record.
    static constexpr std::size_t kMaxLineLength = 4096;
    static constexpr std::size_t kReadableAfterLine = 64;

    // blockSize must be more than maxLineLength.
    explicit LogFileLines(std::size_t blockSize = kBlockSize, std::size_t maxLineLength = kMaxLineLength);
    ~LogFileLines();
    LogFileLines(const LogFileLines&) = delete;
    LogFileLines& operator=(const LogFileLines&) = delete;

    // Opens a log of the working folder, a regular file only (a link to one is followed);
    // errorNumber() tells why when it is not Ok.
    Opened open(const QString& fileName);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // The next whole line, without its line end (CR LF, LF or a lone CR); the bytes stay
    // valid until the next call, and kReadableAfterLine bytes after `end` may be read.
    Next nextLine(const char*& begin, const char*& end);

    int errorNumber() const { return m_errno; }
    std::size_t maxLineLength() const { return m_maxLine; }

private:
    // Bytes kept readable after the data, so lines can be looked at a word at a time.
    static constexpr std::size_t kPadding = 80;
    static_assert(kPadding >= kReadableAfterLine + 16, "the line-end search reads 16 bytes at a time");

    bool refill();
    std::size_t findLineEnd(std::size_t from) const;
    void passLineEnd(std::size_t at);

    int m_fd = -1;
    int m_errno = 0;
    std::vector<char> m_buffer; // m_capacity bytes of data and kPadding behind them
    std::size_t m_capacity;
    std::size_t m_maxLine;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEof = false;
    bool m_skipLineFeed = false; // the last line ended in CR at the very end of a block
    bool m_inLongLine = false;   // the bytes read are the middle of a long line
};

} // namespace corvane
