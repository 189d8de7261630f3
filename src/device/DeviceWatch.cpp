#include "device/DeviceWatch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace corvane {

bool deviceFilePresent(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // stat follows links, a chain of them included; a dangling link reads as absent.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISCHR(st.st_mode);
}

DeviceWatch::DeviceWatch(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DeviceWatch::look);
    connect(&m_soon, &QTimer::timeout, this, &DeviceWatch::look);
    // A folder that changes a hundred times in a burst (udev at a plug-in) is looked at once.
    connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (isWatching() && !m_soon.isActive())
            m_soon.start(50);
    });
}

void DeviceWatch::watch(const QString& path)
{
    m_path = path;
    m_timer.start();
    m_soon.start(0);
    watchFolders();
}

void DeviceWatch::stop()
{
    m_timer.stop();
    m_soon.stop();
    const QStringList folders = m_folders.directories();
    if (!folders.isEmpty())
        m_folders.removePaths(folders);
}

void DeviceWatch::look()
{
    if (!isWatching())
        return;
    // A link's target may now lie in a folder not watched before (a new /dev/pts entry).
    watchFolders();
    if (deviceFilePresent(m_path))
        emit present();
}

void DeviceWatch::watchFolders()
{
    QStringList wanted;
    const QFileInfo info(m_path);
    wanted << info.absolutePath();
    if (info.isSymLink()) {
        const QFileInfo target(info.symLinkTarget());
        wanted << target.absolutePath();
    }
    for (const QString& folder : wanted) {
        if (!m_folders.directories().contains(folder) && QFileInfo(folder).isDir())
            m_folders.addPath(folder);
    }
}

} // namespace corvane
