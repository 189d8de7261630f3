// The packet decoder takes any bytes: it never crashes, every packet it yields obeys the
// protocol's rules, and every way of splitting the same bytes into reads yields the same packets.
#include "device/PacketDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace corvane;

static bool samePackets(const std::vector<Packet>& a, const std::vector<Packet>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index())
            return false;
        if (const auto* t = std::get_if<TimePacket>(&a[i])) {
            const auto& u = std::get<TimePacket>(b[i]);
            if (t->unit != u.unit || t->caption != u.caption)
                return false;
        } else if (const auto* r = std::get_if<ReadingPacket>(&a[i])) {
            const auto& s = std::get<ReadingPacket>(b[i]);
            if (r->unit != s.unit || r->total != s.total || r->samples != s.samples)
                return false;
        } else if (std::get<RejectedPacket>(a[i]).reason != std::get<RejectedPacket>(b[i]).reason) {
            return false;
        }
    }
    return true;
}

static void checkRules(const std::vector<Packet>& packets)
{
    for (const Packet& p : packets) {
        if (const auto* t = std::get_if<TimePacket>(&p)) {
            if (t->unit < 1 || t->unit > 15 || !t->caption.startsWith(QString::number(t->unit) + QStringLiteral("  ")))
                std::abort();
        } else if (const auto* r = std::get_if<ReadingPacket>(&p)) {
            if (r->unit < 1 || r->unit > 15 || r->total < 0 || r->samples < 0 || r->samples > 0xFFFFFF + 0x111111)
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

    std::vector<Packet> whole;
    PacketDecoder one;
    one.feed(bytes, length, whole);
    one.abandonBlock(whole);
    checkRules(whole);

    std::vector<Packet> split;
    PacketDecoder pieces;
    std::size_t at = 0;
    unsigned step = splitSeed;
    while (at < length) {
        step = step * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(length - at, 1 + (step >> 16) % 23);
        pieces.feed(bytes + at, piece, split);
        at += piece;
    }
    pieces.abandonBlock(split);
    if (!samePackets(whole, split))
        std::abort();
    return 0;
}
