// The packet decoder takes any bytes: it never crashes, every packet it yields obeys the
// protocol's rules, and every way of splitting the same bytes into reads yields the same packets.
// Decoded into plain fields, so an execution allocates nothing once the vectors have grown.
#include "device/PacketDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace corvane;

// The packets of the next characters as plain fields, and the block cut off at the end.
static void feedFields(PacketDecoder& decoder, const char* data, std::size_t size, std::vector<DecodedPacket>& out)
{
    decoder.feedEach(data, size, [&out](const DecodedPacket& p) { out.push_back(p); });
}

static void endFields(PacketDecoder& decoder, std::vector<DecodedPacket>& out)
{
    if (decoder.dropBlock())
        out.push_back(rejectedPacket(RejectReason::ShortBlock));
}

static bool samePacket(const DecodedPacket& a, const DecodedPacket& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case DecodedPacket::Kind::Time:
        return a.unit == b.unit && std::memcmp(a.time, b.time, sizeof a.time) == 0;
    case DecodedPacket::Kind::Reading:
        return a.unit == b.unit && a.total == b.total && a.samples == b.samples;
    case DecodedPacket::Kind::Rejected:
        return a.reason == b.reason;
    }
    return false;
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static void checkRules(const std::vector<DecodedPacket>& packets)
{
    for (const DecodedPacket& p : packets) {
        if (p.kind == DecodedPacket::Kind::Time) {
            const char* t = p.time;
            const bool form = isDigit(t[0]) && isDigit(t[1]) && t[2] == '.' && isDigit(t[3]) && isDigit(t[4])
                && t[5] == ':' && isDigit(t[6]) && isDigit(t[7]);
            if (p.unit < 1 || p.unit > 15 || !form || (t[0] - '0') * 10 + (t[1] - '0') > 23)
                std::abort();
        } else if (p.kind == DecodedPacket::Kind::Reading) {
            if (p.unit < 1 || p.unit > 15 || p.total < 0 || p.samples < 0 || p.samples > 0xFFFFFF + 0x111111)
                std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the read sizes of the split run.
    const unsigned splitSeed = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    static std::vector<DecodedPacket> whole;
    static std::vector<DecodedPacket> split;
    whole.clear();
    split.clear();

    PacketDecoder one;
    feedFields(one, bytes, length, whole);
    endFields(one, whole);
    checkRules(whole);

    PacketDecoder pieces;
    std::size_t at = 0;
    unsigned step = splitSeed;
    while (at < length) {
        step = step * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(length - at, 1 + (step >> 16) % 23);
        feedFields(pieces, bytes + at, piece, split);
        at += piece;
    }
    endFields(pieces, split);
    if (whole.size() != split.size())
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (!samePacket(whole[i], split[i]))
            std::abort();

    // The texts made from the fields, for the first time packet only: one caption per input
    // keeps the text path covered without making it the cost of every packet.
    for (const DecodedPacket& p : whole) {
        if (p.kind == DecodedPacket::Kind::Time) {
            const TimePacket t = std::get<TimePacket>(toPacket(p));
            if (t.unit != p.unit || !t.caption.startsWith(QString::number(p.unit) + QStringLiteral("  ")))
                std::abort();
            break;
        }
    }
    return 0;
}
