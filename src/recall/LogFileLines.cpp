#include "recall/LogFileLines.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (m_capacity < kBlockSize) {
        m_capacity = kBlockSize;
        m_buffer.assign(m_capacity + kPadding, 0);
    }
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
    if (m_end == m_capacity) {
        m_capacity *= 2; // one line longer than a block
        m_buffer.resize(m_capacity + kPadding, 0);
    }
    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.data() + m_end, m_capacity - m_end);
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

std::size_t LogFileLines::findLineEnd(std::size_t from) const
{
    const char* const data = m_buffer.data();
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (std::size_t i = from; i < m_end; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned hits = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn))));
        if (hits)
            return std::min(m_end, i + std::size_t(__builtin_ctz(hits))); // the padding may hold old bytes
    }
    return m_end;
#else
    for (std::size_t i = from; i < m_end; ++i)
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    return m_end;
#endif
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

        const std::size_t at = findLineEnd(m_pos);
        if (at < m_end) {
            const char* const data = m_buffer.data();
            begin = data + m_pos;
            end = data + at;
            m_pos = at + 1;
            if (data[at] == '\r') {
                if (m_pos < m_end) {
                    if (data[m_pos] == '\n')
                        ++m_pos;
                } else {
                    m_skipLineFeed = true; // its LF, if any, is in the next block
                }
            }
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
