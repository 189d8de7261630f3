/*
 * Tests the simulated device on two levels. MonitorSimulation makes the bytes for a stretch of
 * simulated time, and its output is decoded to check counts, averages, restarts and repeatability.
 * SimulatedMonitor puts such a device behind a serial link: the test moves a manual clock, calls
 * tick() and then reads, so no real time passes. The clock has to move before the tick, because
 * the bytes that may arrive depend on the time gone by.
 */
#include "device/MonitorSimulation.h"
#include "device/PacketDecoder.h"
#include "device/SimulatedMonitor.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

using namespace corvane;

namespace {

const QDateTime kSixInTheMorning(QDate(2007, 12, 18), QTime(6, 0, 0));

// Each call uses a new decoder and does not abandon an open block, so a packet cut off at the end
// of the bytes would be dropped without a rejection.
std::vector<Packet> decodeAll(const QByteArray& bytes)
{
    PacketDecoder decoder;
    std::vector<Packet> out;
    decoder.feed(bytes, out);
    return out;
}

// What has been seen of one unit: its last counts, and the range of averages between neighbouring
// readings. The range starts turned inside out, so the first average sets both ends.
struct UnitTrack {
    std::int64_t total = -1;
    std::int64_t samples = -1;
    int readings = 0;
    std::int64_t lowestAverage = std::numeric_limits<std::int64_t>::max();
    std::int64_t highestAverage = std::numeric_limits<std::int64_t>::min();
};

} // namespace

TEST(MonitorSimulation, ADayOfReadingsHasRisingCountsAndPlausibleIntervalAverages)
{
    MonitorSimulation device({}, kSixInTheMorning);
    std::map<int, UnitTrack> units;
    int timePackets = 0;
    int restartsSeen = 0;
    // 06:00 to 22:00 in five-minute pieces: breakfast, washing, evening lights and television.
    for (int piece = 0; piece < 16 * 12; ++piece) {
        for (const Packet& p : decodeAll(device.advance(5 * 60 * 1000))) {
            ASSERT_FALSE(std::holds_alternative<RejectedPacket>(p)) << "the device only sends valid packets";
            if (const auto* time = std::get_if<TimePacket>(&p)) {
                ++timePackets;
                EXPECT_GE(time->unit, 1);
                EXPECT_LE(time->unit, MonitorSimulation::kUnitCount);
                continue;
            }
            const auto& r = std::get<ReadingPacket>(p);
            UnitTrack& u = units[r.unit];
            // The increment happens whichever way the test goes. A unit's first reading therefore
            // leaves readings at 1 and enters neither branch, having nothing to be compared with.
            if (u.readings++ > 0 && r.samples < u.samples) {
                ++restartsSeen; // the device restarted its counts: no interval to average
            } else if (u.readings > 1) {
                // A strict rise also keeps the division below from dividing by zero.
                ASSERT_GT(r.samples, u.samples) << "unit " << r.unit;
                ASSERT_GT(r.total, u.total) << "unit " << r.unit;
                const std::int64_t average = (r.total - u.total) / (r.samples - u.samples);
                u.lowestAverage = std::min(u.lowestAverage, average);
                u.highestAverage = std::max(u.highestAverage, average);
            }
            u.total = r.total;
            u.samples = r.samples;
        }
    }
    ASSERT_EQ(units.size(), std::size_t(MonitorSimulation::kUnitCount));
    // A restart sets back the counts of all units at once, so each must show up as one drop per
    // unit.
    EXPECT_EQ(restartsSeen, device.restarts() * MonitorSimulation::kUnitCount);
    EXPECT_GT(timePackets, 16 * 60);
    for (const auto& [unit, u] : units) {
        // 9600 readings in 57600 seconds: on average, one at least every six seconds.
        EXPECT_GT(u.readings, 16 * 60 * 10) << "unit " << unit; // one every few seconds
        EXPECT_GE(u.lowestAverage, 0) << "unit " << unit;
        EXPECT_LE(u.highestAverage, 1023) << "unit " << unit;
        // Around the zero of 410 counts when idle, never far below it.
        EXPECT_GE(u.lowestAverage, MonitorSimulation::kZeroCounts - 5) << "unit " << unit;
    }
    // The kettle (unit 2) boils near full scale and is off most of the time; the fridge cycles.
    EXPECT_GT(units[2].highestAverage, 950);
    EXPECT_LT(units[2].lowestAverage, 420);
    EXPECT_GT(units[1].highestAverage, 430);
    EXPECT_LT(units[1].lowestAverage, 420);
}

TEST(MonitorSimulation, SameSeedGivesTheSameBytesHoweverTimeIsCut)
{
    const qint64 span = 10 * 60 * 1000;
    MonitorSimulation whole({}, kSixInTheMorning);
    const QByteArray expected = whole.advance(span);

    MonitorSimulation pieces({}, kSixInTheMorning);
    // A fixed seed, so the cuts are irregular but the same on each run.
    std::mt19937 rng(7);
    QByteArray got;
    for (qint64 done = 0; done < span;) {
        // The last step is shortened to what is left, so both devices cover exactly the same span.
        const qint64 step = std::min<qint64>(span - done, std::uniform_int_distribution<int>(1, 4000)(rng));
        got += pieces.advance(step);
        done += step;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pieces.now(), kSixInTheMorning.addMSecs(span));

    MonitorSimulation::Options other;
    other.seed = 2;
    EXPECT_NE(MonitorSimulation(other, kSixInTheMorning).advance(span), expected);
}

TEST(MonitorSimulation, CountsRestartBeforeTheyOutgrowAPacket)
{
    MonitorSimulation::Options fast;
    // Even at the idle level of 410 counts a total grows by 82 million a second and reaches 2^31
    // after about 26 seconds, well before the samples reach 2^24 at about 84 seconds.
    fast.samplesPerSecond = 200000; // a total passes 2^31 within half a minute
    MonitorSimulation device(fast, kSixInTheMorning);
    std::map<int, std::int32_t> lastSamples;
    int drops = 0;
    for (int minute = 0; minute < 3; ++minute) {
        for (const Packet& p : decodeAll(device.advance(60 * 1000))) {
            ASSERT_FALSE(std::holds_alternative<RejectedPacket>(p));
            if (const auto* r = std::get_if<ReadingPacket>(&p)) {
                EXPECT_GE(r->total, 0);
                // The lookup comes first because indexing alone would add a zero entry for a unit
                // not seen before.
                if (lastSamples.count(r->unit) && r->samples < lastSamples[r->unit])
                    ++drops;
                lastSamples[r->unit] = r->samples;
            }
        }
    }
    EXPECT_GE(device.restarts(), 3);
    // One restart's worth of drops is allowed to be missing, as the run may end before the units
    // have reported their lower counts.
    EXPECT_GE(drops, device.restarts() * MonitorSimulation::kUnitCount - MonitorSimulation::kUnitCount);
}

TEST(SimulatedMonitor, LineCarriesNoMoreThanATenthOfTheBaudRateInBytesPerSecond)
{
    MonitorSimulation::Options busy;
    // Six readings of 17 bytes every 100 ms make 1020 bytes a second; 2400 baud carries 240 and
    // 115200 carries 11520.
    busy.reportEveryMs = 100; // 102 bytes every 100 ms: more than 2400 baud carries
    for (qint32 baud : {2400, 115200}) {
        ManualClock clock(kSixInTheMorning);
        SimulatedMonitor line(clock, busy);
        line.setBaudRate(baud);
        line.setOpen(true);
        line.setReadLength(16);
        qint64 arrived = 0;
        for (int tick = 1; tick <= 200; ++tick) { // ten seconds
            clock.advanceMs(SimulatedMonitor::kTickMs);
            line.tick();
            // A read gives at most 16 bytes, so it is repeated until the line has nothing more for
            // this tick.
            for (QByteArray piece = line.read(); !piece.isEmpty(); piece = line.read())
                arrived += piece.size();
            // The limit is on the sum since opening: at 2400 baud, 12 bytes for each 50 ms tick. A
            // tenth, because a character takes ten bits with its start and stop bits.
            ASSERT_LE(arrived, qint64(baud / 10) * tick * SimulatedMonitor::kTickMs / 1000) << "baud " << baud;
        }
        const qint64 sent = 100 * 6 * 17;
        if (baud == 2400)
            EXPECT_GE(arrived, 2400 - 17); // the line stays busy
        else
            EXPECT_GE(arrived, sent - 6 * 17); // all but what the last step sent
    }
}

TEST(SimulatedMonitor, ReadsDecodeAndAClosedPortLosesWhatWasSent)
{
    ManualClock clock(kSixInTheMorning);
    SimulatedMonitor line(clock);
    line.setBaudRate(1200); // not in the table
    EXPECT_EQ(line.baudRate(), 2400);
    int announced = 0;
    QObject::connect(&line, &SerialLink::readyRead, [&] { ++announced; });

    // Runs the line for some seconds with a new decoder and returns the last reading of each unit.
    auto run = [&](int seconds) {
        PacketDecoder decoder;
        std::vector<Packet> packets;
        for (int tick = 0; tick < seconds * 1000 / SimulatedMonitor::kTickMs; ++tick) {
            clock.advanceMs(SimulatedMonitor::kTickMs);
            line.tick();
            for (;;) {
                // Asking for just what the decoder wants, 1 character or the rest of a block,
                // keeps a read from running into the next packet.
                line.setReadLength(decoder.wanted());
                const QByteArray piece = line.read();
                if (piece.isEmpty())
                    break;
                decoder.feed(piece, packets);
            }
        }
        std::map<int, ReadingPacket> last;
        for (const Packet& p : packets) {
            EXPECT_FALSE(std::holds_alternative<RejectedPacket>(p));
            if (const auto* r = std::get_if<ReadingPacket>(&p))
                last.insert_or_assign(r->unit, *r);
        }
        return last;
    };

    clock.advanceMs(10000); // closed: nothing arrives
    line.tick();
    EXPECT_EQ(line.read(), QByteArray());
    line.setOpen(true);
    const auto first = run(30);
    EXPECT_GT(announced, 0);
    ASSERT_EQ(first.size(), std::size_t(MonitorSimulation::kUnitCount));

    line.setOpen(false);
    // No tick is made here, so the reopened line has to account for the closed minute from the
    // clock alone.
    clock.advanceMs(60000);
    line.setOpen(true);
    const auto second = run(6);
    ASSERT_EQ(second.size(), std::size_t(MonitorSimulation::kUnitCount));
    for (const auto& [unit, r] : second) {
        // The device counted on while the port was closed: over a minute of samples in between.
        EXPECT_GT(r.samples - first.at(unit).samples, 60 * 100) << "unit " << unit;
    }
}
