/*
 * Turns doubles into plain decimal text and reads numbers back from the start of a text, beside a
 * few rounding and digit helpers. Writing chooses by magnitude between an exact integer path, a
 * rounded plain path and an exponent path. Both leadingNumber overloads share one parser: the
 * QStringView one copies the ASCII start of its text and hands it to the char one. Nothing is kept
 * between calls.
 */
#include "core/NumberText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace corvane {

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0"); // also for -0

    const double magnitude = std::fabs(value);
    char buffer[64];
    if (magnitude < 1e15 && value == std::trunc(value)) {
        // A whole number has fifteen digits at most here, all exact: written as the integer.
        const auto whole = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return QString::fromLatin1(buffer, qsizetype(whole.ptr - buffer));
    }
    std::to_chars_result result;
    if (magnitude >= 1e15 || magnitude < 1e-15) {
        // Only extremes get an exponent; everything a user meets is written out.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    } else {
        // Round to 15 significant digits first, then write the rounded value plainly.
        char rounded[64];
        // Two conversions are needed: 0.1 + 0.2 is held as 0.30000000000000004, becomes
        // 3.00000000000000e-01 here, reads back as 0.3 and is then written in its shortest form,
        // 0.3.
        auto r = std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::scientific, 14);
        double fifteen = 0;
        std::from_chars(rounded, r.ptr, fifteen);
        result = std::to_chars(buffer, buffer + sizeof buffer, fifteen, std::chars_format::fixed);
    }
    std::string text(buffer, result.ptr);

    // Strip the trailing zeros of a fraction (and a bare point).
    auto strip = [](std::string& digits) {
        // Zeros may only go after a point: 999999999999999.9 rounds up to 1000000000000000, whose
        // zeros belong to the number.
        if (digits.find('.') == std::string::npos)
            return;
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (!digits.empty() && digits.back() == '.')
            digits.pop_back();
    };
    const auto e = text.find('e');
    if (e == std::string::npos) {
        strip(text);
    } else {
        // 1e15 arrives as 1.00000000000000e+15 and leaves as 1E+15; the exponent keeps its sign
        // and at least two digits.
        std::string mantissa = text.substr(0, e);
        strip(mantissa);
        std::string exponent = text.substr(e + 1);
        const char sign = exponent[0] == '-' ? '-' : '+';
        if (exponent[0] == '-' || exponent[0] == '+')
            exponent.erase(0, 1);
        while (exponent.size() > 2 && exponent[0] == '0')
            exponent.erase(0, 1);
        text = mantissa + "E" + sign + exponent;
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

double leadingNumber(const char* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    bool point = false;
    bool anyDigit = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
            anyDigit = true;
        } else if (c == '.' && !point) {
            digits.push_back(c);
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point has no digit and gives 0, so digits is never empty below.
    if (!anyDigit)
        return 0;
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars leaves value untouched when out of range, so the side is worked out from the
    // digits: a 1 followed by 400 zeros gives DBL_MAX, while 400 zeros between the point and a 1
    // give 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large if a non-zero digit stands before the point, else too small.
        const auto firstNonZero = digits.find_first_not_of("0.");
        const auto pointAt = digits.find('.');
        value = (firstNonZero != std::string::npos && (pointAt == std::string::npos || firstNonZero < pointAt)) ? DBL_MAX : 0;
    }
    if (!std::isfinite(value))
        value = DBL_MAX;
    // The sign goes on last, so a negative number that is too large ends at -DBL_MAX.
    return negative ? -value : value;
}

double leadingNumber(QStringView text)
{
    // Only ASCII can take part in a number; anything else simply ends it.
    std::string ascii;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 128)
            break;
        // An ASCII character that ends the number is copied too; the char overload stops at it, as
        // it does at a second point or a later sign.
        ascii.push_back(char(u));
        if (!((u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == ' ' || u == '\t'))
            break;
    }
    return leadingNumber(ascii.data(), ascii.size());
}

double cut(double value) { return std::floor(value); }

// Differs from cut below zero: intDiv(-7, 2) is -3, while cut(-3.5) is -4.
std::int64_t intDiv(std::int64_t a, std::int64_t b) { return a / b; }

double roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1;
    // An exact half: 2.5 has the even lower 2 and gives 2, 3.5 gives 4, and -2.5 has lower -3,
    // where fmod is -1, and gives -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int asciiDigitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at < 0 || at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // "05" gives 0, then 5. Nine digits always fit an int, so count should not go beyond that;
        // a count of 0 gives 0.
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace corvane
