// Packet decoder throughput on a large stream of reading and time packets mixed with noise,
// against the packet rate of the fastest line and against a plain pass over the same bytes.
#include "device/PacketDecoder.h"
#include "device/PacketEncoder.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QByteArray buildStream(long packets, std::mt19937& rng)
{
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    // A pool of distinct packets keeps building the stream cheap.
    std::vector<QByteArray> pool;
    for (int i = 0; i < 4000; ++i) {
        if (i % 10 == 0)
            pool.push_back(encodeTimePacket(1 + i % 15, i % 24, i % 60, (i * 7) % 60));
        else
            pool.push_back(encodeReadingPacket(1 + i % 15, quint32(rng()) >> 1, quint32(rng()) & 0xFFFFFF));
        if (i % 50 == 1)
            pool.back()[5] = char(any(rng)); // a damaged one now and then
    }
    QByteArray stream;
    stream.reserve(qsizetype(packets) * 18);
    std::uniform_int_distribution<int> pick(0, int(pool.size()) - 1);
    for (long n = 0; n < packets; ++n) {
        stream += pool[std::size_t(pick(rng))];
        if (percent(rng) < 10) // noise that starts no packet
            stream += char(48 + any(rng) % 200);
    }
    return stream;
}

} // namespace

int main()
{
    constexpr long kPackets = 10'000'000;
    constexpr double kLinePacketsPerSecond = 680; // 115200 baud / 10 / 17-character packets, rounded
    std::mt19937 rng(1);
    const QByteArray stream = buildStream(kPackets, rng);
    const char* data = stream.constData();
    const std::size_t size = std::size_t(stream.size());

    // Plain pass: a byte sum over the same bytes.
    auto start = Clock::now();
    unsigned long long sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned char>(data[i]);
    const double sumSeconds = secondsSince(start);

    // Large reads, as a tool reading a file makes them.
    PacketDecoder decoder;
    std::vector<Packet> out;
    out.reserve(1024);
    long decoded = 0;
    start = Clock::now();
    for (std::size_t at = 0; at < size; at += 4096) {
        decoder.feed(data + at, std::min<std::size_t>(4096, size - at), out);
        decoded += long(out.size());
        out.clear();
    }
    const double chunkSeconds = secondsSince(start);

    // Reads of what the decoder asks for, as the acquisition makes them.
    decoder.reset();
    long decodedByWanted = 0;
    start = Clock::now();
    for (std::size_t at = 0; at < size;) {
        const std::size_t take = std::min<std::size_t>(std::size_t(decoder.wanted()), size - at);
        decoder.feed(data + at, take, out);
        at += take;
        decodedByWanted += long(out.size());
        out.clear();
    }
    const double wantedSeconds = secondsSince(start);

    std::printf("stream: %ld packets (%ld decoded, rejected ones included) in %zu bytes, byte sum %llu\n", kPackets,
                decoded, size, sum);
    std::printf("plain byte-sum pass: %.3f s\n", sumSeconds);
    const struct {
        const char* name;
        double seconds;
        long packets;
    } runs[] = {{"4096-byte reads", chunkSeconds, decoded}, {"reads of wanted()", wantedSeconds, decodedByWanted}};
    for (const auto& run : runs) {
        const double rate = run.packets / run.seconds;
        std::printf("decoder, %s: %.3f s, %.3g packets/s = %.0f x the %.0f packets/s of a 115200-baud line, "
                    "%.1f x the time of the byte-sum pass\n",
                    run.name, run.seconds, rate, rate / kLinePacketsPerSecond, kLinePacketsPerSecond,
                    run.seconds / sumSeconds);
    }
    return decoded == decodedByWanted ? 0 : 1;
}
