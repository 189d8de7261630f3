/*
 * Feeds hand-built and encoded byte streams to the packet decoder and compares the text of what
 * comes out, in order. A packet is a kind character followed by a block: 8 characters for a time
 * packet, 16 for a reading. Most tests go through decode(), which uses a fresh decoder, feeds the
 * stream whole and then abandons an open block, so a stream that stops short shows up as a
 * rejected packet. The block-in-hand test feeds one decoder piece by piece instead, and the last
 * test checks the baud table.
 */
#include "device/PacketDecoder.h"
#include "device/PacketEncoder.h"
#include "device/PacketText.h"
#include "device/SerialLink.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace corvane;

using corvane::test::bytesOf;

namespace {

std::vector<std::string> texts(const std::vector<Packet>& packets)
{
    std::vector<std::string> out;
    for (const Packet& p : packets)
        out.push_back(packetText(p).toStdString());
    return out;
}

// Whole stream in one piece; a block left open at the end is given up.
std::vector<std::string> decode(const QByteArray& stream)
{
    PacketDecoder decoder;
    std::vector<Packet> out;
    decoder.feed(stream, out);
    // A block still open becomes a short-block rejection here; with none open the call adds
    // nothing.
    decoder.abandonBlock(out);
    return texts(out);
}

using Lines = std::vector<std::string>;

} // namespace

TEST(PacketDecoder, TimePacketOfUnit3At123456ShowsItsCaption)
{
    EXPECT_EQ(decode(encodeTimePacket(3, 12, 34, 56)), Lines{"time unit=3 caption=3  12.34:56"});
    // Any kind code 16..31 starts a time packet; the unit comes from the block.
    for (int kind : {16, 23, 31}) {
        // Code 19 is 16 + 3, so the unit is 3 whichever kind code came first. The check is 255
        // minus the sum: 19 + 18 + 52 + 86 = 175 gives 80.
        EXPECT_EQ(decode(bytesOf({kind, 19, 1, 2, 3, 4, 5, 6, 80})), Lines{"time unit=3 caption=3  12.34:56"})
            << "kind " << kind;
    }
}

TEST(PacketDecoder, TimePacketWithWrongCheckOrHour24IsRejected)
{
    EXPECT_EQ(decode(bytesOf({16, 19, 1, 2, 3, 4, 5, 6, 81})), Lines{"rejected reason=check"});
    // 24:34:56 with a matching check: sum 19 + 36 + 52 + 86 = 193.
    EXPECT_EQ(decode(bytesOf({16, 19, 2, 4, 3, 4, 5, 6, 62})), Lines{"rejected reason=hour"});
}

TEST(PacketDecoder, TimePacketOfUnit0IsRejectedAfterItsEightCharacters)
{
    // Position 1 code 16 is unit 0; the block holds a reading kind code (37) that must not start a packet.
    const QByteArray stream = bytesOf({16, 16, 37, 2, 3, 4, 5, 6, 80}) + encodeReadingPacket(5, 123456, 1000);
    // Code 37 would open a reading of unit 5 if the decoder looked for a new packet as soon as it
    // had refused the unit. Using up all eight characters first keeps the encoded reading behind
    // them whole.
    EXPECT_EQ(decode(stream), (Lines{"rejected reason=unit-range", "reading unit=5 total=123456 samples=1000"}));
}

TEST(PacketDecoder, ReadingKind32IsRejectedBeforeItsBlock)
{
    // Were the next 16 characters taken as unit 0's block, the unit 5 reading would be lost.
    EXPECT_EQ(decode(bytesOf({32}) + encodeReadingPacket(5, 123456, 1000)),
              (Lines{"rejected reason=unit-zero", "reading unit=5 total=123456 samples=1000"}));
}

TEST(PacketDecoder, ReadingOfUnit5DecodesWhateverPositions1And16Hold)
{
    // 17 is refused in positions 2 to 15, and 16 and 17 are also time kind codes, so these values
    // show that neither rule is applied to the two edge positions.
    for (int edge : {0, 16, 17, 200, 255}) {
        // Positions 2 to 9 hold the total, 0x1E240 = 123456, and positions 10 to 15 the samples,
        // 0x3E8 = 1000.
        const QByteArray stream = bytesOf({37, edge, 0, 0, 0, 1, 14, 2, 4, 0, 0, 0, 0, 3, 14, 8, edge});
        EXPECT_EQ(decode(stream), Lines{"reading unit=5 total=123456 samples=1000"}) << "edge code " << edge;
    }
}

TEST(PacketDecoder, BlockCode17RejectsAReadingAnywhereIn2To15And16Passes)
{
    for (int position = 2; position <= 15; ++position) {
        QByteArray stream = encodeReadingPacket(4, 0, 0);
        stream[position] = char(17); // index 0 is the kind character
        EXPECT_EQ(decode(stream), Lines{"rejected reason=block-char"}) << "position " << position;
    }
    struct Case {
        int position;
        const char* expected;
    };
    // A 16 counts as 16 inside its nibble pair.
    const Case cases[] = {
        {2, "rejected reason=total-too-large"}, // 16 x 16 x 2^24 = 2^32
        {3, "reading unit=4 total=268435456 samples=0"},
        {9, "reading unit=4 total=16 samples=0"},
        {10, "reading unit=4 total=0 samples=16777216"},
        {15, "reading unit=4 total=0 samples=16"},
    };
    for (const Case& c : cases) {
        QByteArray stream = encodeReadingPacket(4, 0, 0);
        // Position 3 weighs 2^24, so 16 there gives 268435456. Position 10 weighs 2^20 in the
        // samples, so 16 gives 16777216, one more than six ordinary nibbles can hold.
        stream[c.position] = char(16);
        EXPECT_EQ(decode(stream), Lines{c.expected}) << "position " << c.position;
    }
}

TEST(PacketDecoder, StreamCases)
{
    struct Case {
        const char* name;
        QByteArray stream;
        Lines expected;
    };
    // A time block's codes are joined as decimal text, while the sum uses the codes themselves.
    // For 25, 1, 2, 3, 4, 5, 16, 4 the text 12345164 gives seconds 51 and check 64; the sum is 25
    // + 18 + 52 + (5 x 16 + 16) = 191, and 255 - 191 = 64 matches. With 3, 10 as the hour, the
    // text gives hour 31 and check 177, which matches 255 - 78, so only the hour test refuses it.
    const Case cases[] = {
        {"codes 0..15 and 48..255 between packets are ignored",
         bytesOf({0, 15, 48, 255, 100}) + encodeTimePacket(1, 0, 0, 0) + bytesOf({9, 64, 128}) +
             encodeReadingPacket(15, 7, 1) + bytesOf({1, 2, 3}),
         {"time unit=1 caption=1  00.00:00", "reading unit=15 total=7 samples=1"}},
        {"a code above 9 shifts the digit text and can still pass the check",
         bytesOf({16, 25, 1, 2, 3, 4, 5, 16, 4}), // digits 12345164: check 64, sum 191
         {"time unit=9 caption=9  12.34:51"}},
        {"a code above 9 normally fails the check", bytesOf({16, 19, 1, 2, 3, 4, 5, 10, 80}), {"rejected reason=check"}},
        {"a shifted hour above 23 is rejected", bytesOf({16, 19, 3, 10, 0, 0, 0, 1, 77}), // digits 310000 177
         {"rejected reason=hour"}},
        {"unit 15 is the last time unit", encodeTimePacket(15, 23, 59, 59), {"time unit=15 caption=15  23.59:59"}},
        {"unit 16 names no legend label", bytesOf({16, 32, 0, 0, 0, 0, 0, 0, 223}), {"rejected reason=unit-range"}},
        {"minutes and seconds have no range test", encodeTimePacket(2, 23, 75, 9),
         {"time unit=2 caption=2  23.75:09"}},
        {"largest total a signed 32-bit figure holds", encodeReadingPacket(1, 2147483647u, 16777215u),
         {"reading unit=1 total=2147483647 samples=16777215"}},
        {"one more is dropped", encodeReadingPacket(1, 2147483648u, 5), {"rejected reason=total-too-large"}},
        {"a block that stops is given up at the end", encodeTimePacket(3, 1, 2, 3) + encodeReadingPacket(2, 9, 9).left(9),
         {"time unit=3 caption=3  01.02:03", "rejected reason=short-block"}},
        {"kind codes in positions 1 and 16 of a reading block are data",
         bytesOf({33, 20, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 40}) + encodeTimePacket(4, 4, 4, 4),
         {"reading unit=1 total=5 samples=1", "time unit=4 caption=4  04.04:04"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.stream), c.expected) << c.name;
}

TEST(PacketDecoder, WantedFollowsTheBlockInHandAndAbandonDropsIt)
{
    PacketDecoder decoder;
    std::vector<Packet> out;
    // Between packets one character is wanted, the next kind code.
    EXPECT_EQ(decoder.wanted(), 1);
    EXPECT_FALSE(decoder.abandonBlock(out));
    EXPECT_TRUE(out.empty());

    const QByteArray reading = encodeReadingPacket(6, 1000, 10);
    decoder.feed(reading.left(1), out);
    EXPECT_TRUE(decoder.inBlock());
    EXPECT_EQ(decoder.wanted(), 16);
    decoder.feed(reading.mid(1, 5), out);
    // 16 less the five block characters just fed: the count carries over from one feed to the
    // next.
    EXPECT_EQ(decoder.wanted(), 11);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.abandonBlock(out));
    EXPECT_FALSE(decoder.inBlock());
    EXPECT_EQ(decoder.wanted(), 1);

    const QByteArray time = encodeTimePacket(2, 8, 9, 10);
    decoder.feed(time.left(1), out);
    EXPECT_EQ(decoder.wanted(), 8);
    decoder.feed(time.mid(1), out);
    decoder.feed(reading, out);
    // The abandoned reading left its rejection first in the list, and the packets after it decode
    // as if the decoder were new.
    EXPECT_EQ(texts(out), (Lines{"rejected reason=short-block", "time unit=2 caption=2  08.09:10",
                                 "reading unit=6 total=1000 samples=10"}));
}

TEST(PacketDecoder, BaudRatesComeOnlyFromTheTable)
{
    for (qint32 rate : kBaudTable)
        EXPECT_EQ(baudFromTable(rate), rate);
    EXPECT_EQ(baudFromTable(1200), 0);
    // A fraction must not be cut down to the table rate 2400; 0 is the answer for no match.
    EXPECT_EQ(baudFromTable(2400.5), 0);
    EXPECT_EQ(baudFromTable(0), 0);
}
