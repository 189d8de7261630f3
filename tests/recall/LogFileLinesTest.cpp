/*
 * Writes small files into a test folder and checks the lines that come back from reading them in
 * blocks. A file is opened first, then asked for its next line over and over; each answer is a
 * line, a notice that an overlong line was passed over, a request to call again, or the end. The
 * cases vary where line ends fall against block edges and how long lines are against the limit,
 * since neither block size nor edge position may show in the result. The others cover names that
 * are missing or lead to something other than a plain file.
 */
#include "recall/LogFileLines.h"

#include "core/FolderFile.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

using namespace corvane;
using corvane::test::TestFolder;
namespace test = corvane::test;

namespace {

// An overlong line is reported without its text, so this marker takes its place and the expected
// lists can still be compared entry by entry.
const std::string kLong = "<long line>";

// Every line handed out, a long one as kLong.
std::vector<std::string> allLines(const QString& name, LogFileLines&& file = LogFileLines())
{
    EXPECT_EQ(file.open(name), LogFileLines::Opened::Ok);
    std::vector<std::string> lines;
    const char* b = nullptr;
    const char* e = nullptr;
    for (;;) {
        // Pending carries no line and just means call again. Any answer other than Pending, Line
        // or LongLine ends the loop, so reading that stops early shows up as lines missing from
        // the comparison.
        const LogFileLines::Next next = file.nextLine(b, e);
        if (next == LogFileLines::Next::Line)
            lines.emplace_back(b, e);
        else if (next == LogFileLines::Next::LongLine)
            lines.push_back(kLong);
        else if (next != LogFileLines::Next::Pending)
            break;
    }
    return lines;
}

} // namespace

TEST(LogFileLines, EveryKindOfLineEndAndATornLastLine)
{
    TestFolder folder;
    // CR LF, LF and a lone CR each end a line, and CR LF counts once. The second CR LF in a row
    // therefore gives the empty fifth line, and the tail after the last line end is dropped
    // because nothing closes it.
    folder.write(QStringLiteral("log.txt"), QByteArray("a\r\nb\nc\rd\r\n\r\ne\\torn"));
    const std::vector<std::string> expected{"a", "b", "c", "d", ""};
    EXPECT_EQ(allLines(QStringLiteral("log.txt")), expected);

    // The lone CR is the last byte of the file, so no next byte can tell whether an LF follows;
    // the line must still come out at the end of the file.
    folder.write(QStringLiteral("whole.txt"), QByteArray("a\r\nlast\r"));
    EXPECT_EQ(allLines(QStringLiteral("whole.txt")), (std::vector<std::string>{"a", "last"}));

    folder.write(QStringLiteral("empty.txt"), QByteArray());
    EXPECT_TRUE(allLines(QStringLiteral("empty.txt")).empty());
}

TEST(LogFileLines, LinesAcrossBlockEdgesComeOutWhole)
{
    // Lines of every length around the block size, with CR LF falling on both sides of each edge.
    TestFolder folder;
    std::string content;
    std::vector<std::string> expected;
    for (int i = 0; content.size() < 3 * LogFileLines::kBlockSize; ++i) {
        // Lengths run from 0 to 96 and start again, so empty lines are included and the letter
        // changes from line to line, which makes a lost or doubled line visible.
        std::string line(std::size_t(i % 97), char('a' + i % 26));
        if (i == 5000)
            line.assign(LogFileLines::kBlockSize + 123, 'L'); // longer than a block
        expected.push_back(line.size() > LogFileLines::kMaxLineLength ? kLong : line);
        content += line;
        content += (i % 3 == 0) ? "\n" : "\r\n";
    }
    // A first line that puts CR at the last byte of the first block, LF there, or neither.
    for (const std::size_t first : {LogFileLines::kBlockSize - 2, LogFileLines::kBlockSize - 1, LogFileLines::kBlockSize}) {
        // With kBlockSize - 2 the LF is the last byte of the first block; with kBlockSize - 1 the
        // CR is, and the LF opens the second block; with kBlockSize both fall in the second block.
        const std::string shifted = std::string(first, 'y') + "\r\n" + content;
        std::vector<std::string> want{kLong};
        want.insert(want.end(), expected.begin(), expected.end());
        folder.write(QStringLiteral("big.txt"), QByteArray(shifted.data(), qsizetype(shifted.size())));
        EXPECT_EQ(allLines(QStringLiteral("big.txt")), want) << first;
    }
}

TEST(LogFileLines, OpeningTellsMissingFromFailed)
{
    TestFolder folder;
    LogFileLines file;
    EXPECT_EQ(file.open(QStringLiteral("Mains12-18-2007.txt")), LogFileLines::Opened::Missing);
    // A folder under a log's name does exist, so opening it must count as Failed with an error
    // number and not as Missing.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Mains12-19-2007.txt")));
    EXPECT_EQ(file.open(QStringLiteral("Mains12-19-2007.txt")), LogFileLines::Opened::Failed);
    EXPECT_NE(file.errorNumber(), 0);
    EXPECT_FALSE(file.isOpen());
}

TEST(LogFileLines, ALineLongerThanTheLimitIsPassedOverWhateverTheBlockEdges)
{
    // Lines of every length around the limit, with every line end, read through blocks of
    // many sizes: each comes out as itself up to the limit and as one long line beyond it.
    TestFolder folder;
    constexpr std::size_t kLimit = 8;
    std::string content;
    std::vector<std::string> expected;
    // The order matters: a line ended by a lone CR is followed by one ended by CR LF. If LF came
    // next, an empty line there would put CR and LF side by side and the two ends would read as
    // one.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 400; ++i) {
        // 7 and 41 share no factor, so i * 7 % 41 goes through every length from 0 to 40: i = 1
        // gives 7, which is kept, and i = 2 gives 14, which is long. Within 123 lines each length
        // has met each of the three line ends.
        const std::string line(std::size_t(i * 7 % 41), char('a' + i % 26));
        content += line;
        content += ends[i % 3];
        expected.push_back(line.size() > kLimit ? kLong : line);
    }
    content += std::string(100, 'z'); // a torn long last line is no line at all
    folder.write(QStringLiteral("log.txt"), QByteArray(content.data(), qsizetype(content.size())));
    // Block sizes run from 9 to 29, the smallest having room for a line at the limit and one byte
    // of its line end.
    for (std::size_t block = kLimit + 1; block <= 3 * kLimit + 5; ++block)
        EXPECT_EQ(allLines(QStringLiteral("log.txt"), LogFileLines(block, kLimit)), expected) << block;
}

TEST(LogFileLines, AFileWithNoLineEndIsReadInBlocksWithTheThreadHandedBackAfterEach)
{
    TestFolder folder;
    constexpr std::size_t kBlock = 4096;
    const QByteArray record = "12-18-2007\\14:05:33\\123456\\1000\\5\\";
    folder.write(QStringLiteral("log.txt"), QByteArray(40 * kBlock, '\0') + "\r\n" + record + "\r\n");
    LogFileLines file(kBlock, 1000);
    ASSERT_EQ(file.open(QStringLiteral("log.txt")), LogFileLines::Opened::Ok);
    const char* b = nullptr;
    const char* e = nullptr;
    int pending = 0;
    LogFileLines::Next next;
    while ((next = file.nextLine(b, e)) == LogFileLines::Next::Pending)
        ++pending;
    EXPECT_EQ(next, LogFileLines::Next::LongLine);
    // The zero bytes fill 40 blocks of 4096 exactly; the bound of 39 leaves room for one block
    // that brings no hand-back of its own.
    EXPECT_GE(pending, 39) << "one hand-back per block read past";
    ASSERT_EQ(file.nextLine(b, e), LogFileLines::Next::Line);
    // The line is given as a pair of pointers with no closing zero byte, so its length has to come
    // from e - b.
    EXPECT_EQ(QByteArray(b, e - b), record);
    EXPECT_EQ(file.nextLine(b, e), LogFileLines::Next::End);
}

TEST(LogFileLines, OnlyAPlainFileOrALinkToOneIsOpened)
{
    test::HangGuard guard(60); // opening the pipe used to wait for a writer for ever
    for (const test::Hostile kind : test::allHostileKinds()) {
        // A new folder for each kind, because they all use the same file name.
        TestFolder folder;
        ASSERT_TRUE(test::makeHostile(QStringLiteral("Mains12-18-2007.txt"), kind));
        LogFileLines file;
        EXPECT_EQ(file.open(QStringLiteral("Mains12-18-2007.txt")), LogFileLines::Opened::Failed) << test::hostileName(kind);
        EXPECT_EQ(file.errorNumber(), kNotARegularFile);
        EXPECT_FALSE(file.isOpen());
    }
    TestFolder folder;
    folder.write(QStringLiteral("elsewhere.txt"), QByteArray("a\r\n"));
    // Both names are relative, so the link is made in the current directory and points to its
    // neighbour there.
    ASSERT_EQ(::symlink("elsewhere.txt", "Mains12-18-2007.txt"), 0);
    EXPECT_EQ(allLines(QStringLiteral("Mains12-18-2007.txt")), std::vector<std::string>{"a"});
}
