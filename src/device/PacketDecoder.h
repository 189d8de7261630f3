#pragma once
// The device's packet protocol as pure code: bytes in, packets out, in pieces of any size.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

namespace corvane {

struct TimePacket {
    int unit;        // 1..15
    QString caption; // unit, two blanks, hh.mm:ss — "3  12.34:56"
};

struct ReadingPacket {
    int unit; // 1..15
    std::int32_t total;
    std::int32_t samples;
};

enum class RejectReason {
    ReadingUnitZero,    // kind code 32: dropped before its block is read
    ReadingBlockChar,   // a block character above 16 in positions 2..15
    TotalTooLarge,      // a Total above 2 147 483 647
    TimeUnitOutOfRange, // time block position 1 gives a unit below 1 or above 15
    TimeCheck,          // the check character does not match the packet sum
    TimeHour,           // hour above 23
    ShortBlock,         // the rest of a block never came
};
const char* rejectReasonName(RejectReason reason); // "check", "hour", ... for people

struct RejectedPacket {
    RejectReason reason;
};

using Packet = std::variant<TimePacket, ReadingPacket, RejectedPacket>;

// The same packet as plain fields, with no text made: what a caller that reads many
// packets and shows few of them (a reader, a fuzzer, a dump of counts) decodes into.
struct DecodedPacket {
    enum class Kind : std::uint8_t { Time, Reading, Rejected };
    Kind kind = Kind::Rejected;
    RejectReason reason = RejectReason::ShortBlock; // Rejected
    int unit = 0;                                   // Time and Reading: 1..15
    std::int32_t total = 0;                         // Reading
    std::int32_t samples = 0;                       // Reading
    char time[8] = {};                              // Time: the caption's "hh.mm:ss"
};

// The time caption of a time packet: unit, two blanks, hh.mm:ss.
QString timeCaption(const DecodedPacket& packet);
Packet toPacket(const DecodedPacket& packet);

// What one whole block decodes to. block[0..7] are positions 1..8 of a time packet block;
// block[0..15] positions 1..16 of a reading packet block of unit (1 and 16 not examined).
DecodedPacket decodeTimeBlock(const unsigned char* block);
DecodedPacket decodeReadingBlock(int unit, const unsigned char* block);
DecodedPacket rejectedPacket(RejectReason reason);

class PacketDecoder {
public:
    // How many characters the next read should ask for: 1 between packets,
    // else what is still missing of the block in hand.
    int wanted() const;
    bool inBlock() const;
    // Takes the next characters of the line; every packet they complete is appended to out.
    // Characters that start no packet are consumed silently.
    void feed(const char* data, std::size_t size, std::vector<Packet>& out);
    void feed(const QByteArray& bytes, std::vector<Packet>& out) { feed(bytes.constData(), std::size_t(bytes.size()), out); }
    // The same, each packet handed to sink(const DecodedPacket&) as plain fields, with no
    // text made: for a caller that reads many packets and shows few of them.
    template <class Sink>
    void feedEach(const char* data, std::size_t size, Sink&& sink);
    // The rest of the block in hand is not coming: drop it (ShortBlock). Nothing when no block is in hand.
    bool abandonBlock(std::vector<Packet>& out);
    // The same without the packet: true when a block was in hand.
    bool dropBlock();
    void reset();

private:

    enum class State { Kind, TimeBlock, ReadingBlock } m_state = State::Kind;
    int m_readingUnit = 0;
    unsigned char m_block[16] = {};
    int m_have = 0;
};

template <class Sink>
void PacketDecoder::feedEach(const char* data, std::size_t size, Sink&& sink)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        if (m_state == State::Kind) {
            const unsigned char code = bytes[i++];
            if (code >= 16 && code <= 31) {
                m_state = State::TimeBlock;
                m_have = 0;
            } else if (code == 32) {
                // Unit 0: its block is not read; its characters will be met as kind characters.
                sink(rejectedPacket(RejectReason::ReadingUnitZero));
            } else if (code >= 33 && code <= 47) {
                m_state = State::ReadingBlock;
                m_readingUnit = code - 32;
                m_have = 0;
            }
            continue;
        }
        const int missing = wanted();
        const int take = int(std::min<std::size_t>(std::size_t(missing), size - i));
        std::memcpy(m_block + m_have, bytes + i, std::size_t(take));
        m_have += take;
        i += std::size_t(take);
        if (take < missing)
            break;
        sink(m_state == State::TimeBlock ? decodeTimeBlock(m_block) : decodeReadingBlock(m_readingUnit, m_block));
        m_state = State::Kind;
        m_have = 0;
    }
}

} // namespace corvane
