/*
 * Escapes the characters that would break or reorder a single output line. The text is widened to
 * UTF-32 so that each test sees a whole code point, then copied with those characters replaced.
 */
#include "core/PrintableText.h"

namespace corvane {

namespace {

bool reordersText(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool mustEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || reordersText(c);
}

} // namespace

QString printableLine(const QString& text)
{
    const std::u32string wide = text.toStdU32String();
    bool clean = true;
    for (char32_t c : wide)
        clean = clean && !mustEscape(c);
    if (clean)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (char32_t c : wide) {
        if (!mustEscape(c))
            out += QString::fromUcs4(&c, 1);
        else if (c < 0x100)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace corvane
