/*
 * Checks how one log line, its fields each closed by a backslash, becomes a record of minute,
 * total, samples and unit. The reader remembers its fields from one line to the next, so the order
 * of calls decides what a short line yields until emptyFields() is called. Lines that are refused
 * must leave that memory as it was. The last test runs two readers side by side to show that
 * permission to read beyond the line changes nothing.
 */
#include "recall/LogLineReader.h"

#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>
#include <string>

using namespace corvane;

namespace {

std::optional<LogRecord> take(LogLineReader& reader, const std::string& line)
{
    // Passes only the two ends of the line, so the third argument of takeLine, the number of
    // readable bytes after the line, stays at its default.
    return reader.takeLine(line.data(), line.data() + line.size());
}

} // namespace

TEST(LogLineReader, AWellFormedLine)
{
    LogLineReader reader;
    const auto r = take(reader, "12-18-2007\\14:05:33\\123456\\1000\\5\\");
    ASSERT_TRUE(r);
    // Seconds are not counted: 14:05:33 gives 14 * 60 + 5 = 845.
    EXPECT_EQ(r->minuteOfDay, 14 * 60 + 5);
    EXPECT_EQ(r->total, 123456);
    EXPECT_EQ(r->samples, 1000);
    EXPECT_EQ(r->unit, 5);
}

TEST(LogLineReader, FieldsReadByTheLeadingNumberRule)
{
    // The time is read by position. In "6:05:00" the hour stops at the colon and characters 4 and
    // 5 are "5:", which reads as 5, giving 365. Text without a leading number reads as 0, 1.5 and
    // 2.5 both round to 2, and both ends of the 32-bit range are still accepted.
    const struct {
        const char* line;
        double minute;
        std::int32_t total;
        std::int32_t samples;
        int unit;
    } cases[] = {
        {"d\\00:00:59\\0\\0\\1\\", 0, 0, 0, 1},
        {"d\\23:59:00\\2147483647\\1\\15\\", 1439, 2147483647, 1, 15},
        {"d\\6:05:00\\ 12\\12abc\\3\\", 6 * 60 + 5, 12, 12, 3},       // hours stop at ':', minutes are chars 4-5
        {"d\\14\\1.5\\2.5\\4.5\\", 14 * 60, 2, 2, 4},                 // halves to even
        {"d\\xx:yy\\-7\\-2147483648\\2\\junk after", 0, -7, -2147483648, 2},
        {"d\\14:05\\1\\2\\3\\sixth\\", 14 * 60 + 5, 1, 2, 3},          // a sixth field is held, not used
    };
    for (const auto& c : cases) {
        // A new reader for each row, so no field can come from the row before.
        LogLineReader reader;
        const auto r = take(reader, c.line);
        ASSERT_TRUE(r) << c.line;
        EXPECT_EQ(r->minuteOfDay, c.minute) << c.line;
        EXPECT_EQ(r->total, c.total) << c.line;
        EXPECT_EQ(r->samples, c.samples) << c.line;
        EXPECT_EQ(r->unit, c.unit) << c.line;
    }
}

TEST(LogLineReader, MissingFieldsCarryOverFromTheLineBefore)
{
    LogLineReader reader;
    ASSERT_TRUE(take(reader, "12-18-2007\\14:05:33\\5000\\100\\4\\"));
    // The line stops after its third field, so only date, time and total are replaced.
    auto r = take(reader, "12-18-2007\\14:07:00\\6000\\");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->minuteOfDay, 14 * 60 + 7);
    EXPECT_EQ(r->total, 6000);
    EXPECT_EQ(r->samples, 100); // from the line before
    EXPECT_EQ(r->unit, 4);

    r = take(reader, ""); // an empty line repeats everything
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total, 6000);
    EXPECT_EQ(r->unit, 4);
}

TEST(LogLineReader, EmptiedFieldsReadAsZero)
{
    LogLineReader reader;
    ASSERT_TRUE(take(reader, "12-18-2007\\14:05:33\\5000\\100\\4\\"));
    reader.emptyFields();
    // With the fields emptied there is no earlier unit to carry over, and a unit of 0 makes the
    // reader refuse the line.
    EXPECT_FALSE(take(reader, "12-18-2007\\14:07:00\\6000\\")) << "unit 0 is no unit";
    const auto r = take(reader, "12-18-2007\\14:07:00\\6000\\7\\9\\");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->samples, 7);
    reader.emptyFields();
    // Time, total and samples hold no number and read as 0, yet the line is taken because its
    // unit, 2, is in range.
    const auto again = take(reader, "x\\y\\z\\w\\2\\");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minuteOfDay, 0);
    EXPECT_EQ(again->total, 0);
}

TEST(LogLineReader, LinesBeyondItsBoundsArePassedOverAndChangeNothing)
{
    // Each line breaks one bound: at most six fields, units 1 to 15, total and samples within 32
    // bits. 2147483648 is one past the largest total, and -2147483649 one below the smallest
    // sample count.
    for (const char* bad : {
             "d\\14:00\\1\\2\\3\\4\\5\\",          // seven fields
             "d\\14:00\\1\\2\\0\\",                // unit 0
             "d\\14:00\\1\\2\\16\\",               // unit 16
             "d\\14:00\\2147483648\\2\\3\\",       // total beyond 32 bits
             "d\\14:00\\1\\-2147483649\\3\\",      // samples beyond 32 bits
             "d\\14:00\\99999999999999999999\\2\\3\\",
         }) {
        LogLineReader reader;
        ASSERT_TRUE(take(reader, "12-18-2007\\09:30:00\\5000\\100\\4\\"));
        EXPECT_FALSE(take(reader, bad)) << bad;
        // An empty line repeats the remembered fields, so it shows whether the refused line left
        // anything behind: its 14:00 would appear as 840 in place of 570.
        const auto r = take(reader, "");
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->minuteOfDay, 9 * 60 + 30) << bad;
        EXPECT_EQ(r->total, 5000) << bad;
        EXPECT_EQ(r->unit, 4) << bad;
    }
}

TEST(LogLineReader, ReadingAheadGivesTheSameRecordsAsReadingByteByByte)
{
    // Lines are read a word at a time when the bytes after them may be read; the result
    // must not depend on that, nor on what those bytes hold.
    std::mt19937 random(4101);
    // The backslash is in here three times among 19 characters, so random lines break into fields
    // often enough to reach the later ones.
    const std::string alphabet = "0123456789\\\\\\:.- +x";
    // Gives 0 to n - 1. For the unit, pick(17) reaches 0 and 16, so well-formed lines with a unit
    // just out of range on either side are tried too.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Both readers live through the whole loop, so a difference in what they remember also
    // surfaces on a later short line. They must be emptied together for the same reason.
    LogLineReader wide;
    LogLineReader narrow;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        if (pick(2) == 0) {
            // A well-formed record with numbers of every length.
            line = "12-18-2007\\" + std::to_string(pick(24)) + ":" + std::to_string(pick(60)) + ":07\\"
                + std::to_string(random() % (1u << pick(32))) + "\\" + std::to_string(random() % (1u << pick(32)))
                + "\\" + std::to_string(pick(17)) + "\\";
        } else {
            const int length = pick(70);
            for (int k = 0; k < length; ++k)
                line += alphabet[std::size_t(pick(int(alphabet.size())))];
        }
        if (pick(50) == 0) {
            wide.emptyFields();
            narrow.emptyFields();
        }
        std::vector<char> padded(line.begin(), line.end());
        // The bytes after the line are digits, separators and the like, which would change a field
        // or add one if the reader let them count.
        for (int k = 0; k < 64; ++k)
            padded.push_back(alphabet[std::size_t(pick(int(alphabet.size())))]);
        // This copy ends exactly where the line does, and the 0 passed with it says that nothing
        // beyond may be read. For an empty line both pointers are equal and may be null.
        std::vector<char> exact(line.begin(), line.end());
        const auto a = wide.takeLine(padded.data(), padded.data() + line.size(), 64);
        const auto b = narrow.takeLine(exact.data(), exact.data() + exact.size(), 0);
        ASSERT_EQ(a.has_value(), b.has_value()) << line;
        if (a) {
            ASSERT_EQ(a->minuteOfDay, b->minuteOfDay) << line;
            ASSERT_EQ(a->total, b->total) << line;
            ASSERT_EQ(a->samples, b->samples) << line;
            ASSERT_EQ(a->unit, b->unit) << line;
        }
    }
}
