/*
 * Runs a simulated meter in fixed 100 ms steps: advance() banks the elapsed time, and step() adds
 * the units' samples to running totals and then appends the packets that fall due. Loads are
 * computed from hashes of seed, day and a key, so asking for one disturbs nothing. The ADC noise
 * comes from one generator drawn in a fixed order, step by step, which is why the size of the
 * calls to advance() does not show in the bytes.
 */
#include "device/MonitorSimulation.h"

#include "device/PacketEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The SplitMix64 mixing step, wrapping modulo 2^64: it scatters inputs that differ by one, such as
// successive days or keys.
quint64 splitMix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Half-open, so adjoining spans never both hold; a span cannot run past midnight.
bool within(double t, double from, double to) { return t >= from && t < to; }

constexpr double kHour = 3600.0;
constexpr double kMinute = 60.0;

} // namespace

MonitorSimulation::MonitorSimulation(const Options& options, const QDateTime& start)
    : m_options(options), m_start(start), m_noise(options.seed)
{
    // The periods are divisors in step(), so they must not be zero, and nothing can be sent more
    // often than once a step.
    m_options.samplesPerSecond = std::max(1, m_options.samplesPerSecond);
    m_options.reportEveryMs = std::max<qint64>(kStepMs, m_options.reportEveryMs);
    m_options.timePacketEveryMs = std::max<qint64>(kStepMs, m_options.timePacketEveryMs);
}

QDateTime MonitorSimulation::now() const { return m_start.addMSecs(m_elapsedMs); }

double MonitorSimulation::hashUnit(quint64 a, quint64 b) const
{
    // The shift keeps a clear of the 32-bit seed. The top 53 bits of the hash fit a double
    // exactly, so the result stays below 1.
    const quint64 h = splitMix(splitMix(m_options.seed ^ (a << 32)) ^ b);
    return double(h >> 11) / double(1ull << 53);
}

double MonitorSimulation::loadWatts(int unit, const QDateTime& when) const
{
    return loadWatts(unit, when.date().toJulianDay(), when.time().msecsSinceStartOfDay() / 1000.0);
}

double MonitorSimulation::loadWatts(int unit, qint64 julianDay, double t) const
{
    const auto day = quint64(julianDay);
    // Schedules shift from day to day by up to +-span seconds.
    auto jitter = [&](quint64 key, double span) { return (hashUnit(day, key) * 2 - 1) * span; };

    switch (unit) {
    case 1: { // fridge: compressor on about a third of a 45-minute cycle, a start surge
        const double period = 45 * kMinute;
        // The offset hashes day 0, not the current day, and 32 cycles fill 24 hours exactly, so
        // the compressor runs on smoothly over midnight.
        const double phase = std::fmod(t + hashUnit(0, 1) * period, period);
        if (phase < 2)
            return 450;
        return phase < 0.35 * period ? 115 : 3;
    }
    case 2: { // kettle: a few boils a day, three minutes each
        const double boils[] = {7 * kHour + 10 * kMinute, 11 * kHour, 15 * kHour + 30 * kMinute, 20 * kHour + 15 * kMinute};
        for (int k = 0; k < 4; ++k) {
            // Each boil has its own key and so its own shift: a hash of 0.25 gives -0.5 * 30, or
            // 15 minutes early.
            const double at = boils[k] + jitter(100 + quint64(k), 30 * kMinute);
            if (within(t, at, at + 3 * kMinute))
                return 2000;
        }
        return 0;
    }
    case 3: { // lights: a little in the morning, most in the evening
        const double dusk = 17 * kHour + 30 * kMinute + jitter(200, 20 * kMinute);
        if (within(t, 6 * kHour + 30 * kMinute, 7 * kHour + 45 * kMinute))
            return 60;
        if (within(t, dusk, 19 * kHour))
            return 120;
        if (within(t, 19 * kHour, 22 * kHour))
            return 250;
        if (within(t, 22 * kHour, 23 * kHour + 15 * kMinute + jitter(201, 15 * kMinute)))
            return 80;
        return 0;
    }
    case 4: { // washing machine: on two days in three, heat, wash with the drum turning, spin
        if (hashUnit(day, 300) > 0.66)
            return 0;
        // Starts between 9:00 and 12:00, so the 90 minutes end well within the same day.
        const double start = 9 * kHour + hashUnit(day, 301) * 3 * kHour;
        const double into = t - start;
        if (into < 0 || into >= 90 * kMinute)
            return 0;
        if (into < 15 * kMinute)
            return 2000;
        if (into < 80 * kMinute)
            return std::fmod(into, 60.0) < 40 ? 250 : 60;
        return 500;
    }
    case 5: // standby of everything else, wandering a little
        return 35 + 5 * std::sin(t / (7 * kMinute));
    case 6: { // television in the evening, a computer on some days
        if (within(t, 19 * kHour + jitter(600, 30 * kMinute), 23 * kHour + 30 * kMinute))
            return 130;
        // The draw depends on the day alone, so the computer is on for the whole span or not at
        // all.
        if (hashUnit(day, 601) < 0.5 && within(t, 9 * kHour, 17 * kHour))
            return 80;
        return 1;
    }
    default:
        return 0;
    }
}

QByteArray MonitorSimulation::advance(qint64 elapsedMs)
{
    QByteArray out;
    if (elapsedMs <= 0)
        return out;
    m_carryMs += elapsedMs;
    // The remainder waits for the next call: 250 ms runs two steps and leaves 50.
    while (m_carryMs >= kStepMs) {
        m_carryMs -= kStepMs;
        step(out);
    }
    return out;
}

void MonitorSimulation::step(QByteArray& out)
{
    // Fractions of a sample carry over: 25 a second is 2.5 a step, taken as 2, 3, 2, 3.
    m_sampleCarry += m_options.samplesPerSecond * (kStepMs / 1000.0);
    const auto count = quint32(m_sampleCarry);
    m_sampleCarry -= count;

    // Restart before anything a packet carries could overflow: the total must stay a
    // positive 32-bit figure and the count fits 24 bits.
    bool restart = false;
    // Tested with the highest reading, 1023, before anything is added. One unit near its limit
    // restarts all six, so their counts keep a common beginning.
    for (int u = 1; u <= kUnitCount; ++u) {
        if (quint64(m_total[std::size_t(u)]) + quint64(count) * 1023 > quint64(std::numeric_limits<qint32>::max()) ||
            m_samples[std::size_t(u)] + count > 0xFFFFFFu)
            restart = true;
    }
    if (restart) {
        m_total.fill(0);
        m_samples.fill(0);
        ++m_restarts;
    }

    // The day runs on the start's local time of day, without clock changes.
    constexpr qint64 msPerDay = 24 * 3600 * 1000;
    // A start at 23:59 with two minutes elapsed gives the next day and second 60.
    const qint64 sinceStartOfDay = m_start.time().msecsSinceStartOfDay() + m_elapsedMs;
    const qint64 day = m_start.date().toJulianDay() + sinceStartOfDay / msPerDay;
    const double second = double(sinceStartOfDay % msPerDay) / 1000.0;
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int u = 1; u <= kUnitCount; ++u) {
        // One noise draw per unit in each step, even when count is 0, keeps the sequence fixed. A
        // 2000 W load gives about 1021 counts, so noise of +3 is clamped to 1023.
        const double counts = kZeroCounts + loadWatts(u, day, second) * kCountsPerWatt + noise(m_noise);
        const auto reading = quint32(std::clamp(std::lround(counts), 0L, 1023L));
        m_total[std::size_t(u)] += reading * count;
        m_samples[std::size_t(u)] += count;
    }

    m_elapsedMs += kStepMs;
    const qint64 inReport = m_elapsedMs % m_options.reportEveryMs;
    // Rounded down to whole steps, since the clock only stops on those: 3000 ms puts units 1 to 6
    // at 0, 500 ... 2500.
    const qint64 stagger = (m_options.reportEveryMs / kUnitCount) / kStepMs * kStepMs;
    for (int u = 1; u <= kUnitCount; ++u) {
        if (inReport == stagger * (u - 1) % m_options.reportEveryMs)
            out += encodeReadingPacket(u, m_total[std::size_t(u)], m_samples[std::size_t(u)]);
    }
    // The clock has already moved on, so the packet carries the time at the end of this step.
    if (m_elapsedMs % m_options.timePacketEveryMs == 0) {
        const QTime time = now().time();
        out += encodeTimePacket(m_nextTimeUnit, time.hour(), time.minute(), time.second());
        m_nextTimeUnit = m_nextTimeUnit % kUnitCount + 1;
    }
}

} // namespace corvane
