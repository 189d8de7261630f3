/*
 * Checks that log files read ahead by worker threads still reach the taker in the order they were
 * queued. For the file at the head of the queue, a test first waits for the result of opening it,
 * then takes pieces until one carries an ending, then pops the head to move on. Each line carries
 * its position in the total and its file in the unit, so a lost, repeated or misplaced line shows.
 * Waiting goes through a count of wakes that the workers raise and the test thread watches.
 */
#include "recall/LogReadAhead.h"

#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace corvane;
using corvane::test::TestFolder;

namespace {

// Lines "date\time\total\samples\unit\" with the total counting up from 1 and the unit
// naming the file, so order and origin of every line can be checked.
QByteArray numberedLog(int unit, int lines)
{
    QByteArray log;
    for (int i = 1; i <= lines; ++i)
        log += "12-18-2007\\00:01:00\\" + QByteArray::number(i) + "\\" + QByteArray::number(2 * i) + "\\"
            + QByteArray::number(unit) + "\\\r\n";
    return log;
}

// Stands for the pass: takes what the workers hand over, waiting for their wake when
// nothing is ready (as the pass waits in the event loop).
struct Taker {
    // Guards wakes. The lock, the condition variable and the count are declared before ahead, so
    // they exist before a worker can call back and outlive ahead when the Taker is destroyed.
    std::mutex lock;
    std::condition_variable woken;
    int wakes = 0;
    LogReadAhead ahead{[this] {
                           std::lock_guard<std::mutex> hold(lock);
                           ++wakes;
                           woken.notify_all();
                       },
                       3, 4, 2};

    template <typename Ask>
    auto waitFor(Ask ask) -> decltype(ask())
    {
        for (;;) {
            // The count is noted before asking, so a wake that lands between the question and the
            // wait is not lost. Say seen is 4, nothing is ready, and a worker then raises wakes to
            // 5: the wait below finds 5 != 4 and returns at once.
            int seen;
            {
                std::lock_guard<std::mutex> hold(lock);
                seen = wakes;
            }
            // Asked with the lock released, because the wake callback needs that lock and would
            // otherwise hold up its worker.
            if (auto answer = ask())
                return answer;
            std::unique_lock<std::mutex> hold(lock);
            // After 20 seconds without a wake the answer is an empty one, false or no value, so a
            // stuck worker fails the test instead of hanging it. Each wake starts the time afresh.
            if (!woken.wait_for(hold, std::chrono::seconds(20), [&] { return wakes != seen; }))
                return {};
        }
    }

    // The head file's lines to its end, and how it ended.
    std::vector<LineFields> readHead(std::optional<LogReadAhead::Ending>& ending)
    {
        std::vector<LineFields> all;
        LogReadAhead::Piece piece;
        while (!ending) {
            const bool took = waitFor([&] { return ahead.takePiece(piece); });
            // The wait ran out. The ending is left unset, which is how a caller tells this from a
            // file read to its end.
            if (!took)
                break;
            ending = piece.ending;
            // The piece that brings the ending can hold lines as well, so they are added before
            // the loop looks at the ending.
            all.insert(all.end(), piece.lines.begin(), piece.lines.end());
        }
        return all;
    }
};

} // namespace

TEST(LogReadAhead, HandsOverEveryLineOfEveryFileInTheOrderQueued)
{
    TestFolder folder;
    // Two full pieces and a partly filled third, so the end of the file does not fall on a piece
    // boundary.
    const int lines = int(LogReadAhead::kPieceLines) * 2 + 123; // pieces of every size
    for (int day = 1; day <= 7; ++day)
        folder.write(QStringLiteral("Mains12-%1-2007.txt").arg(day, 2, 10, QLatin1Char('0')), numberedLog(day, lines));
    // Declared after the folder and so destroyed first: the reading is shut down before the folder
    // goes.
    Taker t;
    for (int day = 1; day <= 8; ++day) // the 8th is missing
        t.ahead.enqueue(QStringLiteral("Mains12-%1-2007.txt").arg(day, 2, 10, QLatin1Char('0')));

    for (int day = 1; day <= 7; ++day) {
        // The name belongs to the queue entry, so it can be asked before waiting for the file to
        // be opened.
        ASSERT_EQ(t.ahead.headName(), QStringLiteral("Mains12-%1-2007.txt").arg(day, 2, 10, QLatin1Char('0')));
        const auto opening = t.waitFor([&] { return t.ahead.opening(); });
        ASSERT_TRUE(opening);
        ASSERT_EQ(opening->opened, LogFileLines::Opened::Ok) << day;
        std::optional<LogReadAhead::Ending> ending;
        const std::vector<LineFields> got = t.readHead(ending);
        ASSERT_TRUE(ending) << day;
        EXPECT_FALSE(ending->failed);
        ASSERT_EQ(int(got.size()), lines) << day;
        for (int i = 0; i < lines; ++i) {
            // All five fields were found in the line. The total then proves its place in the file,
            // and the unit proves which file it came from.
            ASSERT_EQ(got[std::size_t(i)].count, 5);
            ASSERT_EQ(got[std::size_t(i)].total, i + 1) << "day " << day << " line " << i;
            ASSERT_EQ(got[std::size_t(i)].unit, day);
        }
        // Popped only once the ending has been seen; the next day's file then becomes the head.
        t.ahead.popHead();
    }
    // A missing file keeps its place in the queue, so its result comes only after the seven files
    // before it have been popped.
    const auto missing = t.waitFor([&] { return t.ahead.opening(); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->opened, LogFileLines::Opened::Missing);
}

TEST(LogReadAhead, OpensNoNameThatCannotBeALogAndNoFileThatIsNotPlain)
{
    TestFolder folder;
    ASSERT_TRUE(test::makeHostile(QStringLiteral("Mains12-17-2007.txt"), test::Hostile::Fifo));
    Taker t;
    // A name that steps out of the folder is answered as Missing, while the pipe under a proper
    // log name is answered as Failed with an error number.
    t.ahead.enqueue(QStringLiteral("../Mains12-18-2007.txt"));
    t.ahead.enqueue(QStringLiteral("Mains12-17-2007.txt"));
    const auto notAName = t.waitFor([&] { return t.ahead.opening(); });
    ASSERT_TRUE(notAName);
    EXPECT_EQ(notAName->opened, LogFileLines::Opened::Missing);
    t.ahead.popHead();
    const auto hostile = t.waitFor([&] { return t.ahead.opening(); });
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->opened, LogFileLines::Opened::Failed);
    EXPECT_NE(hostile->errorNumber, 0);
}

TEST(LogReadAhead, AClearDropsWhatWasQueuedAndReadingGoesOnFromTheNewHead)
{
    TestFolder folder;
    for (int day = 1; day <= 6; ++day)
        folder.write(QStringLiteral("Mains12-%1-2007.txt").arg(day, 2, 10, QLatin1Char('0')),
                     numberedLog(day, int(LogReadAhead::kPieceLines) * 3));
    Taker t;
    for (int day = 1; day <= 5; ++day)
        t.ahead.enqueue(QStringLiteral("Mains12-%1-2007.txt").arg(day, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(t.waitFor([&] { return t.ahead.opening(); })); // workers are at it
    t.ahead.clear();
    EXPECT_EQ(t.ahead.queued(), 0u);
    // Day 6 was not queued before the clear, so a line with any other unit could only be left over
    // from the dropped files.
    t.ahead.enqueue(QStringLiteral("Mains12-06-2007.txt"));
    ASSERT_TRUE(t.waitFor([&] { return t.ahead.opening(); }));
    std::optional<LogReadAhead::Ending> ending;
    const std::vector<LineFields> got = t.readHead(ending);
    // The exact count, the unit of the first line and the total of the last together show that the
    // new file came through whole, with nothing of the old ones mixed in.
    ASSERT_EQ(got.size(), LogReadAhead::kPieceLines * 3);
    EXPECT_EQ(got.front().unit, 6);
    EXPECT_EQ(got.back().total, double(LogReadAhead::kPieceLines * 3));
}
