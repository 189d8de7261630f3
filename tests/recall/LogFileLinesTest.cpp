#include "recall/LogFileLines.h"

#include "support/TestFolder.h"

#include <QDir>
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;
using corvane::test::TestFolder;

namespace {

std::vector<std::string> allLines(const QString& name)
{
    LogFileLines file;
    EXPECT_EQ(file.open(name), LogFileLines::Opened::Ok);
    std::vector<std::string> lines;
    const char* b = nullptr;
    const char* e = nullptr;
    while (file.nextLine(b, e) == LogFileLines::Next::Line)
        lines.emplace_back(b, e);
    return lines;
}

} // namespace

TEST(LogFileLines, EveryKindOfLineEndAndATornLastLine)
{
    TestFolder folder;
    folder.write(QStringLiteral("log.txt"), QByteArray("a\r\nb\nc\rd\r\n\r\ne\\torn"));
    const std::vector<std::string> expected{"a", "b", "c", "d", ""};
    EXPECT_EQ(allLines(QStringLiteral("log.txt")), expected);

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
        std::string line(std::size_t(i % 97), char('a' + i % 26));
        if (i == 5000)
            line.assign(LogFileLines::kBlockSize + 123, 'L'); // longer than a block
        expected.push_back(line);
        content += line;
        content += (i % 3 == 0) ? "\n" : "\r\n";
    }
    // A first line that puts CR at the last byte of the first block, LF there, or neither.
    for (const std::size_t first : {LogFileLines::kBlockSize - 2, LogFileLines::kBlockSize - 1, LogFileLines::kBlockSize}) {
        const std::string shifted = std::string(first, 'y') + "\r\n" + content;
        std::vector<std::string> want{std::string(first, 'y')};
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
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Mains12-19-2007.txt")));
    EXPECT_EQ(file.open(QStringLiteral("Mains12-19-2007.txt")), LogFileLines::Opened::Failed);
    EXPECT_NE(file.errorNumber(), 0);
    EXPECT_FALSE(file.isOpen());
}
