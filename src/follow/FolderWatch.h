#pragma once
// Tells, as events on the main thread, which names of a folder changed: a file made,
// removed, renamed in or out, written, or closed by a program that had it open for writing
// (a logging program that ends or dies closes its lock file). One inotify watch covers the
// folder; a file of interest that is a link to another disk gets a watch of its own on its
// target (watchTarget), since writes there are not seen in the folder.
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <map>
#include <memory>

namespace corvane {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(const QString& folder, QObject* parent = nullptr);
    ~FolderWatch() override;

    // False when the system gave no watch (no inotify, too many watches): errorText() says why.
    bool isValid() const { return m_fd >= 0 && m_folderWatch >= 0; }
    QString errorText() const { return m_error; }

    // Also watch what `name` of the folder leads to when it is a symbolic link; a plain
    // file is covered by the folder's watch already. Called again after the name changed.
    void watchTarget(const QString& name);

signals:
    // `name` of the folder (no path) may have changed. Several changes can come as one.
    void changed(const QString& name);
    // The kernel's queue overflowed: anything may have changed.
    void overflowed();

private:
    void readEvents();
    void dropTarget(const QString& name);

    QString m_folder;
    QString m_error;
    int m_fd = -1;
    int m_folderWatch = -1;
    std::map<int, QString> m_targets; // watch of a link's target -> the folder's name for it
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace corvane
