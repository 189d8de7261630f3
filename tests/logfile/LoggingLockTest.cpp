#include "logfile/LoggingLock.h"

#include "core/Clock.h"
#include "core/FolderFile.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using corvane::test::TestFolder;
namespace test = corvane::test;

TEST(LoggingLock, OneHolderAtATimeAndTheOthersAreToldWhoItIs)
{
    TestFolder folder;
    LoggingLock first(QStringLiteral("corvane pid 100 on /dev/ttyS0"));
    LoggingLock second(QStringLiteral("corvane-logger pid 200 on /dev/ttyUSB0"));
    EXPECT_EQ(first.take(), LoggingLock::Taken::Held);
    EXPECT_EQ(first.take(), LoggingLock::Taken::Held) << "taking it again changes nothing";
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane pid 100 on /dev/ttyS0\n"));

    EXPECT_EQ(second.take(), LoggingLock::Taken::HeldByOther);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.otherHolder(), QStringLiteral("corvane pid 100 on /dev/ttyS0"));
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane pid 100 on /dev/ttyS0\n")) << "left as it was";

    first.release();
    EXPECT_TRUE(folder.read(LoggingLock::fileName()).startsWith("free since ")) << "a lock let go says so, not its holder";
    EXPECT_EQ(second.take(), LoggingLock::Taken::Held);
    EXPECT_TRUE(second.otherHolder().isEmpty());
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane-logger pid 200 on /dev/ttyUSB0\n"));
}

TEST(LoggingLock, TheNoticeNamesTheHolderWhenTheLockSaysWhoItIs)
{
    const RuntimeError named = otherLoggerNotice(QStringLiteral("corvane-logger pid 4242 on /dev/ttyUSB0"));
    EXPECT_EQ(named.description(), QStringLiteral("Corvane-logger pid 4242 on /dev/ttyUSB0 is already logging in this folder."));
    EXPECT_FALSE(named.explanation().isEmpty()) << "not the disk's explanation of its number";
    for (const QString& unknown : {QString(), QStringLiteral("another program")})
        EXPECT_EQ(otherLoggerNotice(unknown).description(), QStringLiteral("Another program is already logging in this folder."));
}

TEST(LoggingLock, AHolderThatDiedLeavesTheLockFree)
{
    TestFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LoggingLock lock(QStringLiteral("corvane pid child"));
        const bool held = lock.take() == LoggingLock::Taken::Held;
        (void)!::write(ready[1], held ? "1" : "0", 1);
        ::pause(); // killed while it holds the lock, as a crash would end it
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    LoggingLock mine(QStringLiteral("corvane pid parent"));
    EXPECT_EQ(mine.take(), LoggingLock::Taken::HeldByOther);
    EXPECT_EQ(mine.otherHolder(), QStringLiteral("corvane pid child"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(mine.take(), LoggingLock::Taken::Held) << "the stale line is written over";
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane pid parent\n"));
    mine.release();
    EXPECT_TRUE(folder.read(LoggingLock::fileName()).startsWith("free since "));
    ::close(ready[0]);
    ::close(ready[1]);
}

// Programs taking and letting go of the lock as fast as they can, each counting the time it
// held it: never two holders at once, each writing its line over the one before.
TEST(LoggingLock, NeverTwoHoldersAtOnceWhileHoldersComeAndGo)
{
    TestFolder folder;
    constexpr int kPrograms = 4;
    constexpr int kRounds = 2000;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LoggingLock lock(QStringLiteral("corvane pid %1").arg(::getpid()));
            for (int round = 0; round < kRounds; ++round) {
                if (lock.take() != LoggingLock::Taken::Held)
                    continue;
                // While it holds the lock, the holder's mark is the only one in the folder.
                const int mark = ::open("holder-mark", O_CREAT | O_EXCL | O_WRONLY, 0644);
                if (mark < 0)
                    ::_exit(3); // someone else holds it too
                ::close(mark);
                ::unlink("holder-mark");
                lock.release();
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "two holders at once";
    }
}

TEST(LoggingLock, ALockLetGoSaysSinceWhenItIsFreeAndIsTakenAgain)
{
    TestFolder folder;
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)));
    {
        LoggingLock lock(QStringLiteral("corvane-logger pid 200 on /dev/ttyUSB0"), &clock);
        ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
        clock.advanceMs(60'000);
    } // a program that ends lets its lock go
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("free since 12-18-2007 14:06:33\n"));
    LoggingLock next(QStringLiteral("corvane pid 300 on /dev/ttyS0"));
    EXPECT_EQ(next.take(), LoggingLock::Taken::Held);
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane pid 300 on /dev/ttyS0\n"));
}

// A second name of another file (a hard link to the user's notes) is refused as a link is:
// the holder's line would replace that file's contents.
TEST(LoggingLock, AHardLinkIsNeitherTakenNorWritten)
{
    TestFolder folder;
    folder.write(QStringLiteral("notes.txt"), "the user's notes\n");
    ASSERT_EQ(::link("notes.txt", QFile::encodeName(LoggingLock::fileName()).constData()), 0);
    LoggingLock lock(QStringLiteral("corvane pid 1"));
    EXPECT_EQ(lock.take(), LoggingLock::Taken::Failed);
    EXPECT_EQ(lock.errorNumber(), EMLINK);
    lock.release();
    EXPECT_EQ(folder.read(QStringLiteral("notes.txt")), QByteArray("the user's notes\n"));
}

TEST(LoggingLock, ALockFileThatCannotBeUsedFailsWithoutWaiting)
{
    test::HangGuard guard(60);
    for (const test::Hostile kind : test::allHostileKinds()) {
        TestFolder folder;
        ASSERT_TRUE(test::makeHostile(LoggingLock::fileName(), kind));
        LoggingLock lock(QStringLiteral("corvane"));
        EXPECT_EQ(lock.take(), LoggingLock::Taken::Failed) << test::hostileName(kind);
        EXPECT_EQ(lock.errorNumber(), kNotARegularFile);
    }
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    LoggingLock lock(QStringLiteral("corvane"));
    EXPECT_EQ(lock.take(), LoggingLock::Taken::Failed);
}

TEST(LoggingLock, ALinkIsNeitherTakenNorWrittenThroughAndAFolderFails)
{
    // The holder empties the file, writes its line and removes the name at the end: through
    // a link that would leave the user's file emptied, or a new file wherever a link that
    // leads nowhere points.
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("elsewhere")));
    folder.write(QStringLiteral("elsewhere/notes.txt"), "the user's notes\n");
    const struct {
        const char* what;
        const char* target;
    } links[] = {{"a link to a plain file", "elsewhere/notes.txt"}, {"a link that leads nowhere", "elsewhere/gone.lock"}};
    for (const auto& link : links) {
        ASSERT_EQ(::symlink(link.target, QFile::encodeName(LoggingLock::fileName()).constData()), 0);
        LoggingLock lock(QStringLiteral("corvane pid 1"));
        EXPECT_EQ(lock.take(), LoggingLock::Taken::Failed) << link.what;
        EXPECT_EQ(lock.errorNumber(), kNotARegularFile) << link.what;
        lock.release();
        EXPECT_TRUE(QFileInfo(LoggingLock::fileName()).isSymLink()) << link.what << ": left in place";
        ASSERT_EQ(::unlink(QFile::encodeName(LoggingLock::fileName()).constData()), 0);
    }
    EXPECT_EQ(folder.read(QStringLiteral("elsewhere/notes.txt")), QByteArray("the user's notes\n"));
    EXPECT_FALSE(folder.exists(QStringLiteral("elsewhere/gone.lock")));

    ASSERT_TRUE(QDir(folder.path()).mkdir(LoggingLock::fileName()));
    LoggingLock lock(QStringLiteral("corvane pid 1"));
    EXPECT_EQ(lock.take(), LoggingLock::Taken::Failed);
    EXPECT_EQ(lock.errorNumber(), EISDIR);
}

TEST(LoggingLock, WhatAnotherHolderLeftInTheFileIsReadAsOneBoundedLine)
{
    // Whatever the file holds, the holder's line is read from its first 256 bytes: up to
    // the first line end or NUL; a huge or sparse file is not read further.
    TestFolder folder;
    const struct {
        const char* what;
        QByteArray bytes;
        QString holder;
    } files[] = {
        {"a holder's line", "corvane-logger pid 7 on /dev/ttyUSB0\n", QStringLiteral("corvane-logger pid 7 on /dev/ttyUSB0")},
        {"a NUL after the name", QByteArray("corvane pid 8\0\0garbage\n", 23), QStringLiteral("corvane pid 8")},
        {"zeros", QByteArray(4096, '\0'), QString()},
        {"one enormous line", QByteArray(1 << 20, 'a'), QString(256, QLatin1Char('a'))},
        {"broken UTF-8", "corvane \xff\xfe pid 9\r\nmore", QStringLiteral("corvane \uFFFD\uFFFD pid 9")},
        {"an escape sequence", "corvane\x1b[2J pid 10\n", QStringLiteral("corvane\uFFFD[2J pid 10")},
    };
    for (const auto& f : files) {
        folder.write(LoggingLock::fileName(), f.bytes);
        const int holderFd = ::open(QFile::encodeName(LoggingLock::fileName()).constData(), O_RDONLY);
        ASSERT_GE(holderFd, 0);
        ASSERT_EQ(::flock(holderFd, LOCK_EX | LOCK_NB), 0);
        LoggingLock lock(QStringLiteral("corvane pid 1"));
        EXPECT_EQ(lock.take(), LoggingLock::Taken::HeldByOther) << f.what;
        EXPECT_EQ(lock.otherHolder().toStdString(), f.holder.toStdString()) << f.what;
        ::close(holderFd);
    }
    // A 1 GB sparse file left by a holder that was killed: the lock is free and the new
    // holder's line replaces the rest.
    ASSERT_TRUE(test::makeSparseFile(LoggingLock::fileName(), qint64(1) << 30, "corvane pid 3\n", "\n"));
    LoggingLock lock(QStringLiteral("corvane pid 1"));
    EXPECT_EQ(lock.take(), LoggingLock::Taken::Held);
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane pid 1\n"));
}

TEST(LoggingLock, AHolderTooLongForTheLineIsCutAtTheEndOfACharacter)
{
    // A device path of accented names: its line is cut to fit, never inside a character,
    // so the program that finds the lock held reads a part of the name and no mark.
    TestFolder folder;
    const QString holder = QStringLiteral("corvane-logger pid 7 on /dev/serial/by-id/") + QString(200, QChar(0xE9));
    LoggingLock held(holder);
    ASSERT_EQ(held.take(), LoggingLock::Taken::Held);
    LoggingLock second(QStringLiteral("corvane pid 2"));
    ASSERT_EQ(second.take(), LoggingLock::Taken::HeldByOther);
    EXPECT_TRUE(holder.startsWith(second.otherHolder())) << second.otherHolder().toStdString();
    EXPECT_GT(second.otherHolder().size(), 140);
    EXPECT_FALSE(second.otherHolder().contains(QChar::ReplacementCharacter));
}
