#pragma once
// Reads a list of daily logs on a few worker threads and hands the readings over in list
// order, so a year's report takes a fraction of the time one thread would: the report's use
// of the ordered read-ahead pool (recall/OrderedReadAhead.h; its threads in
// src/recall/THREADS.md). Each worker has a reader of its own; workers run at most a few
// days ahead of the one taking them.
#include "recall/OrderedReadAhead.h"
#include "report/DayEnergy.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

namespace corvane {

struct DayToRead {
    QString path;
    QDate date;
};

class DaysInOrder {
public:
    DaysInOrder(std::vector<DayToRead> days, const ReportSettings& settings, const Tariff* tariff,
                const std::array<bool, 16>& units, int threads);

    // The reading of the next day of the list; waits for it when it is not read yet.
    // Called once per day of the list.
    DayReading next();

    // Threads worth starting on this machine for `days` days.
    static int threadsFor(std::size_t days);

private:
    // One worker's reader, for every day it reads.
    class DayReader {
    public:
        DayReader(const ReportSettings& settings, const Tariff* tariff, const std::array<bool, 16>& units)
            : m_energy(settings, tariff, units)
        {
        }
        template <class Feed>
        void read(Feed& feed)
        {
            feed.handOver(m_energy.read(feed.job().path, feed.job().date));
        }
        void idle() {}

    private:
        DayEnergy m_energy;
    };

    const ReportSettings m_settings;
    const Tariff* const m_tariff;
    const std::array<bool, 16> m_units;
    OrderedReadAhead<DayToRead, DayReading, DayReader> m_pool;
};

} // namespace corvane
