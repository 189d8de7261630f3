// Random and damaged streams: the decoder never fails, every packet it yields obeys the
// protocol's rules, it agrees with a plain whole-stream reading of the protocol, and how the
// stream is cut into reads never changes what comes out.
#include "device/PacketDecoder.h"
#include "device/PacketEncoder.h"
#include "device/PacketText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace corvane;

namespace {

using Lines = std::vector<std::string>;

// Goes through unsigned char because plain char may be signed: a code of 200 would then be
// negative and miss the range tests below.
std::vector<unsigned char> codesOf(const QByteArray& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The protocol read straight off a whole stream, with the same drops for a unit outside 1..15,
// a total beyond 31 bits and a block cut off by the end.
Lines referenceReading(const std::vector<unsigned char>& s)
{
    Lines out;
    std::size_t i = 0;
    while (i < s.size()) {
        // A code below 16 or above 47 matches no branch, so it is skipped alone and the search
        // goes on at the next one.
        const int kind = s[i++];
        if (kind >= 16 && kind <= 31) {
            if (s.size() - i < 8) {
                out.push_back("rejected reason=short-block");
                break;
            }
            const unsigned char* b = &s[i];
            // Moves past the whole block before any check, so the characters of a refused block
            // are not looked at again as possible packet starts.
            i += 8;
            const int unit = b[0] - 16;
            if (unit < 1 || unit > 15) {
                out.push_back("rejected reason=unit-range");
                continue;
            }
            // For unit 1 at 12:34:56 the codes are 17, 1, 2, 3, 4, 5, 6 and the sum is
            // 17+16+2+48+4+80+6 = 173, so the check must be 255-173 = 82. The largest proper time,
            // unit 15 at 23:59:59, sums to 244, so no wrap-around is needed.
            const int sum = b[0] + 16 * b[1] + b[2] + 16 * b[3] + b[4] + 16 * b[5] + b[6];
            std::string digits;
            for (int k = 1; k < 8; ++k)
                digits += std::to_string(b[k]);
            // The codes are joined as decimal text, and the check is what follows the first six
            // digits: "12345682" gives 82. Damaged codes can have three digits each, leaving up to
            // 15 digits here, too many for an int but exact in a double.
            const double stated = std::strtod(digits.c_str() + 6, nullptr);
            if (255 - stated != sum) {
                out.push_back("rejected reason=check");
                continue;
            }
            // Only the hour has a limit; minutes and seconds are taken as they come.
            if (std::stoi(digits.substr(0, 2)) > 23) {
                out.push_back("rejected reason=hour");
                continue;
            }
            out.push_back("time unit=" + std::to_string(unit) + " caption=" + std::to_string(unit) + "  " +
                          digits.substr(0, 2) + "." + digits.substr(2, 2) + ":" + digits.substr(4, 2));
        } else if (kind == 32) {
            // Takes up just this one character. No block is skipped, so the next character may
            // start a packet.
            out.push_back("rejected reason=unit-zero");
        } else if (kind >= 33 && kind <= 47) {
            if (s.size() - i < 16) {
                out.push_back("rejected reason=short-block");
                break;
            }
            const unsigned char* b = &s[i];
            i += 16;
            bool bad = false;
            // 16 is let through although a hex digit ends at 15. b[0] and b[15] are neither
            // checked nor used.
            for (int k = 1; k <= 14; ++k)
                bad = bad || b[k] > 16;
            if (bad) {
                out.push_back("rejected reason=block-char");
                continue;
            }
            long long total = 0;
            long long samples = 0;
            // Pairs run from high to low: codes 0,0, 0,0, 0,1, 2,12 give 0, 0, 1, 44 and so
            // 1*256+44 = 300. With 16 allowed a pair can reach 272 and carry into the one above,
            // and the whole can pass 32 bits, hence long long.
            for (int k = 1; k <= 8; k += 2)
                total = total * 256 + 16 * b[k] + b[k + 1];
            for (int k = 9; k <= 14; k += 2)
                samples = samples * 256 + 16 * b[k] + b[k + 1];
            if (total > 2147483647LL) {
                out.push_back("rejected reason=total-too-large");
                continue;
            }
            out.push_back("reading unit=" + std::to_string(kind - 32) + " total=" + std::to_string(total) +
                          " samples=" + std::to_string(samples));
        }
    }
    return out;
}

// Checks one yielded packet against the rules on its own, without the stream.
void expectObeysTheRules(const Packet& packet)
{
    // A rejected packet matches neither branch and has nothing to check.
    if (const auto* time = std::get_if<TimePacket>(&packet)) {
        EXPECT_GE(time->unit, 1);
        EXPECT_LE(time->unit, 15);
        static const std::regex caption(R"((\d+)  (\d\d)\.(\d\d):(\d\d))");
        std::smatch m;
        // Has to be a named string: the match results point into it and are read after the match.
        const std::string text = time->caption.toStdString();
        // A failed match leaves no groups to convert, so this returns before stoi is called on
        // them.
        ASSERT_TRUE(std::regex_match(text, m, caption)) << text;
        EXPECT_EQ(std::stoi(m[1]), time->unit) << text;
        EXPECT_LE(std::stoi(m[2]), 23) << text;
    } else if (const auto* reading = std::get_if<ReadingPacket>(&packet)) {
        EXPECT_GE(reading->unit, 1);
        EXPECT_LE(reading->unit, 15);
        EXPECT_GE(reading->total, 0);
        EXPECT_GE(reading->samples, 0);
        EXPECT_LE(reading->samples, 272 * 65536 + 272 * 256 + 272); // every nibble at 16
    }
}

// Draws from the caller's generator by reference, so successive calls give different streams and
// the same seed repeats them.
QByteArray randomStream(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QByteArray s;
    const int pieces = pick(1, 40);
    for (int n = 0; n < pieces; ++n) {
        QByteArray piece;
        switch (pick(0, 4)) {
        case 0:
            piece = encodeTimePacket(pick(1, 15), pick(0, 23), pick(0, 59), pick(0, 59));
            break;
        case 1:
        case 2:
            // The total stops at 2147483647, the largest one accepted, so an undamaged reading is
            // not refused for its size.
            piece = encodeReadingPacket(pick(1, 15), quint32(pick(0, 2147483647)), quint32(pick(0, 0xFFFFFF)),
                                        char(pick(0, 255)), char(pick(0, 255)));
            break;
        case 3:
            for (int k = pick(1, 20); k > 0; --k)
                piece.append(char(pick(0, 255)));
            break;
        default: // noise that starts no packet
            for (int k = pick(1, 5); k > 0; --k)
                piece.append(char(pick(0, 1) ? pick(0, 15) : pick(48, 255)));
            break;
        }
        // Damage some packets: a changed, lost or extra character.
        if (pick(0, 3) == 0 && !piece.isEmpty()) {
            const int at = pick(0, int(piece.size()) - 1);
            switch (pick(0, 2)) {
            case 0:
                piece[at] = char(pick(0, 255));
                break;
            case 1:
                // A lost character makes the block take the first one of the next piece, so a
                // single fault can spoil the packet after it too.
                piece.remove(at, 1);
                break;
            default:
                piece.insert(at, char(pick(0, 255)));
                break;
            }
        }
        s += piece;
    }
    return s;
}

} // namespace

TEST(PacketDecoderRandom, AnyStreamAnySplitGivesTheSamePacketsAndTheyObeyTheRules)
{
    // A fixed seed, so a failing round comes back on the next run of the same build.
    std::mt19937 rng(20071218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int accepted = 0;
    int rejected = 0;
    for (int round = 0; round < 400; ++round) {
        const QByteArray stream = randomStream(rng);

        PacketDecoder whole;
        std::vector<Packet> packets;
        whole.feed(stream, packets);
        // Has to follow the last feed: it reports a block still open at the end, which the
        // reference reading lists as short-block.
        whole.abandonBlock(packets);
        Lines lines;
        for (const Packet& p : packets) {
            expectObeysTheRules(p);
            lines.push_back(packetText(p).toStdString());
            (std::holds_alternative<RejectedPacket>(p) ? rejected : accepted) += 1;
        }
        ASSERT_EQ(lines, referenceReading(codesOf(stream))) << "round " << round;

        // Random pieces, single characters, and reads of what the decoder asks for.
        for (int way = 0; way < 3; ++way) {
            PacketDecoder split;
            std::vector<Packet> out;
            for (qsizetype at = 0; at < stream.size();) {
                // Way 0 can draw 0, so empty reads are tried too. Way 2 relies on wanted() being
                // above zero, or the loop would not move on.
                const int size = way == 0 ? pick(0, 40) : way == 1 ? 1 : split.wanted();
                const QByteArray piece = stream.mid(at, size);
                split.feed(piece, out);
                // Advances by what mid() really returned, which is less than size at the end of
                // the stream.
                at += piece.size();
            }
            split.abandonBlock(out);
            Lines splitLines;
            for (const Packet& p : out)
                splitLines.push_back(packetText(p).toStdString());
            ASSERT_EQ(splitLines, lines) << "round " << round << " way " << way;
        }
    }
    // The streams must exercise acceptance as well as every kind of refusal.
    EXPECT_GT(accepted, 1000);
    // Without these floors the comparisons could pass on streams that hold almost no packets.
    EXPECT_GT(rejected, 300);
}
