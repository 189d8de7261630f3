// The one packet reader of the program and corvane-dump: whatever the line has, in order, and
// a block whose rest does not come given up at the right moment.
#include "device/PacketEncoder.h"
#include "device/PacketReader.h"
#include "device/ScriptedSerialLink.h"

#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using namespace corvane;
using corvane::test::runEventLoopFor;
using corvane::test::waitUntil;

namespace {

std::string describe(const Packet& packet)
{
    if (const auto* r = std::get_if<ReadingPacket>(&packet))
        return "reading " + std::to_string(r->unit) + " " + std::to_string(r->total);
    if (const auto* t = std::get_if<TimePacket>(&packet))
        return "time " + t->caption.toStdString();
    return std::string("rejected ") + rejectReasonName(std::get<RejectedPacket>(packet).reason);
}

class PacketReaderTest : public ::testing::Test {
protected:
    PacketReaderTest()
    {
        link.setOpen(true);
        reader.setBlockWaitMs(60);
        QObject::connect(&reader, &PacketReader::packetsReady, [this] { ++announced; });
    }

    std::vector<std::string> takeAll()
    {
        std::vector<std::string> out;
        while (reader.hasPacket())
            out.push_back(describe(reader.take()));
        return out;
    }

    ScriptedSerialLink link;
    PacketReader reader{link};
    int announced = 0;
};

TEST_F(PacketReaderTest, TakesEverythingWaitingInOneGoAndKeepsItUntilTaken)
{
    link.deliver(encodeReadingPacket(3, 111, 1) + encodeTimePacket(4, 1, 2, 3) + encodeReadingPacket(5, 555, 5)
                 + encodeReadingPacket(6, 666, 6).left(4));
    EXPECT_GE(announced, 1);
    reader.readAvailable();
    EXPECT_EQ(link.waiting(), 0);
    EXPECT_EQ(link.readLength(), 1) << "the line is left as the port's set-up leaves it";

    // Taking one leaves the others where they were, however long the user takes.
    ASSERT_TRUE(reader.hasPacket());
    EXPECT_EQ(describe(reader.take()), "reading 3 111");
    link.deliver(encodeReadingPacket(6, 666, 6).mid(4));
    reader.readAvailable();
    EXPECT_EQ(takeAll(), (std::vector<std::string>{"time 4  01.02:03", "reading 5 555", "reading 6 666"}));
}

TEST_F(PacketReaderTest, ABlockWhoseRestDoesNotComeIsGivenUpAtTheNextReadAfterItsWait)
{
    const QByteArray packet = encodeReadingPacket(7, 777, 7);
    link.deliver(packet.left(9));
    reader.readAvailable();
    EXPECT_FALSE(reader.hasPacket());

    const int before = announced;
    ASSERT_TRUE(waitUntil([&] { return announced > before; }, 2000)) << "the wait running out is announced";
    EXPECT_FALSE(reader.hasPacket()) << "nothing is given up until the next read";
    reader.readAvailable();
    EXPECT_EQ(takeAll(), std::vector<std::string>{"rejected short-block"});

    // The line goes on with the next packet; the rest of the old block is met as noise.
    link.deliver(packet.mid(9) + encodeReadingPacket(8, 888, 8));
    reader.readAvailable();
    EXPECT_EQ(takeAll(), std::vector<std::string>{"reading 8 888"});
}

TEST_F(PacketReaderTest, ABlockWhoseRestCameWhileTheReaderWasKeptWaitingIsNotGivenUp)
{
    const QByteArray packet = encodeReadingPacket(7, 777, 7);
    link.deliver(packet.left(9));
    reader.readAvailable();
    reader.setPaused(true);
    const int before = announced;
    link.deliver(packet.mid(9)); // arrives, but nobody reads it yet
    runEventLoopFor(150);        // past the block's wait
    EXPECT_EQ(announced, before) << "nothing is announced while paused";
    reader.setPaused(false);
    EXPECT_EQ(announced, before + 1) << "resuming announces what came, once";
    reader.readAvailable();
    EXPECT_EQ(takeAll(), std::vector<std::string>{"reading 7 777"});
}

TEST_F(PacketReaderTest, EachBlockHasAWaitOfItsOwn)
{
    // A new block begun in the same read that finished the last one starts its own wait, so
    // it is not given up early on the old block's. The last read comes after the old block's
    // wait has run out and well before the new one's: waits long against a loaded machine's
    // delays, and the last read timed from the first block, so a late second read only widens
    // the margin.
    constexpr int kWaitMs = 500;
    reader.setBlockWaitMs(kWaitMs);
    const QByteArray second = encodeReadingPacket(2, 222, 2);
    QElapsedTimer sinceFirstBlock;
    sinceFirstBlock.start();
    link.deliver(encodeReadingPacket(1, 111, 1).left(10));
    reader.readAvailable();
    runEventLoopFor(kWaitMs * 3 / 5);
    link.deliver(encodeReadingPacket(1, 111, 1).mid(10) + second.left(5));
    reader.readAvailable();
    runEventLoopFor(int(std::max<qint64>(0, kWaitMs + 20 - sinceFirstBlock.elapsed())));
    ASSERT_GT(sinceFirstBlock.elapsed(), kWaitMs) << "the first block's wait has run out";
    reader.readAvailable();
    EXPECT_EQ(takeAll(), std::vector<std::string>{"reading 1 111"});
    link.deliver(second.mid(5));
    reader.readAvailable();
    EXPECT_EQ(takeAll(), std::vector<std::string>{"reading 2 222"});
}

TEST_F(PacketReaderTest, DroppingAHalfBlockKeepsTheWholePacketsQueuedButResetForgetsThem)
{
    link.deliver(encodeReadingPacket(1, 111, 1) + encodeReadingPacket(2, 222, 2).left(6));
    reader.readAvailable();
    reader.dropHalfBlock();
    link.deliver(encodeReadingPacket(3, 333, 3));
    reader.readAvailable();
    EXPECT_EQ(takeAll(), (std::vector<std::string>{"reading 1 111", "reading 3 333"}));

    link.deliver(encodeReadingPacket(4, 444, 4));
    reader.readAvailable();
    reader.reset();
    EXPECT_FALSE(reader.hasPacket());
}

TEST(PacketReaderBlockWait, FourTimesAWholeReadingPacketOnTheLineAndNeverUnderTheLeast)
{
    EXPECT_EQ(PacketReader::blockWaitMs(2400), 4 * 17 * 10 * 1000 / 2400);
    EXPECT_EQ(PacketReader::blockWaitMs(9600), 100);
    EXPECT_EQ(PacketReader::blockWaitMs(115200, 40), 40);
    EXPECT_EQ(PacketReader::blockWaitMs(1234), PacketReader::blockWaitMs(2400)) << "a rate outside the table";
}

} // namespace
