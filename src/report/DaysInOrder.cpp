#include "report/DaysInOrder.h"

#include <algorithm>

namespace corvane {

DaysInOrder::DaysInOrder(std::vector<DayToRead> days, const ReportSettings& settings, const Tariff* tariff,
                         const std::array<bool, 16>& units, int threads)
    : m_days(std::move(days)), m_settings(settings), m_tariff(tariff), m_units(units),
      m_ahead(std::size_t(std::max(1, threads)) * 2), m_readings(m_ahead)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this] { work(); });
}

DaysInOrder::~DaysInOrder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int DaysInOrder::threadsFor(std::size_t days)
{
    // A few threads are enough to keep up with the disk; more would only crowd a
    // machine that is doing other things.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<std::size_t>({days, cores, 6}));
}

void DaysInOrder::work()
{
    DayEnergy reader(m_settings, m_tariff, m_units);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] {
            return m_stopping || (m_nextToRead < m_days.size() && m_nextToRead < m_nextToTake + m_ahead);
        });
        if (m_stopping)
            return;
        const std::size_t index = m_nextToRead++;
        lock.unlock();
        DayReading reading = reader.read(m_days[index].path, m_days[index].date);
        lock.lock();
        m_readings[index % m_ahead] = std::move(reading);
        m_changed.notify_all();
        if (m_nextToRead >= m_days.size())
            return;
    }
}

DayReading DaysInOrder::next()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::size_t index = m_nextToTake;
    std::optional<DayReading>& slot = m_readings[index % m_ahead];
    m_changed.wait(lock, [&] { return slot.has_value(); });
    DayReading reading = std::move(*slot);
    slot.reset();
    ++m_nextToTake;
    m_changed.notify_all();
    return reading;
}

} // namespace corvane
