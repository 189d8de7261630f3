/*
 * Appends single JSON values to the end of the caller's buffer without building a document;
 * commas, colons and brackets are left to the caller.
 */
#include "core/JsonText.h"

#include <QLocale>

#include <cmath>

namespace corvane {

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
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
            // Tested on the unsigned byte: where char is signed, UTF-8 bytes from 0x80 up are
            // negative and would be taken for control characters.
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
    // Without this branch 1e15 would come out as 1e+15; the limit also keeps the cast to quint64
    // in range.
    if (whole <= 9007199254740992.0 && whole == std::floor(whole)) {
        if (std::signbit(value))
            out += '-';
        out += QByteArray::number(quint64(whole));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace corvane
