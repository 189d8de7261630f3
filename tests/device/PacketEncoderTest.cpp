/*
 * Compares the encoder's bytes with literal code lists, without going through the decoder.
 */
#include "device/PacketEncoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

std::vector<int> codes(const QByteArray& bytes)
{
    std::vector<int> out;
    // Through unsigned char, or codes above 127, such as 200, would come out negative where char
    // is signed.
    for (char c : bytes)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

} // namespace

TEST(PacketEncoder, TimePacketCarriesBcdDigitsAndCheck)
{
    // Unit 3 at 12:34:56: sum 19 + 18 + 52 + 86 = 175, check 80.
    EXPECT_EQ(codes(encodeTimePacket(3, 12, 34, 56)), (std::vector<int>{16, 19, 1, 2, 3, 4, 5, 6, 80}));
    // Largest sum a valid packet can have: unit 15 at 23:59:59 gives 244, check 11.
    EXPECT_EQ(codes(encodeTimePacket(15, 23, 59, 59)), (std::vector<int>{16, 31, 2, 3, 5, 9, 5, 9, 11}));
}

TEST(PacketEncoder, ReadingPacketCarriesNibblesMostSignificantFirst)
{
    EXPECT_EQ(codes(encodeReadingPacket(5, 123456, 1000)),
              (std::vector<int>{37, 0, 0, 0, 0, 1, 14, 2, 4, 0, 0, 0, 0, 3, 14, 8, 0}));
    // The last two arguments fill block positions 1 and 16, which are 0 when left out. This total
    // is above the signed 32-bit range and is still encoded in full.
    EXPECT_EQ(codes(encodeReadingPacket(15, 0xFEDCBA98u, 0xFFFFFFu, 200, 7)),
              (std::vector<int>{47, 200, 15, 14, 13, 12, 11, 10, 9, 8, 15, 15, 15, 15, 15, 15, 7}));
}
