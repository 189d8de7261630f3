#pragma once
// Which program is logging in a folder. A program that logs holds the lock file
// "CorvaneLogging.lock" of its working folder from its Start to its Stop, with one line in
// it that names the holder and a second that says its line state (LockText.h). A second program that finds it held is told who holds it and
// logs all the same: appends to a daily log take a lock of their own (appendRecord), so
// the records of two programs stay whole. The lock goes with the holder's process, so a
// program that crashed or was killed never leaves the folder locked; one that lets go
// leaves the file saying so ("free since 12-18-2007 14:05:33"). The lock (flock) alone says
// whether a program logs; the line is only a hint for people and for a reader that cannot
// take locks.
#include "core/Clock.h"
#include "core/RuntimeError.h"
#include "logfile/LockText.h"

#include <QString>
#include <optional>

namespace corvane {

class LoggingLock {
public:
    enum class Taken {
        Held,          // this program is the folder's logger
        HeldByOther,   // another program is logging here: otherHolder() names it
        Failed,        // no lock to be had (a lock file that is not a plain file, is a link or has a
                       // second name, a read-only folder)
    };

    static QString fileName(); // "CorvaneLogging.lock"

    // holderLine names this program for another that finds the lock held, for example
    // "corvane-logger pid 1234 on /dev/ttyUSB0"; it is written as one line. clock tells the
    // time of the release (the machine's clock when none is given); it must outlive the lock.
    explicit LoggingLock(const QString& holderLine, const Clock* clock = nullptr);
    ~LoggingLock();
    LoggingLock(const LoggingLock&) = delete;
    LoggingLock& operator=(const LoggingLock&) = delete;

    // Never waits. Taking a lock already held by this object changes nothing.
    Taken take();

    // Lets the lock go, the file left saying "free since MM-DD-YYYY HH:MM:SS".
    void release();

    // Says the holder's line state in the lock file, after the holder's line: rewritten in
    // place on the descriptor the lock is held through (never a new file put in its place,
    // which would hold no lock). Nothing while the lock is not held.
    void sayLine(const HeldLineState& state);

    bool held() const { return m_fd >= 0; }
    // The holder's line as the lock file had it when take() found the lock held; empty when
    // the holder wrote none.
    QString otherHolder() const { return m_otherHolder; }
    // The errno of a take() that failed: kNotARegularFile (a link, a pipe ...), EISDIR (a
    // folder), EMLINK (a file with a second name: a hard link to a file of the user's).
    int errorNumber() const { return m_errno; }

private:
    QString m_holderLine;
    const Clock* m_clock = nullptr;
    QString m_otherHolder;
    int m_fd = -1;
    int m_errno = 0;
    qsizetype m_holderBytes = 0; // the holder's line as written, with its line end
};

// What a program that finds the lock held is told, once, in the message window: which
// program logs there already (holder as otherHolder() gave it, empty when unknown) and why
// this one goes on.
RuntimeError otherLoggerNotice(const QString& holder);

// What a program that cannot take the lock because of what stands in the folder under its
// name (a link, a folder, a second name of another file: errorNumber() tells) is told, once;
// nothing for other failures (a read-only folder), which the logging itself reports.
std::optional<RuntimeError> lockFileRefusal(int errorNumber);

// The line a lock let go leaves: "free since 12-18-2007 14:05:33".
QString freeSinceLine(const QDateTime& at);

} // namespace corvane
