#pragma once
// Opening a file of the working folder, which the user may fill with anything: a name can
// stand for a pipe that no one writes, a device, a socket or a folder. Opening one of those
// the ordinary way can wait for ever (a pipe without a writer) or touch hardware (a serial
// line), so only a regular file is accepted. A symbolic link to a regular file is followed:
// logs may be kept on another disk.
#include <QString>

#include <sys/types.h>

namespace corvane {

// The error a name that is not a regular file gives (beside the system's errno values);
// fileError() explains it as a file that cannot be used.
constexpr int kNotARegularFile = 0x10000;

// Opens name with the open(2) flags given (O_CLOEXEC and O_NOCTTY are added) and mode for a
// file that O_CREAT creates. Returns the descriptor, in blocking mode, of a regular file;
// otherwise -1 with *error set to the errno of the failed call, EISDIR for a folder or
// kNotARegularFile for anything else that is not a regular file. O_CREAT never makes a file
// through a symbolic link that leads nowhere (kNotARegularFile): its target may lie anywhere.
int openFolderFile(const QString& name, int flags, int* error, mode_t mode = 0666);

// Whether name may be replaced by a new file written aside and renamed over it (QSaveFile):
// 0 when nothing has that name, or a regular file or a link to one (the new file then
// replaces the link's target, as QSaveFile does); otherwise the error openFolderFile gives
// for it, so nothing is ever put in place of a device, a pipe or a folder, nor made at the
// target of a link that leads nowhere.
int replaceableFolderFile(const QString& name);

// Closes fd; returns 0 or the errno of a close that failed (EINTR counts as closed).
int closeFolderFile(int fd);

} // namespace corvane
