#pragma once
// Watches for a serial device to come back after it was lost: an unplugged USB adapter, a
// hub reset, a pseudo-terminal whose other end went away. The path may be the device itself
// or a link to it (a /dev/serial/by-id name, or any link a user points at a new device);
// links are followed afresh at every look, so a link re-pointed at a new device is seen.
//
// It costs next to nothing while waiting: a look every second or so, and sooner when the
// folders holding the path or its target change. It never opens the device; present() only
// says an open is worth trying, and the owner tries it.
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

// Whether the path, links followed, names a character device now.
bool deviceFilePresent(const QString& path);

class DeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatch(QObject* parent = nullptr);

    void setIntervalMs(int ms) { m_timer.setInterval(ms); }
    // Starts watching; the first look is at the next turn of the event loop.
    void watch(const QString& path);
    void stop();
    bool isWatching() const { return m_timer.isActive(); }
    QString path() const { return m_path; }

signals:
    // The path names a device at this look. Emitted at every look while it does, so an open
    // that fails (the device still settling, or busy) is simply tried again at the next.
    void present();

private:
    void look();
    void watchFolders();

    QString m_path;
    QTimer m_timer;
    QTimer m_soon;
    QFileSystemWatcher m_folders;
};

} // namespace corvane
