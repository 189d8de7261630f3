#include "logfile/LockHolder.h"
#include "logfile/LoggingLock.h"

#include "support/TestFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

TEST(LockHolder, ReadsTheKernelsLockTableForTheFilesOwnDeviceAndInode)
{
    const QByteArray table = "1: POSIX  ADVISORY  WRITE 900 fe:00:77 0 EOF\n"
                             "2: FLOCK  ADVISORY  WRITE 1234 fe:00:10954842 0 EOF\n"
                             "3: FLOCK  ADVISORY  WRITE 1235 08:01:555 0 EOF\n"
                             "3: -> FLOCK  ADVISORY  WRITE 1236 08:01:666 0 EOF\n";
    EXPECT_TRUE(lockTableHolds(table, 0xfe, 0, 10954842));
    EXPECT_TRUE(lockTableHolds(table, 8, 1, 555));
    EXPECT_FALSE(lockTableHolds(table, 8, 1, 666)) << "a request still waiting holds nothing";
    EXPECT_FALSE(lockTableHolds(table, 0xfe, 0, 77)) << "a record lock is not the logging lock";
    EXPECT_FALSE(lockTableHolds(table, 0xfe, 1, 10954842)) << "another disk";
    EXPECT_FALSE(lockTableHolds("", 8, 1, 555));
}

TEST(LockHolder, TellsAHeldLockAndItsHolderWithoutTouchingTheFile)
{
    test::TestFolder folder;
    EXPECT_FALSE(lockHolderOf(folder.path()).held);
    EXPECT_FALSE(folder.exists(LoggingLock::fileName())) << "asking made the lock file";
    {
        LoggingLock lock(QStringLiteral("corvane-logger pid 42 on /dev/ttyUSB0"));
        ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
        const LockHolder holder = lockHolderOf(folder.path());
        EXPECT_TRUE(holder.held);
        EXPECT_EQ(holder.holderLine, QStringLiteral("corvane-logger pid 42 on /dev/ttyUSB0"));
        // Asked while it is held, the lock can still be taken by no one else: asking took no share of it.
        LoggingLock second(QStringLiteral("corvane pid 43"));
        EXPECT_EQ(second.take(), LoggingLock::Taken::HeldByOther);
    }
    // A holder that died leaves its file, unlocked.
    folder.write(LoggingLock::fileName(), "corvane-logger pid 44 on /dev/ttyS0\n");
    EXPECT_FALSE(lockHolderOf(folder.path()).held);
    // A lock file that is a link is no lock.
    QFile::remove(LoggingLock::fileName());
    folder.write(QStringLiteral("elsewhere"), "x");
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere"), LoggingLock::fileName()));
    EXPECT_FALSE(lockHolderOf(folder.path()).held);
}

} // namespace

namespace {

TEST(LockHolder, TheHoldersLineStateIsRewrittenInPlaceAndReadWhileItHoldsTheLock)
{
    test::TestFolder folder;
    LoggingLock lock(QStringLiteral("corvane-logger pid 42 on /dev/ttyUSB0"));
    ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
    EXPECT_FALSE(lockHolderOf(folder.path()).line) << "said nothing yet";
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(LoggingLock::fileName()).constData(), &before), 0);

    // Longer, then shorter: the holder's line stays first and nothing of the longer one is left.
    const HeldLineState lost{HeldLineState::Phase::WaitingForReturn, QStringLiteral("/dev/serial/by-id/usb-FTDI-port0")};
    lock.sayLine(lost);
    LockHolder holder = lockHolderOf(folder.path());
    ASSERT_TRUE(holder.held);
    EXPECT_EQ(holder.holderLine, QStringLiteral("corvane-logger pid 42 on /dev/ttyUSB0"));
    ASSERT_TRUE(holder.line);
    EXPECT_TRUE(*holder.line == lost);
    lock.sayLine({HeldLineState::Phase::Up, {}});
    EXPECT_EQ(folder.read(LoggingLock::fileName()), QByteArray("corvane-logger pid 42 on /dev/ttyUSB0\nline up\n"));

    // The same file, still locked: no one else can take it.
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(LoggingLock::fileName()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    LoggingLock second(QStringLiteral("corvane pid 43"));
    EXPECT_EQ(second.take(), LoggingLock::Taken::HeldByOther);
    EXPECT_EQ(second.otherHolder(), QStringLiteral("corvane-logger pid 42 on /dev/ttyUSB0"));
    second.sayLine({HeldLineState::Phase::NoData, {}});
    EXPECT_TRUE(lockHolderOf(folder.path()).line->phase == HeldLineState::Phase::Up) << "a program without the lock wrote in it";

    // A file no holder wrote, locked by someone: a held lock that says nothing of its line.
    lock.release();
    folder.write(LoggingLock::fileName(), "something else\nline of text\n");
    const int other = ::open(QFile::encodeName(LoggingLock::fileName()).constData(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    holder = lockHolderOf(folder.path());
    EXPECT_TRUE(holder.held);
    EXPECT_FALSE(holder.line);
    ::close(other);
}

} // namespace
