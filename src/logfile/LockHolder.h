#pragma once
// Whether a program logs in a folder, asked without touching its CorvaneLogging.lock: the
// file is neither created, opened for writing nor locked, so a logger starting at that very
// moment never finds it held by the asker. The kernel's table of held locks (/proc/locks)
// tells whether anyone holds a lock on the file the folder names; its text tells who, and
// what the holder's line is doing.
#include "logfile/LockText.h"

#include <QString>

#include <optional>

namespace corvane {

struct LockHolder {
    bool held = false;
    QString holderLine; // the holder's own line ("corvane-logger pid 1234 on /dev/ttyUSB0"), when held
    std::optional<HeldLineState> line; // the line state the holder says, when held and it says one
};

// The lock of the folder `folder`. A lock file that is a link, a folder or anything but a
// plain file is no lock (a logging program would not take it either).
LockHolder lockHolderOf(const QString& folder);

// Whether the lock table text (as /proc/locks gives it) holds a lock on device/inode.
bool lockTableHolds(const QByteArray& table, unsigned major, unsigned minor, unsigned long long inode);

} // namespace corvane
