#pragma once
// The mode a new file of the user's gets: 0666 less the process's umask (0644 under the
// usual 022), as a file made with open(2) would have.
#include <QFileDevice>

#include <sys/types.h>

namespace corvane {

// The process's umask, read without changing it (from /proc/self/status; where that has
// no Umask line, by setting and restoring it).
mode_t currentUmask();

QFileDevice::Permissions usualFilePermissions();

} // namespace corvane
