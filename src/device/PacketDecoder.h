#pragma once
// The device's packet protocol as pure code: bytes in, packets out, in pieces of any size.
#include <QByteArray>
#include <QString>
#include <cstdint>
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
    // The same into plain fields: nothing is allocated but what out itself needs.
    void feed(const char* data, std::size_t size, std::vector<DecodedPacket>& out);
    // The rest of the block in hand is not coming: drop it (ShortBlock). Nothing when no block is in hand.
    bool abandonBlock(std::vector<Packet>& out);
    bool abandonBlock(std::vector<DecodedPacket>& out);
    void reset();

private:
    template <class Out>
    void feedInto(const char* data, std::size_t size, Out&& out);

    enum class State { Kind, TimeBlock, ReadingBlock } m_state = State::Kind;
    int m_readingUnit = 0;
    unsigned char m_block[16] = {};
    int m_have = 0;
};

} // namespace corvane
