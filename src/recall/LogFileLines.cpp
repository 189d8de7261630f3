/*
 * Splits a file into lines inside one buffer of fixed size. nextLine searches from m_pos for a
 * line end; when the bytes up to m_end hold none, refill slides the unfinished line to the front
 * and reads more behind it. The lines handed out point into that buffer, so a later call may move
 * or overwrite their bytes. Once a line outgrows the limit, its bytes are dropped block by block
 * until its end turns up.
 */
#include "recall/LogFileLines.h"

#include "core/FolderFile.h"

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

// The one byte beyond maxLineLength keeps room for refill: an unfinished line still within the
// limit can't fill the buffer, so read is not asked for zero bytes, whose result of 0 would pass
// for the end of the file.
LogFileLines::LogFileLines(std::size_t blockSize, std::size_t maxLineLength)
    : m_capacity(std::max(blockSize, maxLineLength + 1)), m_maxLine(maxLineLength)
{
}

LogFileLines::~LogFileLines() { close(); }

LogFileLines::Opened LogFileLines::open(const QString& fileName)
{
    close();
    m_errno = 0;
    m_pos = m_end = 0;
    m_atEof = false;
    m_skipLineFeed = false;

    const int fd = openFolderFile(fileName, O_RDONLY, &m_errno);
    if (fd < 0)
        return m_errno == ENOENT ? Opened::Missing : Opened::Failed;
    m_fd = fd;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_inLongLine = false;
    if (m_buffer.empty())
        m_buffer.assign(m_capacity + kPadding, 0);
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
        // Near m_end this loads up to 15 bytes past the data, which the padding behind m_capacity
        // keeps inside the buffer.
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned hits = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn))));
        // With m_end 20 and an old LF at 25, the chunk at 16 hits bit 9; the minimum gives 20,
        // which callers read as no line end found.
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

void LogFileLines::passLineEnd(std::size_t at)
{
    m_pos = at + 1;
    if (m_buffer[at] == '\r') {
        if (m_pos < m_end) {
            if (m_buffer[m_pos] == '\n')
                ++m_pos;
        } else {
            m_skipLineFeed = true; // its LF, if any, is in the next block
        }
    }
}

LogFileLines::Next LogFileLines::nextLine(const char*& begin, const char*& end)
{
    if (m_fd < 0)
        return Next::End;
    for (;;) {
        // Settled before the search, or the LF of a CR LF split across two blocks would come out
        // as an extra empty line.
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
            // The line end doesn't count: with a limit of 4096, a line of 4096 bytes is a Line and
            // one of 4097 a LongLine.
            const bool tooLong = m_inLongLine || at - m_pos > m_maxLine;
            const char* const data = m_buffer.data();
            begin = data + m_pos;
            end = data + at;
            m_inLongLine = false;
            passLineEnd(at);
            return tooLong ? Next::LongLine : Next::Line;
        }
        if (m_atEof) {
            m_pos = m_end; // a torn last line is not a record
            m_inLongLine = false;
            return Next::End;
        }
        if (m_inLongLine || m_end - m_pos > m_maxLine) {
            // Only the end of a long line matters: drop what has been read of it.
            m_inLongLine = true;
            m_pos = m_end = 0;
            if (!refill())
                return Next::Failed;
            return Next::Pending;
        }
        if (!refill())
            return Next::Failed;
    }
}

} // namespace corvane
