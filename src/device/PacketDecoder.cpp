#include "device/PacketDecoder.h"

#include "core/NumberText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace corvane {

namespace {

constexpr int kTimeBlockLength = 8;
constexpr int kReadingBlockLength = 16;

// The decimal writing of every character code, made once with the program's number rule.
struct CodeDigits {
    char text[256][3];
    unsigned char length[256];
    CodeDigits()
    {
        for (int code = 0; code < 256; ++code) {
            const QByteArray digits = numberText(code).toLatin1();
            length[code] = static_cast<unsigned char>(digits.size());
            std::memcpy(text[code], digits.constData(), std::size_t(digits.size()));
        }
    }
};

const CodeDigits& codeDigits()
{
    static const CodeDigits table;
    return table;
}

int pair(const unsigned char* block, int first) { return 16 * block[first] + block[first + 1]; }

} // namespace

DecodedPacket rejectedPacket(RejectReason reason)
{
    DecodedPacket p;
    p.kind = DecodedPacket::Kind::Rejected;
    p.reason = reason;
    return p;
}

// block[0..7] are positions 1..8 of a time packet block.
DecodedPacket decodeTimeBlock(const unsigned char* block)
{
    const int unit = block[0] - 16;
    // A unit above 15 names no legend label; dropping it beats failing on it.
    if (unit < 1 || unit > 15)
        return rejectedPacket(RejectReason::TimeUnitOutOfRange);

    const int packetSum = block[0] + pair(block, 1) + pair(block, 3) + pair(block, 5);

    // Each code of positions 2..8 written in decimal, run together: digits 0..9 give one
    // character each, larger codes more, which shifts everything after them.
    const CodeDigits& digits = codeDigits();
    std::array<char, 7 * 3> digitText{};
    std::size_t digitLength = 0;
    for (int position = 1; position < kTimeBlockLength; ++position) {
        const unsigned char code = block[position];
        std::memcpy(digitText.data() + digitLength, digits.text[code], digits.length[code]);
        digitLength += digits.length[code];
    }
    // Seven codes always give at least seven digits, so the first six and the seventh exist.
    const double statedCheck = leadingNumber(digitText.data() + 6, digitLength - 6);
    if (255 - statedCheck != packetSum)
        return rejectedPacket(RejectReason::TimeCheck);

    // The time is the first six digits as hh.mm:ss; its hour is the leading number of
    // "hh.mm", cut.
    DecodedPacket p;
    const char time[8] = {digitText[0], digitText[1], '.', digitText[2], digitText[3], ':', digitText[4], digitText[5]};
    if (cut(leadingNumber(time, 5)) > 23)
        return rejectedPacket(RejectReason::TimeHour);

    p.kind = DecodedPacket::Kind::Time;
    p.unit = unit;
    std::memcpy(p.time, time, sizeof time);
    return p;
}

// block[0..15] are positions 1..16 of a reading packet block; 1 and 16 are not examined.
DecodedPacket decodeReadingBlock(int unit, const unsigned char* block)
{
    for (int position = 1; position < kReadingBlockLength - 1; ++position) {
        if (block[position] > 16)
            return rejectedPacket(RejectReason::ReadingBlockChar);
    }
    // An accepted code of 16 counts as 16 in its pair, so the sum can pass 32 bits.
    const std::int64_t total = std::int64_t(pair(block, 1)) * 16777216 + std::int64_t(pair(block, 3)) * 65536 +
                               std::int64_t(pair(block, 5)) * 256 + pair(block, 7);
    // A Total the signed 32-bit figure cannot hold is dropped rather than failing acquisition.
    if (total > std::numeric_limits<std::int32_t>::max())
        return rejectedPacket(RejectReason::TotalTooLarge);
    DecodedPacket p;
    p.kind = DecodedPacket::Kind::Reading;
    p.unit = unit;
    p.total = std::int32_t(total);
    p.samples = pair(block, 9) * 65536 + pair(block, 11) * 256 + pair(block, 13);
    return p;
}


QString timeCaption(const DecodedPacket& packet)
{
    return numberText(packet.unit) + QStringLiteral("  ") + QString::fromLatin1(packet.time, sizeof packet.time);
}

Packet toPacket(const DecodedPacket& packet)
{
    switch (packet.kind) {
    case DecodedPacket::Kind::Time:
        return TimePacket{packet.unit, timeCaption(packet)};
    case DecodedPacket::Kind::Reading:
        return ReadingPacket{packet.unit, packet.total, packet.samples};
    case DecodedPacket::Kind::Rejected:
        break;
    }
    return RejectedPacket{packet.reason};
}

const char* rejectReasonName(RejectReason reason)
{
    switch (reason) {
    case RejectReason::ReadingUnitZero:
        return "unit-zero";
    case RejectReason::ReadingBlockChar:
        return "block-char";
    case RejectReason::TotalTooLarge:
        return "total-too-large";
    case RejectReason::TimeUnitOutOfRange:
        return "unit-range";
    case RejectReason::TimeCheck:
        return "check";
    case RejectReason::TimeHour:
        return "hour";
    case RejectReason::ShortBlock:
        return "short-block";
    }
    return "unknown";
}

int PacketDecoder::wanted() const
{
    switch (m_state) {
    case State::TimeBlock:
        return kTimeBlockLength - m_have;
    case State::ReadingBlock:
        return kReadingBlockLength - m_have;
    case State::Kind:
        break;
    }
    return 1;
}

bool PacketDecoder::inBlock() const { return m_state != State::Kind; }

void PacketDecoder::feed(const char* data, std::size_t size, std::vector<Packet>& out)
{
    feedEach(data, size, [&out](const DecodedPacket& p) { out.push_back(toPacket(p)); });
}

bool PacketDecoder::abandonBlock(std::vector<Packet>& out)
{
    // A block whose rest never comes is dropped like any other rejected packet.
    if (!dropBlock())
        return false;
    out.push_back(RejectedPacket{RejectReason::ShortBlock});
    return true;
}

bool PacketDecoder::dropBlock()
{
    if (m_state == State::Kind)
        return false;
    reset();
    return true;
}

void PacketDecoder::reset()
{
    m_state = State::Kind;
    m_readingUnit = 0;
    m_have = 0;
}

} // namespace corvane
