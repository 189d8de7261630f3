#pragma once
// The settings file is single-byte Western text, one character to a byte, as the
// program has always written it; "£" is the byte A3 and "€" the byte 80.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvane {

// Characters the code page has no byte for become '?', one '?' per character
// (a character outside the 16-bit range, a surrogate pair, gives one '?' too).
QByteArray toWindows1252(QStringView text);
// The same, added to the end of out.
void appendWindows1252(QByteArray& out, QStringView text);

// Every byte gives one character; the five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) give the control character of the same value, so any byte
// string survives decoding and encoding again unchanged.
QString fromWindows1252(QByteArrayView bytes);

} // namespace corvane
