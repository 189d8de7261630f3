#pragma once
// Reads what has been appended to one daily log since the last read, whole lines only: a
// last line without its line end (a record being written, or torn by a power cut) is kept
// back until its end comes. The file is known by its identity (device, inode): a file
// replaced under the same name, or cut shorter than what was read, is read again from its
// start, and the caller told first. Only a plain file (or a link to one) is opened, never
// a pipe, a device or a folder, and never waited on.
//
// Memory and time stay bounded whatever the folder holds: each read() takes at most a
// given number of bytes (the caller comes back for the rest on a later turn of its event
// loop), and a line longer than any record is passed over without being kept.
#include <QString>

#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace corvane {

class LogTail {
public:
    static constexpr std::size_t kMaxLineLength = 4096; // as the recall reader: no record is longer
    static constexpr std::size_t kBlockSize = 64 * 1024;

    enum class Status {
        Read,    // read up to the file's end
        More,    // stopped at maxBytes; call again
        Missing, // no file of that name (yet)
        Refused, // not a plain file, or it could not be read: errorNumber() says why
    };

    explicit LogTail(QString path);
    ~LogTail();
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    const QString& path() const { return m_path; }

    using LineTaker = std::function<void(const char* begin, const char* end)>;
    // Hands every whole line appended since the last call to takeLine, without its line end
    // (CR LF, LF or a lone CR). When the file is another one than before, or shorter than
    // what was read, restarted() is called before its first line.
    Status read(std::size_t maxBytes, const LineTaker& takeLine, const std::function<void()>& restarted);

    int errorNumber() const { return m_errno; }
    // Bytes of the file taken so far (whole lines and the torn line kept back).
    off_t offset() const { return m_offset; }

private:
    void forget();
    void takeBytes(const char* data, std::size_t size, const LineTaker& takeLine);

    QString m_path;
    int m_fd = -1; // the file followed, held open
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_offset = 0;
    int m_errno = 0;
    std::vector<char> m_block;   // what pread fills, kept from read to read
    std::vector<char> m_partial; // the start of a line whose end has not come yet
    bool m_inLongLine = false;   // the line being read is longer than a record; its bytes are dropped
    bool m_skipLineFeed = false; // the last line ended in CR: an LF right after belongs to it
};

} // namespace corvane
