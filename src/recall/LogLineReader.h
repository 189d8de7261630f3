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

class LogLineReader {
public:
    static constexpr int kMaxFields = 6;

    // How many bytes after a line must be readable for it to be read a word at a time.
    static constexpr std::size_t kReadAhead = 64;

    // One line without its line end. Returns the record its fields (and those carried
    // over) describe, or nothing for a line beyond what the reader can hold: more than six
    // fields, a Total or Samples outside 32 bits, a unit outside 1..15. Such a line is
    // passed over and leaves the carried fields as they were. readableAfterEnd tells how
    // many bytes after `end` may be read (never written); the result does not depend on it.
    std::optional<LogRecord> takeLine(const char* begin, const char* end, std::size_t readableAfterEnd = 0);

    // The unit filter passed over the line: the five field texts now read as empty.
    void emptyFields();

    // Forget everything carried over, as at the start of a pass.
    void reset() { *this = LogLineReader(); }

private:
    template <bool Padded>
    std::optional<LogRecord> takeFields(const char* begin, const char* const* slashes, int count);

    // The five used field texts, held as what they read as.
    double m_minute = 0;
    double m_total = 0;
    double m_samples = 0;
    double m_unit = 0;
};

} // namespace corvane
