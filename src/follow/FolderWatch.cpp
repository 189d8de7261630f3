/*
 * Turns inotify events into changed signals. One non-blocking descriptor carries the folder's
 * watch and those on link targets, and the notifier runs readEvents from the event loop when it is
 * readable. Names come from the event itself or from m_targets, and changed is emitted only after
 * the reading ends, so a slot may call watchTarget without disturbing the loop.
 */
#include "follow/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr std::uint32_t kFolderEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr std::uint32_t kTargetEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::FolderWatch(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // IN_ONLYDIR makes this fail when the path is no directory; m_fd then stays open until the
    // destructor closes it.
    m_folderWatch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderEvents | IN_ONLYDIR);
    if (m_folderWatch < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    // The notifier must go before the descriptor it listens on is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::dropTarget(const QString& name)
{
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it->second == name) {
            ::inotify_rm_watch(m_fd, it->first);
            // Removing a watch queues an IN_IGNORED for it; with the entry gone, readEvents passes
            // that event over.
            it = m_targets.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::watchTarget(const QString& name)
{
    if (m_fd < 0)
        return;
    // Dropped before the link check, so a name that has become a plain file or vanished loses its
    // old watch.
    dropTarget(name);
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(name));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return;
    // inotify_add_watch follows the link; it never opens what it leads to.
    const int wd = ::inotify_add_watch(m_fd, path.constData(), kTargetEvents);
    if (wd >= 0 && wd != m_folderWatch)
        m_targets[wd] = name;
}

void FolderWatch::readEvents()
{
    alignas(struct inotify_event) char buffer[16384];
    // A write comes as several events (modified, closed): each name is told once per look.
    QStringList changedNames;
    const auto note = [&changedNames](const QString& name) {
        if (!changedNames.contains(name))
            changedNames << name;
    };
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: a header, then len bytes of padded name. Stepping on here
            // keeps each continue below from repeating the event.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                emit overflowed();
                continue;
            }
            if (event->wd == m_folderWatch) {
                if (event->len > 0)
                    note(QFile::decodeName(event->name));
                continue;
            }
            const auto target = m_targets.find(event->wd);
            if (target == m_targets.end())
                continue;
            // Copied before the erase below frees it. IN_IGNORED means the kernel has ended the
            // watch, as after the target's deletion, and the name is still told.
            const QString name = target->second;
            if (event->mask & IN_IGNORED)
                m_targets.erase(target);
            note(name);
        }
        // The largest event takes 16 + 255 + 1 = 272 bytes, so a read below 16384 - 272 = 16112
        // did not stop for lack of room.
        if (std::size_t(got) < sizeof buffer - (sizeof(inotify_event) + NAME_MAX + 1))
            break; // room was left: the queue is empty, no need to ask again
    }
    for (const QString& name : std::as_const(changedNames))
        emit changed(name);
}

} // namespace corvane
