#include "recall/LogLineReader.h"

#include "core/NumberText.h"

#include <cstring>
#include <limits>

namespace corvane {

namespace {

// Most fields are plain digits; read those directly and leave the rest to the general rule.
double fieldNumber(const char* text, std::size_t length)
{
    if (length > 0 && length <= 15) {
        std::int64_t value = 0;
        std::size_t i = 0;
        for (; i < length; ++i) {
            const unsigned digit = unsigned(text[i]) - '0';
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        if (i == length)
            return double(value);
    }
    return leadingNumber(text, length);
}

// The leading number of `count` characters from `start`, as far as the text has them.
double numberAt(const char* text, std::size_t length, std::size_t start, std::size_t count)
{
    if (start >= length)
        return 0;
    return fieldNumber(text + start, std::min(count, length - start));
}

double minuteOfDay(const char* text, std::size_t length)
{
    return 60 * numberAt(text, length, 0, 2) + numberAt(text, length, 3, 2);
}

bool fitsInt32(double value)
{
    return value >= double(std::numeric_limits<std::int32_t>::min())
        && value <= double(std::numeric_limits<std::int32_t>::max());
}

} // namespace

std::optional<LogRecord> LogLineReader::takeLine(const char* begin, const char* end)
{
    struct Field {
        const char* text = nullptr;
        std::size_t length = 0;
    };
    Field fields[kMaxFields];
    int count = 0;
    const char* start = begin;
    while (start < end) {
        const char* slash = static_cast<const char*>(std::memchr(start, '\\', std::size_t(end - start)));
        if (!slash)
            break; // text after the last backslash belongs to no field
        if (count == kMaxFields)
            return std::nullopt;
        fields[count++] = {start, std::size_t(slash - start)};
        start = slash + 1;
    }

    double minute = m_minute;
    double total = m_total;
    double samples = m_samples;
    double unit = m_unit;
    if (count >= 2)
        minute = minuteOfDay(fields[1].text, fields[1].length);
    if (count >= 3)
        total = roundHalfEven(fieldNumber(fields[2].text, fields[2].length));
    if (count >= 4)
        samples = roundHalfEven(fieldNumber(fields[3].text, fields[3].length));
    if (count >= 5)
        unit = roundHalfEven(fieldNumber(fields[4].text, fields[4].length));

    if (!fitsInt32(total) || !fitsInt32(samples) || unit < 1 || unit > 15)
        return std::nullopt;

    m_minute = minute;
    m_total = total;
    m_samples = samples;
    m_unit = unit;
    return LogRecord{minute, std::int32_t(total), std::int32_t(samples), int(unit)};
}

void LogLineReader::emptyFields()
{
    m_minute = 0;
    m_total = 0;
    m_samples = 0;
    m_unit = 0;
}

} // namespace corvane
