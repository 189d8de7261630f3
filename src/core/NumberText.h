#pragma once
// The number rules every caption, log line and settings line is written and read with.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace corvane {

// Shortest decimal form, at most 15 significant digits, "." as the point,
// no exponent for ordinary magnitudes, "-" for negatives, no leading blank.
QString numberText(double value);

// Reads the number at the start of a text: leading blanks skipped, an optional
// sign, digits and one decimal point; stops at the first character that cannot
// continue the number. No leading number gives 0. Never returns NaN or infinity:
// a digit run beyond the double range saturates at the largest double.
double leadingNumber(QStringView text);
double leadingNumber(const char* text, std::size_t length);

// The `count` ASCII digits at `at` as a number; -1 when any is not a digit or the text ends first.
int asciiDigitsAt(QStringView text, qsizetype at, qsizetype count);

// "Cut": floor, toward minus infinity.
double cut(double value);
// Integer division truncating toward zero (what C++ '/' does on integers); b must not be 0.
std::int64_t intDiv(std::int64_t a, std::int64_t b);
// Nearest integer, a half going to the even neighbour.
double roundHalfEven(double value);

} // namespace corvane
