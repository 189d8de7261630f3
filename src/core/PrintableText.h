#pragma once
// Text from files and paths made safe for a line of standard error or the journal: a control
// character (a newline in a device path would start a second, forged event line; an escape
// sequence would drive the terminal) and a bidirectional override or isolate (which would
// show the line's words in another order than they are) are written as \xHH or \u{HHHH}.
// Everything else, the backslash included, stays as it is, so ordinary text reads unchanged.
#include <QString>

namespace corvane {

QString printableLine(const QString& text);

} // namespace corvane
