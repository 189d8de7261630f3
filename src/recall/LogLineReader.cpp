#include "recall/LogLineReader.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {

// Lines up to this long (all the writer makes), when the bytes after them may be read, are
// looked at whole words at a time: a year of logs is millions of lines, and a branch per
// byte costs more than the reading.
constexpr std::size_t kShortLine = 64;

struct FieldValue {
    double value;
    bool whole; // plain digits, already a whole number
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordDigits = true;
#else
constexpr bool kWordDigits = false;
#endif

// Eight ASCII digits in a word, first digit in the lowest byte.
inline bool eightDigits(std::uint64_t w)
{
    return ((w & 0xF0F0F0F0F0F0F0F0ULL) | (((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4))
        == 0x3333333333333333ULL;
}

inline std::uint64_t eightDigitValue(std::uint64_t w)
{
    w = ((w & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((w & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// 1..8 digits at p (8 bytes readable): their value, or -1 when one is not a digit.
inline std::int64_t wordDigits(const char* p, std::size_t length)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const unsigned shift = unsigned(8 * (8 - length));
    if (shift) {
        w <<= shift; // the digits move to the low-order end; zeros of '0' fill the front
        w |= 0x3030303030303030ULL >> (64 - shift);
    }
    return eightDigits(w) ? std::int64_t(eightDigitValue(w)) : -1;
}

// A field read as a number. Padded: 8 bytes are readable from the start and from the end of
// the field.
template <bool Padded>
inline FieldValue fieldNumber(const char* text, std::size_t length)
{
    if (length == 0)
        return {0, true};
    if constexpr (Padded && kWordDigits) {
        if (length <= 8) {
            const std::int64_t v = wordDigits(text, length);
            if (v >= 0)
                return {double(v), true};
        } else if (length <= 16) {
            const std::int64_t high = wordDigits(text, length - 8);
            const std::int64_t low = wordDigits(text + length - 8, 8);
            if (high >= 0 && low >= 0)
                return {double(high * 100000000 + low), true};
        }
    } else {
        if (length <= 15) {
            std::int64_t value = 0;
            std::size_t i = 0;
            for (; i < length; ++i) {
                const unsigned digit = unsigned(static_cast<unsigned char>(text[i])) - '0';
                if (digit > 9)
                    break;
                value = value * 10 + digit;
            }
            if (i == length)
                return {double(value), true};
        }
    }
    return {leadingNumber(text, length), false};
}

// Rounded to a whole number, as a field used as an integer is.
template <bool Padded>
inline double wholeField(const char* text, std::size_t length)
{
    const FieldValue field = fieldNumber<Padded>(text, length);
    return field.whole ? field.value : roundHalfEven(field.value);
}

inline bool isDigit(char c) { return unsigned(static_cast<unsigned char>(c)) - '0' <= 9; }

// 60 x (leading number of characters 1-2) + (leading number of characters 4-5).
inline double minuteOfDay(const char* text, std::size_t length)
{
    if (length >= 5 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[3]) && isDigit(text[4]))
        return 60 * ((text[0] - '0') * 10 + (text[1] - '0')) + ((text[3] - '0') * 10 + (text[4] - '0'));
    auto numberAt = [&](std::size_t start) {
        return start >= length ? 0.0 : leadingNumber(text + start, std::min<std::size_t>(2, length - start));
    };
    return 60 * numberAt(0) + numberAt(3);
}

// Positions of the backslashes of [begin, end), up to `room` of them; returns how many the
// text holds (more than room means too many).
inline std::size_t backslashesScalar(const char* begin, const char* end, const char** at, std::size_t room)
{
    std::size_t found = 0;
    for (const char* p = begin; p < end; ++p) {
        at[std::min(found, room - 1)] = p; // no branch: the slot is kept only at a backslash
        found += (*p == '\\');
    }
    return found;
}

#if defined(__SSE2__)
// The same for a line of at most kShortLine bytes with kShortLine bytes readable from its start.
inline std::size_t backslashesWide(const char* line, std::size_t length, const char** at, std::size_t room)
{
    const __m128i slash = _mm_set1_epi8('\\');
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < kShortLine; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
        mask |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash)))) << k;
    }
    if (length < 64)
        mask &= (std::uint64_t(1) << length) - 1; // what lies beyond the line is not its business
    std::size_t found = 0;
    while (mask) {
        if (found == room)
            return found + 1;
        at[found++] = line + __builtin_ctzll(mask);
        mask &= mask - 1;
    }
    return found;
}
#endif

} // namespace

template <bool Padded>
void LogLineReader::fieldsOf(const char* begin, const char* const* slashes, int count, LineFields& fields)
{
    auto start = [&](int i) { return i == 0 ? begin : slashes[i - 1] + 1; };
    auto length = [&](int i) { return std::size_t(slashes[i] - start(i)); };

    fields = LineFields{};
    fields.count = std::int8_t(count);
    if (count >= 2)
        fields.minute = minuteOfDay(start(1), length(1));
    if (count >= 3)
        fields.total = wholeField<Padded>(start(2), length(2));
    if (count >= 4)
        fields.samples = wholeField<Padded>(start(3), length(3));
    if (count >= 5)
        fields.unit = wholeField<Padded>(start(4), length(4));
}

LineFields LogLineReader::readFields(const char* begin, const char* end, std::size_t readableAfterEnd)
{
    LineFields fields;
    readFields(begin, end, readableAfterEnd, fields);
    return fields;
}

void LogLineReader::readFields(const char* begin, const char* end, std::size_t readableAfterEnd, LineFields& out)
{
    // Text after the last backslash belongs to no field.
    const char* slashes[kMaxFields + 1];
    const std::size_t length = std::size_t(end - begin);
#if defined(__SSE2__)
    if (length <= kShortLine && readableAfterEnd >= kReadAhead) {
        const std::size_t found = backslashesWide(begin, length, slashes, kMaxFields);
        if (found > std::size_t(kMaxFields)) {
            out = LineFields{};
            out.count = kTooManyFields;
            return;
        }
        fieldsOf<true>(begin, slashes, int(found), out);
        return;
    }
#else
    (void)readableAfterEnd;
#endif
    const std::size_t found = backslashesScalar(begin, end, slashes, kMaxFields + 1);
    if (found > std::size_t(kMaxFields)) {
        out = LineFields{};
        out.count = kTooManyFields;
        return;
    }
    fieldsOf<false>(begin, slashes, int(found), out);
}

std::optional<LogRecord> LogLineReader::takeLine(const char* begin, const char* end, std::size_t readableAfterEnd)
{
    return take(readFields(begin, end, readableAfterEnd));
}

void LogLineReader::emptyFields()
{
    m_minute = 0;
    m_total = 0;
    m_samples = 0;
    m_unit = 0;
}

} // namespace corvane
