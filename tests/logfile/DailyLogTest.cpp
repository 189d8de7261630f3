/*
 * Checks the daily log from its name and record text to appending under bad conditions: torn
 * records, a write cut short, things that are not plain files, a lock held elsewhere and several
 * writers at once. recordText makes the line without its ending, and appendRecord adds the ending
 * and closes a torn line before it. appendRecord returns false for a log that is busy and throws
 * RuntimeError for other failures. Tests make a TestFolder first, because the log names are
 * relative and are looked up there.
 */
#include "logfile/DailyLog.h"

#include "core/Clock.h"
#include "core/RuntimeError.h"
#include "ErrorNumberOf.h"
#include "WritersAtOnce.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace corvane;
namespace test = corvane::test;
using corvane::test::TestFolder;

TEST(DailyLog, ARecordIsAppendedAsOneExactLine)
{
    TestFolder folder;
    const ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)));
    const QString name = logFileName(clock.now());
    EXPECT_EQ(name, QStringLiteral("Mains12-18-2007.txt"));
    // The fields are date, time, total, samples and unit, each closed by a backslash. The \r\n
    // comes from appendRecord.
    ASSERT_TRUE(appendRecord(name, recordText(clock.now(), 123456, 1000, 5)));
    EXPECT_EQ(folder.read(name), QByteArray("12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n"));
}

TEST(DailyLog, RecordFieldsAtTheirLimits)
{
    const QDateTime when(QDate(2008, 1, 2), QTime(0, 0, 0));
    EXPECT_EQ(recordText(when, 0, 0, 1), QByteArray("01-02-2008\\00:00:00\\0\\0\\1\\"));
    // The largest 32-bit total must come out in full, without grouping or an exponent.
    EXPECT_EQ(recordText(when, 2147483647, 123456789, 15),
              QByteArray("01-02-2008\\00:00:00\\2147483647\\123456789\\15\\"));
    // The year is padded to four digits, 0999. The smallest 32-bit total is written as -2147483647
    // - 1 because 2147483648 doesn't fit an int.
    EXPECT_EQ(recordText(QDateTime(QDate(999, 9, 30), QTime(23, 59, 59)), -2147483647 - 1, -7, 3),
              QByteArray("09-30-0999\\23:59:59\\-2147483648\\-7\\3\\"));
    EXPECT_EQ(recordText(QDateTime(QDate(9999, 12, 31), QTime(9, 8, 7)), 1000000, 10, 10),
              QByteArray("12-31-9999\\09:08:07\\1000000\\10\\10\\"));
}

TEST(DailyLog, TheNameFollowsTheDateAcrossMidnight)
{
    ManualClock clock(QDateTime(QDate(2007, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(logFileName(clock.now()), QStringLiteral("Mains12-31-2007.txt"));
    // One second takes the name into a new day, month and year, and a record made from the same
    // clock carries the same new date.
    clock.advanceMs(1000);
    EXPECT_EQ(logFileName(clock.now()), QStringLiteral("Mains01-01-2008.txt"));
    EXPECT_TRUE(recordText(clock.now(), 1, 1, 1).startsWith("01-01-2008\\00:00:00\\"));
}

TEST(DailyLog, RecordsOfOneDayFollowEachOtherInOrder)
{
    TestFolder folder;
    const QDateTime when(QDate(2007, 12, 18), QTime(9, 0, 0));
    // No createEmptyLog comes first: appending makes the log when it isn't there.
    ASSERT_TRUE(appendRecord(QStringLiteral("Mains12-18-2007.txt"), recordText(when, 10, 1, 1)));
    ASSERT_TRUE(appendRecord(QStringLiteral("Mains12-18-2007.txt"), recordText(when.addSecs(1), 20, 2, 2)));
    EXPECT_EQ(folder.read(QStringLiteral("Mains12-18-2007.txt")),
              QByteArray("12-18-2007\\09:00:00\\10\\1\\1\\\r\n12-18-2007\\09:00:01\\20\\2\\2\\\r\n"));
}

TEST(DailyLog, ProbeTellsAMissingLogFromOtherFailures)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(name); }), ErrorNumber::FileNotFound);
    EXPECT_FALSE(folder.exists(name)) << "probing must not create the log";

    folder.write(name, "x");
    // errorNumberOf gives 0 when nothing is thrown.
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(name); }), 0);

    // A folder with the log's name exists but can't be read as a log, so its number differs from
    // that of a missing log; a missing parent folder has a third.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Mains01-01-2008.txt")));
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(QStringLiteral("Mains01-01-2008.txt")); }), ErrorNumber::PathFileAccess);
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(QStringLiteral("nowhere/Mains12-18-2007.txt")); }),
              ErrorNumber::PathNotFound);
}

TEST(DailyLog, ErrorsNameTheFile)
{
    TestFolder folder;
    try {
        probeLog(QStringLiteral("Mains12-18-2007.txt"));
        // Reached when probeLog returns without throwing, which would otherwise let the test pass
        // unnoticed.
        FAIL() << "no error for a missing log";
    } catch (const RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Mains12-18-2007.txt"))) << e.description().toStdString();
    }
}

TEST(DailyLog, CreateMakesAnEmptyLogAndNeverTruncates)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    createEmptyLog(name);
    ASSERT_TRUE(folder.exists(name));
    EXPECT_TRUE(folder.read(name).isEmpty());
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(name); }), 0);

    // Puts a record in place first, so a create that empties an existing log would show.
    folder.write(name, "12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n");
    createEmptyLog(name);
    EXPECT_EQ(folder.read(name), QByteArray("12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n"));
}

TEST(DailyLog, CreateAndAppendFailWhereNoFileCanBe)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Mains12-18-2007.txt")));
    const QByteArray record = recordText(QDateTime(QDate(2007, 12, 18), QTime(1, 0)), 1, 1, 1);
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"Mains12-18-2007.txt", ErrorNumber::PathFileAccess}, // a folder of that name
        {"nowhere/Mains12-18-2007.txt", ErrorNumber::PathNotFound},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(test::errorNumberOf([&] { createEmptyLog(name); }), c.expected) << c.name;
        // The bool is thrown away on purpose: it tells of a busy log, while these failures must
        // arrive as errors.
        EXPECT_EQ(test::errorNumberOf([&] { (void)appendRecord(name, record); }), c.expected) << c.name;
    }
    // Neither call may make the missing folder on its way to the file.
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("nowhere")));
}

TEST(DailyLog, ATornLastRecordIsClosedBeforeTheNextOne)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    const QByteArray first = "12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n";
    const QByteArray second = "12-18-2007\\14:05:34\\2345\\17\\12\\\r\n";
    const QByteArray next = recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 6, 0)), 777, 7, 3);
    const QByteArray whole = first + second;

    // Cuts the two records at each possible length, from an empty file to both whole, so the tear
    // also falls inside a field, between \r and \n, and right after a line ending.
    for (int length = 0; length <= whole.size(); ++length) {
        const QByteArray torn = whole.left(length);
        folder.write(name, torn);
        ASSERT_TRUE(appendRecord(name, next));
        const QByteArray after = folder.read(name);

        // Everything that was there stays, the new record is the last line, whole.
        ASSERT_TRUE(after.startsWith(torn)) << length;
        // The \r\n in front proves that the new record begins a line of its own; an empty log has
        // no line before it.
        ASSERT_TRUE(after.endsWith("\r\n" + next + "\r\n") || (torn.isEmpty() && after == next + "\r\n")) << length;
        // The first record has 34 characters and its ending. Cut at 34 it needs \r\n, cut at 35 it
        // already has the \r and needs \n, and cut at 36 it needs nothing; a closer there would
        // leave an empty line.
        QByteArray closer;
        if (!torn.isEmpty() && !torn.endsWith('\n'))
            closer = torn.endsWith('\r') ? "\n" : "\r\n";
        EXPECT_EQ(after, torn + closer + next + "\r\n") << length;
    }
}

TEST(DailyLog, AWriteThatStopsPartWayLeavesTheLogAsItWas)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    const QByteArray before = "12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n";
    folder.write(name, before);
    const QByteArray record = recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 6, 0)), 777, 7, 3);

    // A file size limit a few bytes past the end makes the write stop short.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that appendRecord can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // The log has 36 bytes, so the limit is 46, while the record and its ending need 30 more: 10
    // bytes fit and the rest don't. Just the soft limit is lowered, so it may be raised again
    // afterwards.
    tight.rlim_cur = rlim_t(before.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The number is kept and checked later, because the limit holds for the whole process and has
    // to be lifted before anything else writes a file.
    const int number = test::errorNumberOf([&] { (void)appendRecord(name, record); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(number, 0);
    // The bytes that did fit must be taken off again, or the log would end in a torn record.
    EXPECT_EQ(folder.read(name), before);
    ASSERT_TRUE(appendRecord(name, record));
    EXPECT_EQ(folder.read(name), before + record + "\r\n");
}

TEST(DailyLog, ALogThatIsNotAPlainFileIsRefusedAtOnceAndNotWritten)
{
    test::HangGuard guard(60); // the old probe waited for ever on a pipe
    const QByteArray record = recordText(QDateTime(QDate(2007, 12, 18), QTime(1, 0)), 1, 1, 1);
    // Each kind gets a fresh folder, so the same name can be used again.
    for (const test::Hostile kind : test::allHostileKinds()) {
        TestFolder folder;
        const QString name = QStringLiteral("Mains12-18-2007.txt");
        ASSERT_TRUE(test::makeHostile(name, kind)) << test::hostileName(kind);
        // Probe, create and append must agree on the number, whichever of them meets the odd file
        // first.
        EXPECT_EQ(test::errorNumberOf([&] { probeLog(name); }), ErrorNumber::PathFileAccess) << test::hostileName(kind);
        EXPECT_EQ(test::errorNumberOf([&] { createEmptyLog(name); }), ErrorNumber::PathFileAccess) << test::hostileName(kind);
        EXPECT_EQ(test::errorNumberOf([&] { (void)appendRecord(name, record); }), ErrorNumber::PathFileAccess) << test::hostileName(kind);
    }
}

TEST(DailyLog, ALinkToALogElsewhereIsFollowed)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("other-disk")));
    folder.write(QStringLiteral("other-disk/Mains12-18-2007.txt"), QByteArray());
    // A relative target is looked up from the folder that holds the link.
    ASSERT_EQ(::symlink("other-disk/Mains12-18-2007.txt", "Mains12-18-2007.txt"), 0);
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    EXPECT_EQ(test::errorNumberOf([&] { probeLog(name); }), 0);
    ASSERT_TRUE(appendRecord(name, recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)), 123456, 1000, 5)));
    EXPECT_EQ(folder.read(QStringLiteral("other-disk/Mains12-18-2007.txt")),
              QByteArray("12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n"));
}

TEST(DailyLog, ALogAnotherProgramHoldsIsLeftAloneToTryAgainNeverAWait)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    const QByteArray record = recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)), 123456, 1000, 5);
    const int other = ::open("Mains12-18-2007.txt", O_RDWR | O_CREAT, 0666);
    ASSERT_GE(other, 0);
    // A flock belongs to the open file, not to the process, so a lock taken through this
    // descriptor stands in the way of appendRecord's own open, just as one from another program
    // would.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // Busy is reported as false, not as an error, and nothing may be written.
    EXPECT_FALSE(appendRecord(name, record));
    EXPECT_TRUE(folder.read(name).isEmpty());
    ::close(other);
    // Closing the one descriptor that held the lock has released it, so the same record now goes
    // in.
    EXPECT_TRUE(appendRecord(name, record));
    EXPECT_EQ(folder.read(name), record + "\r\n");
}

// Two and more programs appending to one log as fast as they can, each retrying a record
// it finds the log busy for, as the acquisition's retry mode does.
TEST(DailyLog, ProgramsAppendingToOneLogKeepEveryRecordWholeWithNoEmptyLines)
{
    TestFolder folder;
    const QString name = QStringLiteral("Mains12-18-2007.txt");
    constexpr int kWriters = 4;
    constexpr int kRecords = 4000;
    ASSERT_NO_FATAL_FAILURE(test::runWritersAtOnce(kWriters, [&](int w) {
        const QDateTime when(QDate(2007, 12, 18), QTime(14, 5, 33));
        for (int i = 0; i < kRecords; ++i) {
            // Each record says where it belongs: the unit is the writer, the samples are its place
            // in that writer's series, and the total is 1000000 plus that place. Pieces of two
            // records joined together would break this match.
            const QByteArray record = recordText(when, 1000000 + i, i, w);
            test::appendRetrying([&] { return appendRecord(name, record); });
        }
    }));

    const QByteArray log = folder.read(name);
    ASSERT_TRUE(log.endsWith("\r\n"));
    // Leaves off the last \n, so that split gives no empty piece at the end. The \r stays on each
    // line, and the pattern below asks for it.
    const QList<QByteArray> lines = log.left(log.size() - 1).split('\n');
    // 4 x 4000 = 16000 lines; a doubled line ending would add one, and an overwritten record would
    // take one away.
    ASSERT_EQ(lines.size(), kWriters * kRecords) << "an empty line or a lost record";
    // Holds the place expected next for each writer. Writers are numbered from 1, so slot 0 is
    // unused.
    std::array<int, kWriters + 1> next{};
    const QRegularExpression recordForm(QStringLiteral("^12-18-2007\\\\14:05:33\\\\(\\d+)\\\\(\\d+)\\\\(\\d+)\\\\\r$"));
    for (const QByteArray& line : lines) {
        const auto match = recordForm.match(QString::fromLatin1(line));
        ASSERT_TRUE(match.hasMatch()) << "not a whole record: " << line.toStdString();
        const int writer = match.captured(3).toInt();
        const int i = match.captured(2).toInt();
        ASSERT_TRUE(writer >= 1 && writer <= kWriters);
        // Records of different writers may mix freely, but those of one writer must run 0, 1, 2
        // and on without a gap or a repeat.
        EXPECT_EQ(i, next[std::size_t(writer)]) << "each program's records in its order";
        EXPECT_EQ(match.captured(1).toInt(), 1000000 + i);
        next[std::size_t(writer)] = i + 1;
    }
}
