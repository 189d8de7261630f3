/*
 * Follows a growing file by name and hands its lines on as they are completed. read() compares the
 * name's device and inode with those of the descriptor it holds, starts over on a change or a
 * shrink, then feeds blocks to takeBytes(), which splits them. The offset, the unfinished line and
 * the two line flags carry over between calls, so a line may span blocks or reads; forget() resets
 * them together.
 */
#include "follow/LogTail.h"

#include "core/FolderFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

LogTail::LogTail(QString path) : m_path(std::move(path)) {}

void LogTail::forget()
{
    m_offset = 0;
    m_partial.clear();
    m_inLongLine = false;
    m_skipLineFeed = false;
}

void LogTail::takeBytes(const char* data, std::size_t size, const LineTaker& takeLine)
{
    std::size_t at = 0;
    // A CR LF pair can be split between two blocks; without this the LF would come out as an extra
    // empty line.
    if (m_skipLineFeed && size > 0) {
        m_skipLineFeed = false;
        if (data[0] == '\n')
            at = 1;
    }
    while (at < size) {
        const char* start = data + at;
        const auto* lineEnd = static_cast<const char*>(std::memchr(start, '\n', size - at));
        // The CR is sought only up to the LF, so the earlier of the two ends the line: in
        // "ab\r\ncd" the line is "ab" and the next one starts at 4.
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', std::size_t((lineEnd ? lineEnd : data + size) - start)));
        const char* end = cr ? cr : lineEnd;
        if (!end) {
            // No line end yet: keep the start of the line, unless it is already no record.
            const std::size_t rest = size - at;
            // With 4000 bytes kept, 96 more still fit; 97 make the line too long, and the flag
            // then drops the rest of it, up to and including its end.
            if (!m_inLongLine && m_partial.size() + rest <= kMaxLineLength)
                m_partial.insert(m_partial.end(), start, data + size);
            else {
                m_inLongLine = true;
                m_partial.clear();
            }
            return;
        }
        const std::size_t length = std::size_t(end - start);
        if (!m_inLongLine && m_partial.size() + length <= kMaxLineLength) {
            if (m_partial.empty()) {
                // The pointers lead into the block or m_partial, both reused afterwards, so
                // takeLine must copy what it keeps.
                takeLine(start, end);
            } else {
                m_partial.insert(m_partial.end(), start, end);
                takeLine(m_partial.data(), m_partial.data() + m_partial.size());
            }
        }
        m_partial.clear();
        m_inLongLine = false;
        at = std::size_t(end - data) + 1;
        if (*end == '\r') {
            if (at < size) {
                if (data[at] == '\n')
                    ++at;
            } else {
                m_skipLineFeed = true;
            }
        }
    }
}

LogTail::~LogTail()
{
    if (m_fd >= 0)
        closeFolderFile(m_fd);
}

LogTail::Status LogTail::read(std::size_t maxBytes, const LineTaker& takeLine, const std::function<void()>& restarted)
{
    const QByteArray native = QFile::encodeName(m_path);
    struct stat named {};
    // A missing name leaves the held descriptor and offset alone, so reading goes on if the same
    // inode comes back.
    if (::stat(native.constData(), &named) != 0) {
        m_errno = errno;
        return m_errno == ENOENT ? Status::Missing : Status::Refused;
    }
    if (!S_ISREG(named.st_mode)) {
        m_errno = S_ISDIR(named.st_mode) ? EISDIR : kNotARegularFile;
        return Status::Refused;
    }
    // The file followed is held open, so its inode is never handed to a new file while it is
    // followed: a name standing for another inode is another file.
    if (m_fd < 0 || named.st_dev != m_device || named.st_ino != m_inode) {
        int error = 0;
        const int fd = openFolderFile(m_path, O_RDONLY, &error);
        if (fd < 0) {
            m_errno = error;
            return error == ENOENT ? Status::Missing : Status::Refused;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            m_errno = errno;
            closeFolderFile(fd);
            return Status::Refused;
        }
        // The old file is let go only once the new one is open and identified; a failure before
        // this keeps the old position.
        if (m_fd >= 0)
            closeFolderFile(m_fd);
        m_fd = fd;
        m_device = opened.st_dev;
        m_inode = opened.st_ino;
        forget();
        restarted();
    }
    const int fd = m_fd;
    const struct stat& st = named; // the same inode as the one held open
    if (st.st_size < m_offset) {
        forget();
        restarted();
    }
    std::vector<char>& block = m_block;
    if (block.size() != kBlockSize)
        block.resize(kBlockSize);
    std::size_t taken = 0;
    while (m_offset < st.st_size) {
        if (taken >= maxBytes)
            return Status::More;
        // Bounded by the size taken at the start, so bytes appended meanwhile wait for the next
        // read().
        const std::size_t want = std::min<std::size_t>(block.size(), std::size_t(st.st_size - m_offset));
        const ssize_t got = ::pread(fd, block.data(), want, m_offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_errno = errno;
            return Status::Refused;
        }
        if (got == 0)
            break; // cut shorter while being read: the next read starts it again
        m_offset += got;
        taken += std::size_t(got);
        takeBytes(block.data(), std::size_t(got), takeLine);
    }
    return Status::Read;
}

} // namespace corvane
