/*
 * Appends JSON strings and numbers to a caller's byte array and formats date-times, keeping no
 * state between calls. The append functions add to what out already holds and write no separators,
 * so the caller places commas, colons and braces.
 */
#include "mqtt/JsonText.h"

#include <cmath>
#include <cstdio>

namespace corvane {

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, the bytes of a non-ASCII character are negative; compared as char
        // they would pass for control characters and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const double whole = std::abs(value);
    // Up to 2^53 a whole double converts to quint64 exactly: 2400.0 becomes "2400".
    if (whole <= 9007199254740992.0 && whole == std::floor(whole)) {
        // signbit() also catches negative zero, written "-0", which value < 0 would miss.
        if (std::signbit(value))
            out += '-';
        out += QByteArray::number(quint64(whole));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray isoDateTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    const QTime time = when.time();
    const int offset = when.offsetFromUtc();
    if (date.year() < 0 || date.year() > 9999 || offset % 60 != 0)
        return when.toOffsetFromUtc(offset).toString(Qt::ISODate).toUtf8();
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                               time.hour(), time.minute(), time.second());
    if (offset == 0) {
        text[length++] = 'Z';
    } else {
        // The sign comes from offset, as the hours can be zero: -1800 seconds is 30 minutes,
        // written "-00:30".
        const int minutes = std::abs(offset) / 60;
        length += std::snprintf(text + length, sizeof text - std::size_t(length), "%c%02d:%02d", offset < 0 ? '-' : '+',
                                minutes / 60, minutes % 60);
    }
    return QByteArray(text, length);
}

} // namespace corvane
