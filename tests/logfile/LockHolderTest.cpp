#include "logfile/LockHolder.h"
#include "logfile/LoggingLock.h"

#include "support/TestFolder.h"

#include <QFile>

#include <gtest/gtest.h>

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
