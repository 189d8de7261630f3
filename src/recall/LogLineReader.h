#pragma once
// Takes daily log lines apart the way the recall pass reads them: fields are the texts
// before each backslash, and a line with fewer fields leaves the others as the line
// before had them. Works on raw bytes so a year of logs needs no text copies.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvane {

struct LogRecord {
    double minuteOfDay = 0; // 60 x hours + minutes of field 2; the seconds are not read
    std::int32_t total = 0;   // field 3
    std::int32_t samples = 0; // field 4
    int unit = 0;             // field 5
};

// What one line gives, before the fields carried over from the lines before are added:
// the fields it has, read as numbers. Depends on the line alone, so lines can be read on
// another thread than the one that takes them in order.
struct LineFields {
    std::int8_t count = 0; // fields the line has, 0..6; kTooManyFields for more
    double minute = 0;     // field 2, when count >= 2
    double total = 0;      // field 3, when count >= 3
    double samples = 0;    // field 4, when count >= 4
    double unit = 0;       // field 5, when count >= 5
};

class LogLineReader {
public:
    static constexpr int kMaxFields = 6;
    static constexpr std::int8_t kTooManyFields = -1;

    // How many bytes after a line must be readable for it to be read a word at a time.
    static constexpr std::size_t kReadAhead = 64;

    // One line without its line end. Returns the record its fields (and those carried
    // over) describe, or nothing for a line beyond what the reader can hold: more than six
    // fields, a Total or Samples outside 32 bits, a unit outside 1..15. Such a line is
    // passed over and leaves the carried fields as they were. readableAfterEnd tells how
    // many bytes after `end` may be read (never written); the result does not depend on it.
    std::optional<LogRecord> takeLine(const char* begin, const char* end, std::size_t readableAfterEnd = 0);

    // takeLine in two halves: reading the line's own fields, and adding them to those
    // carried over, in the order of the lines.
    static LineFields readFields(const char* begin, const char* end, std::size_t readableAfterEnd = 0);
    // The same, written into `out`.
    static void readFields(const char* begin, const char* end, std::size_t readableAfterEnd, LineFields& out);
    // Inline: the recall pass takes millions of lines, and the call would cost as much.
    std::optional<LogRecord> take(const LineFields& fields)
    {
        if (fields.count == kTooManyFields)
            return std::nullopt;
        const int count = fields.count;
        const double minute = count >= 2 ? fields.minute : m_minute;
        const double total = count >= 3 ? fields.total : m_total;
        const double samples = count >= 4 ? fields.samples : m_samples;
        const double unit = count >= 5 ? fields.unit : m_unit;

        if (!fitsInt32(total) || !fitsInt32(samples) || unit < 1 || unit > 15)
            return std::nullopt;

        m_minute = minute;
        m_total = total;
        m_samples = samples;
        m_unit = unit;
        return LogRecord{minute, std::int32_t(total), std::int32_t(samples), int(unit)};
    }

    // The unit filter passed over the line: the five field texts now read as empty.
    void emptyFields();

    // Forget everything carried over, as at the start of a pass.
    void reset() { *this = LogLineReader(); }

private:
    static bool fitsInt32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

    template <bool Padded>
    static void fieldsOf(const char* begin, const char* const* slashes, int count, LineFields& fields);

    // The five used field texts, held as what they read as.
    double m_minute = 0;
    double m_total = 0;
    double m_samples = 0;
    double m_unit = 0;
};

} // namespace corvane
