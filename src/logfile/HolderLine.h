#pragma once
// The one line of "CorvaneLogging.lock" that names the program holding it: written by the
// holder, read by a program that finds the lock held, which shows it in the message window
// or prints it on a terminal.
#include <QByteArray>
#include <QString>

namespace corvane {

// The holder's line is short; a bigger lock file is not one a holder wrote.
constexpr int kHolderLineLimit = 256;

// `holder` as the file's bytes: one line (line ends become spaces), at most
// kHolderLineLimit - 1 bytes of UTF-8 cut at the end of a character, then '\n'.
QByteArray holderLineText(const QString& holder);

// The holder named by the first bytes of a lock file (at most kHolderLineLimit are looked
// at): its first line, trimmed, with every control character (an escape sequence of a file
// no holder wrote) shown as a mark.
QString holderOf(const QByteArray& firstBytes);

} // namespace corvane
