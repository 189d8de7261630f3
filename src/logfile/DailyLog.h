#pragma once
// The daily log: one file a day, one line per accepted reading, written a record at a
// time with the file closed in between. Names carry no folder, so the logs lie in the
// working folder.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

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

} // namespace corvane
