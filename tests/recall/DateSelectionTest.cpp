/*
 * Checks which log file a recall starts with in each date mode and how it walks from one file to
 * the next. No list of days is kept: each next name is worked out from the name in hand, with
 * today's date and the "to" box deciding where to stop. The sequence helper feeds every result
 * back in until no name is returned. Dates are text read by position, so many of the tests deal
 * with days the calendar lacks and with badly typed dates.
 */
#include "recall/DateSelection.h"

#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QRandomGenerator>
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace corvane;

namespace {

// In order the boxes are from, to, since and selected. All four differ, so a mode that read the
// wrong box would give a wrong first name.
const DateBoxes kBoxes{QStringLiteral("11-22-2007"), QStringLiteral("12-02-2007"), QStringLiteral("12-01-2007"),
                       QStringLiteral("12-05-2007")};

// The whole sequence a pass would walk, first name included; stops after `limit` names.
std::vector<QString> sequence(DateMode mode, const QString& today, const DateBoxes& boxes, std::size_t limit = 100000)
{
    // The first name goes in unconditionally, so the result is never empty and names.back() is
    // valid from the first round. The limit ends a walk that would not stop by itself.
    std::vector<QString> names{firstFileName(mode, today, boxes)};
    while (names.size() < limit) {
        const auto next = nextFileName(mode, names.back(), today, boxes.to);
        if (!next)
            break;
        names.push_back(*next);
    }
    return names;
}

} // namespace

TEST(DateSelection, FirstFileOfEachMode)
{
    const QString today = QStringLiteral("12-18-2007");
    EXPECT_EQ(firstFileName(DateMode::CurrentDate, today, kBoxes), QStringLiteral("Mains12-18-2007.txt"));
    EXPECT_EQ(firstFileName(DateMode::FromTo, today, kBoxes), QStringLiteral("Mains11-22-2007.txt"));
    EXPECT_EQ(firstFileName(DateMode::Since, today, kBoxes), QStringLiteral("Mains12-01-2007.txt"));
    EXPECT_EQ(firstFileName(DateMode::SelectedDate, today, kBoxes), QStringLiteral("Mains12-05-2007.txt"));
}

TEST(DateSelection, SingleFileModesHaveNoNextFile)
{
    const QString today = QStringLiteral("12-18-2007");
    EXPECT_EQ(sequence(DateMode::CurrentDate, today, kBoxes).size(), 1u);
    EXPECT_EQ(sequence(DateMode::SelectedDate, today, kBoxes).size(), 1u);
}

TEST(DateSelection, SteppingTable)
{
    // Every month runs to day 31, whatever the calendar says, and 12-31 leads to 01-01 unless the
    // new year is past today's. Fields are read at fixed positions: in Mains3-9-2008.txt the month
    // reads "3-" as 3, the day "-2" as -2 and the year "08.t" as 8. The day steps to -1 and is
    // written "0-1", giving Mains03-0-1-8.txt. There the day reads as 0 and the year "-8.t" as -8,
    // which gives Mains03-01--8.txt.
    const struct {
        const char* inHand;
        const char* today;
        const char* next; // nullptr: the sequence ends
    } cases[] = {
        {"Mains12-31-2007.txt", "06-01-2008", "Mains01-01-2008.txt"},
        {"Mains12-31-2007.txt", "12-31-2007", nullptr}, // past the current year
        {"Mains12-31-2007.txt", "01-15-2009", "Mains01-01-2008.txt"},
        {"Mains02-28-2008.txt", "06-01-2008", "Mains02-29-2008.txt"},
        {"Mains02-29-2008.txt", "06-01-2008", "Mains02-30-2008.txt"},
        {"Mains02-30-2008.txt", "06-01-2008", "Mains02-31-2008.txt"},
        {"Mains02-31-2008.txt", "06-01-2008", "Mains03-01-2008.txt"},
        {"Mains04-30-2008.txt", "06-01-2008", "Mains04-31-2008.txt"},
        {"Mains09-09-2008.txt", "12-01-2008", "Mains09-10-2008.txt"},
        {"Mains3-9-2008.txt", "06-01-2008", "Mains03-0-1-8.txt"},
        {"Mains03-0-1-8.txt", "06-01-2008", "Mains03-01--8.txt"},
    };
    for (const auto& c : cases) {
        // From-to with a "to" date the stepping never meets, so only the stepping decides.
        const auto next = nextFileName(DateMode::FromTo, QString::fromLatin1(c.inHand), QString::fromLatin1(c.today),
                                       QStringLiteral("never"));
        if (c.next) {
            ASSERT_TRUE(next.has_value()) << c.inHand;
            EXPECT_EQ(*next, QString::fromLatin1(c.next)) << c.inHand;
        } else {
            // The dereference in the message is reached only when the check fails, that is, when
            // there is a name to print.
            EXPECT_FALSE(next.has_value()) << c.inHand << " gave " << next->toStdString();
        }
    }
}

TEST(DateSelection, FromToReadsTheToFileThenEnds)
{
    const QString today = QStringLiteral("06-01-2008");
    DateBoxes boxes = kBoxes;
    boxes.from = QStringLiteral("12-30-2007");
    boxes.to = QStringLiteral("01-02-2008");
    const std::vector<QString> expected{QStringLiteral("Mains12-30-2007.txt"), QStringLiteral("Mains12-31-2007.txt"),
                                        QStringLiteral("Mains01-01-2008.txt"), QStringLiteral("Mains01-02-2008.txt")};
    EXPECT_EQ(sequence(DateMode::FromTo, today, boxes), expected);

    // The name in hand is compared with the "to" file before stepping, so equal dates give one
    // file and not a run to the end of the year.
    boxes.to = boxes.from;
    EXPECT_EQ(sequence(DateMode::FromTo, today, boxes), std::vector<QString>{QStringLiteral("Mains12-30-2007.txt")});
}

TEST(DateSelection, SinceEndsWithTodaysFile)
{
    DateBoxes boxes = kBoxes;
    boxes.since = QStringLiteral("12-18-2007");
    EXPECT_EQ(sequence(DateMode::Since, QStringLiteral("12-18-2007"), boxes),
              std::vector<QString>{QStringLiteral("Mains12-18-2007.txt")});

    // The walk passes through 11-31, a day without a date, and must still reach today's file and
    // stop there.
    boxes.since = QStringLiteral("11-29-2007");
    const auto names = sequence(DateMode::Since, QStringLiteral("12-02-2007"), boxes);
    const std::vector<QString> expected{QStringLiteral("Mains11-29-2007.txt"), QStringLiteral("Mains11-30-2007.txt"),
                                        QStringLiteral("Mains11-31-2007.txt"), QStringLiteral("Mains12-01-2007.txt"),
                                        QStringLiteral("Mains12-02-2007.txt")};
    EXPECT_EQ(names, expected);
}

TEST(DateSelection, AToDateNeverMetRunsToTheEndOfTheCurrentYear)
{
    DateBoxes boxes = kBoxes;
    boxes.from = QStringLiteral("12-01-2007");
    const QString today = QStringLiteral("12-18-2007");
    // The "to" date is matched as text, not as a date. The first lies before the start, and the
    // other two write 12-05-2007 differently, so none equals a name on the way. The walk goes from
    // 12-01 through 12-31, 31 names, and stops because 2008 is past today's year.
    for (const char* to : {"11-01-2007", "12-5-2007", "12/05/2007"}) {
        boxes.to = QString::fromLatin1(to);
        const auto names = sequence(DateMode::FromTo, today, boxes);
        EXPECT_EQ(names.size(), 31u) << to;
        EXPECT_EQ(names.back(), QStringLiteral("Mains12-31-2007.txt")) << to;
    }
}

TEST(DateSelection, AnyTypedDateStepsForwardToTheYearLimit)
{
    // Whatever a badly typed date reads as, after a few steps the names settle into a form
    // whose date, read back by position, grows at every step, so the year limit is reached.
    auto readBack = [](const QString& name) {
        const QStringView view(name);
        // Year, month and day stand in this order because arrays compare from the first element
        // on, which makes a greater array a later date.
        return std::array<double, 3>{leadingNumber(view.mid(11, 4)), leadingNumber(view.mid(5, 2)),
                                     leadingNumber(view.mid(8, 2))};
    };
    // The fixed seed gives the same typed dates on every run, so a failure can be repeated.
    QRandomGenerator random(20071218);
    const QString alphabet = QStringLiteral("0123456789-./ x");
    const QString today = QStringLiteral("12-18-2007");
    for (int i = 0; i < 400; ++i) {
        QString typed;
        // Lengths run from 0 to 12, so empty and cut-off dates occur as well as ones longer than
        // the ten characters of a proper date.
        const int length = int(random.bounded(13));
        for (int k = 0; k < length; ++k)
            typed += alphabet[int(random.bounded(alphabet.size()))];
        QString name = logNameOfDate(typed);
        for (int step = 0; step < 40; ++step) {
            const auto next = nextFileName(DateMode::Since, name, today, QString());
            if (!next)
                break;
            // The first three steps are not compared, since a field can still shift its position
            // there and the date read back may drop, as the year goes from 8 to -8 for 3-9-2008.
            if (step >= 3) {
                ASSERT_GT(readBack(*next), readBack(name)) << typed.toStdString() << " at " << next->toStdString();
            }
            name = *next;
        }
    }
    // The typed 3-9-2008 whole, to its end: it settles at year -8 and runs up to the current year 9.
    const auto names = sequence(DateMode::Since, QStringLiteral("02-01-0009"), DateBoxes{{}, {}, QStringLiteral("3-9-2008"), {}});
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[1].toStdString(), "Mains03-0-1-8.txt");
    EXPECT_EQ(names[2].toStdString(), "Mains03-01--8.txt");
    EXPECT_EQ(names.back().toStdString(), "Mains12-31-9.txt");
    // The three names above, the 30 days left in March, nine more months of year -8, then the 17
    // years from -7 to 9: 6636 names, well under the helper's limit. Years are written without
    // padding, so today's 02-01-0009 is never met as text and the walk ends with the year.
    EXPECT_EQ(names.size(), 3u + 30 + 9 * 31 + 17 * 12 * 31);
}

// Names written as the writer writes them take a quicker road to their next name; it must
// end where reading the name back as text ends, for every field the positions can hold.
TEST(DateSelection, WrittenNamesStepAsTheNameReadAsTextSteps)
{
    const QString today = QStringLiteral("03-10-2026");
    const int years[] = {0, 1, 9, 10, 999, 1000, 2025, 2026, 2027, 9999};
    for (int year : years)
        for (int month = 0; month <= 99; ++month)
            for (int day = 0; day <= 99; ++day) {
                const QString name = QString::asprintf("Mains%02d-%02d-%04d.txt", month, day, year);
                // The one name here that equals this "to" date is also the last of year 9999,
                // where the year limit ends the walk too, so the "to" check cannot make the two
                // results differ.
                const auto quick = nextFileName(DateMode::FromTo, name, today, QStringLiteral("12-31-9999"));
                ASSERT_EQ(quick, nameAfter(name, today)) << name.toStdString();
            }
    // A today that is not four digits at its end is read as text as well.
    for (const char* odd : {"03-10-26", "03-10-2026 ", "x"})
        EXPECT_EQ(nextFileName(DateMode::Since, QStringLiteral("Mains12-31-2025.txt"), QString::fromLatin1(odd), {}),
                  nameAfter(QStringLiteral("Mains12-31-2025.txt"), QString::fromLatin1(odd)))
            << odd;
}
