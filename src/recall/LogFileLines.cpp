#include "recall/LogFileLines.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

LogFileLines::~LogFileLines() { close(); }

LogFileLines::Opened LogFileLines::open(const QString& fileName)
{
    close();
    m_errno = 0;
    m_pos = m_end = 0;
    m_atEof = false;
    m_skipLineFeed = false;

    const QByteArray name = QFile::encodeName(fileName);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_errno = errno;
        return m_errno == ENOENT ? Opened::Missing : Opened::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        m_errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Opened::Failed;
    }
    m_fd = fd;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    if (m_buffer.size() < kBlockSize)
        m_buffer.resize(kBlockSize);
    return Opened::Ok;
}

void LogFileLines::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool LogFileLines::refill()
{
    // Keep the unfinished line, move it to the front, and read behind it.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2); // one line longer than a block
    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_errno = errno;
        return false;
    }
    if (got == 0)
        m_atEof = true;
    m_end += std::size_t(got);
    return true;
}

LogFileLines::Next LogFileLines::nextLine(const char*& begin, const char*& end)
{
    if (m_fd < 0)
        return Next::End;
    for (;;) {
        if (m_skipLineFeed) {
            if (m_pos == m_end && !m_atEof) {
                if (!refill())
                    return Next::Failed;
                continue;
            }
            if (m_pos < m_end && m_buffer[m_pos] == '\n')
                ++m_pos;
            m_skipLineFeed = false;
        }

        char* const data = m_buffer.data();
        const std::size_t available = m_end - m_pos;
        char* const start = data + m_pos;
        char* const lineFeed = static_cast<char*>(std::memchr(start, '\n', available));
        const std::size_t span = lineFeed ? std::size_t(lineFeed - start) : available;
        char* const carriageReturn = static_cast<char*>(std::memchr(start, '\r', span));

        if (carriageReturn) {
            begin = start;
            end = carriageReturn;
            m_pos = std::size_t(carriageReturn - data) + 1;
            if (m_pos < m_end) {
                if (data[m_pos] == '\n')
                    ++m_pos;
            } else {
                m_skipLineFeed = true;
            }
            return Next::Line;
        }
        if (lineFeed) {
            begin = start;
            end = lineFeed;
            m_pos = std::size_t(lineFeed - data) + 1;
            return Next::Line;
        }
        if (m_atEof) {
            m_pos = m_end; // a torn last line is not a record
            return Next::End;
        }
        if (!refill())
            return Next::Failed;
    }
}

} // namespace corvane
