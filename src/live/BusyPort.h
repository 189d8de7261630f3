#pragma once
// A port that will not open because another program holds it: where the folder's logging lock
// names that program (the headless logger, usually), the report says which it is, so the user
// knows what to stop.
#include "core/RuntimeError.h"

#include <QString>

namespace corvane {

// The error as it stands, unless it is the port-busy failure and holder names the folder's
// logger; then its explanation names the holder and how to stop it.
RuntimeError namingFolderHolder(const RuntimeError& error, const QString& holder);

} // namespace corvane
