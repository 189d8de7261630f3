#pragma once
// Turns a failed file operation into the program's run-time error, with the number the
// message window explains and a description that names the file and the cause.
#include "core/RuntimeError.h"

#include <QString>

namespace corvane {

// From the errno of the failed call; operation is what was tried ("open", "write").
RuntimeError fileError(int errnoValue, const QString& operation, const QString& fileName);

} // namespace corvane
