#pragma once
// Which program is logging in a folder. A program that logs holds the lock file
// "CorvaneLogging.lock" of its working folder from its Start to its Stop, with one line in
// it that names the holder and a second that says its line state (LockText.h). A second program that finds it held is told who holds it and
// logs all the same: appends to a daily log take a lock of their own (appendRecord), so
// the records of two programs stay whole. The lock goes with the holder's process, so a
// program that crashed or was killed never leaves the folder locked; one that lets go
// removes the file, so a folder no program logs in holds only its logs and settings.
#include "core/RuntimeError.h"
#include "logfile/LockText.h"

#include <QString>

namespace corvane {

class LoggingLock {
public:
    enum class Taken {
        Held,          // this program is the folder's logger
        HeldByOther,   // another program is logging here: otherHolder() names it
        Failed,        // no lock to be had (a lock file that is not a plain file or is a link, a read-only folder)
    };

    static QString fileName(); // "CorvaneLogging.lock"

    // holderLine names this program for another that finds the lock held, for example
    // "corvane-logger pid 1234 on /dev/ttyUSB0"; it is written as one line.
    explicit LoggingLock(const QString& holderLine);
    ~LoggingLock();
    LoggingLock(const LoggingLock&) = delete;
    LoggingLock& operator=(const LoggingLock&) = delete;

    // Never waits. Taking a lock already held by this object changes nothing.
    Taken take();

    // Lets the lock go and removes the lock file.
    void release();

    // Says the holder's line state in the lock file, after the holder's line: rewritten in
    // place on the descriptor the lock is held through (never a new file put in its place,
    // which would hold no lock). Nothing while the lock is not held.
    void sayLine(const HeldLineState& state);

    bool held() const { return m_fd >= 0; }
    // The holder's line as the lock file had it when take() found the lock held; empty when
    // the holder wrote none.
    QString otherHolder() const { return m_otherHolder; }
    // The errno (or kNotARegularFile) of a take() that failed.
    int errorNumber() const { return m_errno; }

private:
    QString m_holderLine;
    QString m_otherHolder;
    int m_fd = -1;
    int m_errno = 0;
    qsizetype m_holderBytes = 0; // the holder's line as written, with its line end
};

// What a program that finds the lock held is told, once, in the message window: which
// program logs there already (holder as otherHolder() gave it, empty when unknown) and why
// this one goes on.
RuntimeError otherLoggerNotice(const QString& holder);

} // namespace corvane
