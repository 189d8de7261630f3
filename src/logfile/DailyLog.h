#pragma once
// The daily log: one file a day, one line per accepted reading, appended a record at a time.
// Names carry no folder, so the logs lie in the working folder.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

namespace corvane {

// "Mains" + mm-dd-yyyy + ".txt".
QString logFileName(const QDateTime& now);

// date\time\total\samples\unit\ with no line end.
QByteArray recordText(const QDateTime& now, qint32 total, qint32 samples, int unit);

// The log must be a regular file (a symbolic link to one is followed); anything else, a
// pipe, a device or a socket, fails with 75 before it is opened for reading or writing.

// Opens the log for reading and closes it again. Throws RuntimeError: 53 when the file
// does not exist, otherwise the mapped cause (a missing folder, a folder of that name, ...).
void probeLog(const QString& fileName);

// Creates the log empty; an existing log is left exactly as it is. Throws RuntimeError.
void createEmptyLog(const QString& fileName);

// Appends record + CR LF, creating the log if need be. A last line torn by a power cut
// is closed first so the new record stands on a line of its own; a write that fails
// part-way is undone so no half record is left. The look at the last line and the write
// are made under a lock on the log, so two programs appending to one log never take each
// other's records for torn ones. A log another program holds locked is never waited on
// here: false is returned, nothing written, and the caller tries again later (a writer holds
// the lock for one write, but any program may hold it for as long as it likes). Throws
// RuntimeError for every other failure.
[[nodiscard]] bool appendRecord(const QString& fileName, const QByteArray& record);

// Appends records as appendRecord does, keeping the log open from one record to the next so
// that a fast line costs a look at the folder entry per record rather than an open and a
// close. Before each record the name is looked up again (one stat) and the open file is
// used only while the name still stands for it: the same file (device and inode) of the
// same mode and owner, a regular file. A log renamed, deleted, replaced, made into a link to
// another file, a pipe or anything else, or given other rights, is closed and the name opened
// afresh under appendRecord's rules. Each record is written under the log's lock as
// appendRecord writes it, so two programs appending to one log still keep every record
// whole. A failed append leaves the log closed, so a retry starts from the name again.
class LogAppender {
public:
    LogAppender() = default;
    ~LogAppender();
    LogAppender(const LogAppender&) = delete;
    LogAppender& operator=(const LogAppender&) = delete;

    // False, nothing written and the log kept open, while another program holds it locked;
    // throws RuntimeError as appendRecord does.
    [[nodiscard]] bool append(const QString& fileName, const QByteArray& record);
    // Closes the log held open, if any: 0, or the errno of a close that failed.
    int close();
    bool isOpen() const { return m_fd >= 0; }

private:
    bool nameStillStandsForOpenLog() const;
    void open(const QString& fileName);

    int m_fd = -1;
    bool m_canRead = true;
    off_t m_endOfOwnRecord = -1; // the log's size after this appender's last record, -1 none
    QString m_fileName;
    QByteArray m_nativeName;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    mode_t m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
};

} // namespace corvane
