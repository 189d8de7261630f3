#pragma once
// Reads a list of daily logs on a few worker threads and hands the readings over in
// list order, so a year's report takes a fraction of the time one thread would. Each
// worker has a reader of its own; the only shared thing is the list of readings, and
// workers run at most a few days ahead of the one taking them.
#include "report/DayEnergy.h"

#include <condition_variable>
#include <mutex>
#include <thread>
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
    ~DaysInOrder();
    DaysInOrder(const DaysInOrder&) = delete;
    DaysInOrder& operator=(const DaysInOrder&) = delete;

    // The reading of the next day of the list; waits for it when it is not read yet.
    // Called once per day of the list.
    DayReading next();

    // Threads worth starting on this machine for `days` days.
    static int threadsFor(std::size_t days);

private:
    void work();

    const std::vector<DayToRead> m_days;
    const ReportSettings m_settings;
    const Tariff* const m_tariff;
    const std::array<bool, 16> m_units;
    const std::size_t m_ahead; // how many days past the one being taken may be in hand

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Day i's reading waits in slot i % m_ahead: no worker reads that far ahead, so no two
    // readings in hand share a slot.
    std::vector<std::optional<DayReading>> m_readings;
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToTake = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace corvane
