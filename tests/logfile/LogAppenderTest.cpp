// The appender that keeps the day's log open between records: whatever happens to the name
// between two records, the second goes where appendRecord would have put it, and nowhere a
// fresh open would refuse.
#include "logfile/DailyLog.h"

#include "core/RuntimeError.h"
#include "ErrorNumberOf.h"
#include "WritersAtOnce.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
namespace test = corvane::test;
using corvane::test::TestFolder;

namespace {

const QString kLog = QStringLiteral("Mains12-18-2007.txt");

QByteArray record(int n) { return recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)), 1000 + n, n, 5); }
QByteArray line(int n) { return record(n) + "\r\n"; }

} // namespace

TEST(LogAppender, KeepsTheLogOpenAndAppendsEveryRecordInOrder)
{
    TestFolder folder;
    LogAppender appender;
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(appender.append(kLog, record(n)));
    EXPECT_TRUE(appender.isOpen());
    EXPECT_EQ(folder.read(kLog), line(1) + line(2) + line(3));
    EXPECT_EQ(appender.close(), 0);
    EXPECT_FALSE(appender.isOpen());
}

TEST(LogAppender, ANewNameIsANewLog)
{
    TestFolder folder;
    LogAppender appender;
    ASSERT_TRUE(appender.append(kLog, record(1)));
    ASSERT_TRUE(appender.append(QStringLiteral("Mains12-19-2007.txt"), record(2)));
    EXPECT_EQ(folder.read(kLog), line(1));
    EXPECT_EQ(folder.read(QStringLiteral("Mains12-19-2007.txt")), line(2));
}

// What can happen to the name between two records, and where the second record must go.
TEST(LogAppender, ANameThatNoLongerStandsForTheOpenLogIsOpenedAfresh)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        QByteArray logAfter;     // what the name holds after the second record
        QByteArray otherAfter;   // what "Other.txt" holds after it (the old log, or a link's target)
    };
    const auto rename = [](const char* from, const char* to) { ASSERT_EQ(::rename(from, to), 0); };
    const Case cases[] = {
        {"renamed away", [&] { rename("Mains12-18-2007.txt", "Other.txt"); }, line(2), line(1)},
        {"deleted", [] { ASSERT_EQ(::unlink("Mains12-18-2007.txt"), 0); }, line(2), QByteArray()},
        {"replaced by another file",
         [&] {
             QFile f(QStringLiteral("New.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("x\r\n");
             f.close();
             rename("Mains12-18-2007.txt", "Other.txt");
             rename("New.txt", "Mains12-18-2007.txt");
         },
         "x\r\n" + line(2), line(1)},
        {"made a link to another file",
         [&] {
             QFile f(QStringLiteral("Target.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             rename("Mains12-18-2007.txt", "Other.txt");
             ASSERT_EQ(::symlink("Target.txt", "Mains12-18-2007.txt"), 0);
         },
         line(2), line(1)},
        {"made a link to itself elsewhere (still the same log)",
         [&] {
             rename("Mains12-18-2007.txt", "Other.txt");
             ASSERT_EQ(::symlink("Other.txt", "Mains12-18-2007.txt"), 0);
         },
         line(1) + line(2), line(1) + line(2)},
        {"emptied in place", [] { ASSERT_EQ(::truncate("Mains12-18-2007.txt", 0), 0); }, line(2), QByteArray()},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        LogAppender appender;
        ASSERT_TRUE(appender.append(kLog, record(1)));
        c.change();
        ASSERT_TRUE(appender.append(kLog, record(2)));
        EXPECT_EQ(folder.read(kLog), c.logAfter) << c.what;
        EXPECT_EQ(folder.exists(QStringLiteral("Other.txt")) ? folder.read(QStringLiteral("Other.txt")) : QByteArray(),
                  c.otherAfter)
            << c.what;
    }
}

TEST(LogAppender, ALinkMadeToAnotherFileGetsTheNextRecordThere)
{
    TestFolder folder;
    folder.write(QStringLiteral("Target.txt"), QByteArray());
    LogAppender appender;
    ASSERT_TRUE(appender.append(kLog, record(1)));
    ASSERT_EQ(::unlink("Mains12-18-2007.txt"), 0);
    ASSERT_EQ(::symlink("Target.txt", "Mains12-18-2007.txt"), 0);
    ASSERT_TRUE(appender.append(kLog, record(2)));
    EXPECT_EQ(folder.read(QStringLiteral("Target.txt")), line(2));
}

// A name turned into something that is not a plain file between two records is refused as a
// fresh open refuses it, and nothing is written into it or made anywhere.
TEST(LogAppender, ANameTurnedIntoSomethingElseIsRefusedAndNotWritten)
{
    test::HangGuard guard(60);
    for (const test::Hostile kind : test::allHostileKinds()) {
        TestFolder folder;
        LogAppender appender;
        ASSERT_TRUE(appender.append(kLog, record(1)));
        ASSERT_EQ(::rename("Mains12-18-2007.txt", "Old.txt"), 0);
        ASSERT_TRUE(test::makeHostile(kLog, kind)) << test::hostileName(kind);
        EXPECT_EQ(test::errorNumberOf([&] { (void)appender.append(kLog, record(2)); }), ErrorNumber::PathFileAccess)
            << test::hostileName(kind);
        EXPECT_FALSE(appender.isOpen()) << test::hostileName(kind);
        EXPECT_EQ(folder.read(QStringLiteral("Old.txt")), line(1)) << test::hostileName(kind);
    }
    {
        TestFolder folder;
        LogAppender appender;
        ASSERT_TRUE(appender.append(kLog, record(1)));
        ASSERT_EQ(::unlink("Mains12-18-2007.txt"), 0);
        ASSERT_EQ(::symlink("nowhere/Mains12-18-2007.txt", "Mains12-18-2007.txt"), 0);
        EXPECT_NE(test::errorNumberOf([&] { (void)appender.append(kLog, record(2)); }), 0) << "a link that leads nowhere";
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("nowhere"))) << "nothing made at the link's target";
    }
    {
        TestFolder folder;
        LogAppender appender;
        ASSERT_TRUE(appender.append(kLog, record(1)));
        ASSERT_EQ(::unlink("Mains12-18-2007.txt"), 0);
        ASSERT_TRUE(QDir(folder.path()).mkdir(kLog));
        EXPECT_NE(test::errorNumberOf([&] { (void)appender.append(kLog, record(2)); }), 0) << "a folder";
    }
}

// Rights changed under the open log count as a new log: the name is opened again under them,
// so a log made read-only takes no more records (unless, as for root, the rights allow it).
TEST(LogAppender, RightsChangedUnderTheOpenLogAreMetAsAFreshOpenMeetsThem)
{
    TestFolder folder;
    LogAppender appender;
    ASSERT_TRUE(appender.append(kLog, record(1)));
    ASSERT_EQ(::chmod("Mains12-18-2007.txt", 0444), 0);
    const bool mayWriteAnyway = ::access("Mains12-18-2007.txt", W_OK) == 0; // root
    const int error = test::errorNumberOf([&] { (void)appender.append(kLog, record(2)); });
    const int fresh = test::errorNumberOf([&] { (void)appendRecord(kLog, record(3)); });
    EXPECT_EQ(error, fresh);
    if (mayWriteAnyway) {
        EXPECT_EQ(error, 0);
        EXPECT_EQ(folder.read(kLog), line(1) + line(2) + line(3));
    } else {
        EXPECT_NE(error, 0);
        EXPECT_EQ(folder.read(kLog), line(1));
    }
}

// The lock is taken for each record and let go after it, with the log still open: another
// program can lock and write between two records, and a lock it holds leaves the record
// unwritten, to try again.
TEST(LogAppender, TheLockIsHeldForEachRecordOnlyAndAnotherWriterFitsBetween)
{
    TestFolder folder;
    LogAppender appender;
    ASSERT_TRUE(appender.append(kLog, record(1)));
    const int other = ::open("Mains12-18-2007.txt", O_RDWR | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the appender kept the lock after its record";
    // A torn record of the other program: the next record starts a line of its own.
    ASSERT_EQ(::write(other, "torn", 4), 4);
    EXPECT_FALSE(appender.append(kLog, record(2)));
    EXPECT_TRUE(appender.isOpen()) << "a held lock is no failure of the log";
    ASSERT_EQ(::flock(other, LOCK_UN), 0);
    EXPECT_TRUE(appender.append(kLog, record(3)));
    ::close(other);
    EXPECT_EQ(folder.read(kLog), line(1) + "torn\r\n" + line(3));
}

// Two programs, each with its log open from the first record to the last, appending as fast
// as they can: every record whole, one to a line, each program's in its order.
TEST(LogAppender, TwoProgramsKeepingTheLogOpenKeepEveryRecordWhole)
{
    TestFolder folder;
    constexpr int kRecords = 5000;
    ASSERT_NO_FATAL_FAILURE(test::runWritersAtOnce(2, [&](int w) {
        LogAppender appender;
        for (int i = 0; i < kRecords; ++i) {
            const QByteArray r = recordText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)), i, i, w);
            test::appendRetrying([&] { return appender.append(kLog, r); });
        }
    }));
    const QList<QByteArray> lines = folder.read(kLog).split('\n');
    ASSERT_EQ(lines.size(), 2 * kRecords + 1);
    EXPECT_TRUE(lines.back().isEmpty());
    int next[3] = {0, 0, 0};
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\\');
        ASSERT_EQ(fields.size(), 6) << lines[i].toStdString();
        ASSERT_EQ(fields[5], "\r") << lines[i].toStdString();
        const int w = fields[4].toInt();
        ASSERT_TRUE(w == 1 || w == 2) << lines[i].toStdString();
        EXPECT_EQ(fields[2].toInt(), next[w]);
        next[w] = fields[2].toInt() + 1;
    }
}
