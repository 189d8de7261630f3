/*
 * Checks the gate through which files of the program's folder are opened or replaced: regular
 * files and links to them pass, anything else is refused with an error code and left untouched.
 * openFolderFile returns a descriptor, or -1 with the reason in its last argument;
 * replaceableFolderFile answers the same question without opening, as 0 or a code. Names are
 * relative, so each TestFolder must be the working folder while its test runs. Folders and missing
 * files keep the system's codes, and kNotARegularFile covers the rest.
 */
#include "core/FileErrors.h"
#include "core/FolderFile.h"

#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Every way the program opens a file of its folder.
const int kOpenings[] = {O_RDONLY, O_WRONLY | O_CREAT, O_RDWR | O_CREAT | O_APPEND, O_WRONLY | O_CREAT | O_APPEND};

} // namespace

TEST(FolderFile, ARegularFileOrALinkToOneOpensInBlockingMode)
{
    TestFolder folder;
    folder.write(QStringLiteral("plain.txt"), QByteArray("abc"));
    ASSERT_EQ(::symlink("plain.txt", "link.txt"), 0);
    for (const char* name : {"plain.txt", "link.txt"}) {
        // None of the openings truncates and nothing is written in the loop, so the file still
        // holds "abc" for the append check below.
        for (const int flags : kOpenings) {
            // Starts at a value that is not success, so the 0 expected below proves that the
            // function sets it.
            int error = -1;
            const int fd = openFolderFile(QString::fromLatin1(name), flags, &error);
            ASSERT_GE(fd, 0) << name << " " << flags;
            EXPECT_EQ(error, 0);
            // A descriptor left non-blocking could make later reads and writes fail with EAGAIN
            // where callers expect them to wait.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the caller gets a blocking descriptor";
            // Close-on-exec keeps the descriptor from passing to a program started later.
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            EXPECT_EQ(closeFolderFile(fd), 0);
        }
    }
    // Appending through the link writes the file it points to.
    int error = 0;
    const int fd = openFolderFile(QStringLiteral("link.txt"), O_WRONLY | O_APPEND, &error);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "d", 1), 1);
    closeFolderFile(fd);
    EXPECT_EQ(folder.read(QStringLiteral("plain.txt")), QByteArray("abcd"));
}

TEST(FolderFile, AnythingElseIsRefusedAtOnceAndLeftAsItWas)
{
    HangGuard guard(60); // an open that waits for a pipe's writer would hang here
    for (const Hostile kind : allHostileKinds()) {
        // A new folder for each kind, so the listing below can demand exactly one entry.
        TestFolder folder;
        ASSERT_TRUE(makeHostile(QStringLiteral("Mains12-18-2007.txt"), kind)) << hostileName(kind);
        for (const int flags : kOpenings) {
            int error = 0;
            EXPECT_EQ(openFolderFile(QStringLiteral("Mains12-18-2007.txt"), flags, &error), -1) << hostileName(kind);
            EXPECT_EQ(error, kNotARegularFile) << hostileName(kind) << " " << flags;
        }
        // The code travels where errno values do, so fileError must have a number and words for it
        // too.
        const RuntimeError e = fileError(kNotARegularFile, QStringLiteral("open"), QStringLiteral("Mains12-18-2007.txt"));
        EXPECT_EQ(e.number(), ErrorNumber::PathFileAccess);
        EXPECT_TRUE(e.description().contains(QStringLiteral("not a plain file"))) << e.description().toStdString();
        // QDir lists pipes, sockets and devices only with the System filter; without it the entry
        // itself would be missing from the list.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Mains12-18-2007.txt")})
            << "nothing else was created";
    }
}

TEST(FolderFile, FoldersAndMissingFilesKeepTheirOwnErrors)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dir.txt")));
    for (const int flags : kOpenings) {
        int error = 0;
        EXPECT_EQ(openFolderFile(QStringLiteral("dir.txt"), flags, &error), -1);
        // Reading is refused as well, though a plain open() of a folder with O_RDONLY succeeds.
        EXPECT_EQ(error, EISDIR);
    }
    int error = 0;
    EXPECT_EQ(openFolderFile(QStringLiteral("missing.txt"), O_RDONLY, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(openFolderFile(QStringLiteral("no-folder/missing.txt"), O_WRONLY | O_CREAT, &error), -1);
    EXPECT_EQ(error, ENOENT);

    // A link to nowhere reads as a missing file, but nothing is made at its target, which
    // may lie anywhere (a disk that is not mounted, another user's folder).
    ASSERT_EQ(::symlink("elsewhere/target.txt", "dangling.txt"), 0);
    // With the target's folder in place, an open that followed the link with O_CREAT could really
    // make the file; without it the check at the end would prove nothing.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("elsewhere")));
    EXPECT_EQ(openFolderFile(QStringLiteral("dangling.txt"), O_RDONLY, &error), -1);
    EXPECT_EQ(error, ENOENT);
    for (const int flags : kOpenings) {
        // The read-only opening was checked just above and gives ENOENT instead, as it could not
        // create anything.
        if (!(flags & O_CREAT))
            continue;
        EXPECT_EQ(openFolderFile(QStringLiteral("dangling.txt"), flags, &error), -1) << flags;
        EXPECT_EQ(error, kNotARegularFile) << flags;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("elsewhere/target.txt")));
    // A name that is free is still made.
    const int fd = openFolderFile(QStringLiteral("new.txt"), O_WRONLY | O_CREAT, &error);
    ASSERT_GE(fd, 0);
    closeFolderFile(fd);
    EXPECT_TRUE(QFile::exists(QStringLiteral("new.txt")));
}

TEST(FolderFile, OnlyAMissingOrRegularFileIsReplacedWhole)
{
    HangGuard guard(60);
    TestFolder folder;
    folder.write(QStringLiteral("plain.txt"), QByteArray("abc"));
    ASSERT_EQ(::symlink("plain.txt", "link.txt"), 0);
    ASSERT_EQ(::symlink("elsewhere/target.txt", "dangling.txt"), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dir.txt")));
    // A missing name is fine because there is nothing to lose. A link passes only when it leads to
    // a regular file, so the dangling one is refused though its target is missing too.
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing.txt", 0}, {"plain.txt", 0}, {"link.txt", 0},
        {"dangling.txt", kNotARegularFile}, {"dir.txt", EISDIR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceableFolderFile(QString::fromLatin1(c.name)), c.error) << c.name;
    for (const Hostile kind : allHostileKinds()) {
        ASSERT_TRUE(makeHostile(QStringLiteral("hostile.txt"), kind)) << hostileName(kind);
        EXPECT_EQ(replaceableFolderFile(QStringLiteral("hostile.txt")), kNotARegularFile) << hostileName(kind);
        // Frees the name for the next kind. unlink removes the entry itself and never follows a
        // link.
        ASSERT_EQ(::unlink("hostile.txt"), 0);
    }
}
