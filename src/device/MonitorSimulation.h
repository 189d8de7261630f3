#pragma once
// A household monitor device in software: six units with everyday loads, cumulative ADC totals
// and sample counts per unit, reading packets every few seconds and a time packet now and then.
// Pure and deterministic: the same seed, start and total elapsed time give the same bytes,
// however the time is cut into steps.
#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>
#include <array>
#include <random>

namespace corvane {

class MonitorSimulation {
public:
    static constexpr int kUnitCount = 6;
    static constexpr int kZeroCounts = 410;      // ADC reading with no current
    static constexpr double kCountsPerWatt = 1100.0 / 3600.0; // 15 A at 240 V spans 1100 counts
    static constexpr qint64 kStepMs = 100;       // the simulated ADC runs in steps of this length

    struct Options {
        quint32 seed = 1;
        int samplesPerSecond = 100;  // per unit
        qint64 reportEveryMs = 3000; // one reading packet per unit in this period, units staggered
        qint64 timePacketEveryMs = 20000; // a time packet for the next unit in turn
    };

    MonitorSimulation(const Options& options, const QDateTime& start);

    // Runs the device on by elapsedMs and returns what it sent meanwhile.
    QByteArray advance(qint64 elapsedMs);

    QDateTime now() const;
    // The load a unit draws at a moment of the simulated day (unit 1..kUnitCount), in watts.
    double loadWatts(int unit, const QDateTime& when) const;
    double loadWatts(int unit, qint64 julianDay, double secondOfDay) const;
    quint32 total(int unit) const { return m_total.at(std::size_t(unit)); }
    quint32 samples(int unit) const { return m_samples.at(std::size_t(unit)); }
    // How often the device restarted its counts to keep them inside what a packet carries.
    int restarts() const { return m_restarts; }

private:
    void step(QByteArray& out);
    double hashUnit(quint64 a, quint64 b) const; // 0..1, fixed by the seed

    Options m_options;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;  // simulated time run so far, whole steps
    qint64 m_carryMs = 0;    // elapsed time not yet making a whole step
    std::mt19937 m_noise;
    std::array<quint32, kUnitCount + 1> m_total{};
    std::array<quint32, kUnitCount + 1> m_samples{};
    double m_sampleCarry = 0;
    int m_nextTimeUnit = 1;
    int m_restarts = 0;
};

} // namespace corvane
