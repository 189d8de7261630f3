#include "report/DaysInOrder.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace corvane {

namespace {
int atLeastOne(int threads) { return std::max(1, threads); }
} // namespace

DaysInOrder::DaysInOrder(std::vector<DayToRead> days, const ReportSettings& settings, const Tariff* tariff,
                         const std::array<bool, 16>& units, int threads)
    : m_settings(settings), m_tariff(tariff), m_units(units),
      // Every worker reading, and at most two days a worker in hand, the one being taken included.
      m_pool([this] { return std::make_unique<DayReader>(m_settings, m_tariff, m_units); }, nullptr,
             atLeastOne(threads), {atLeastOne(threads), std::size_t(atLeastOne(threads)) * 2, 1})
{
    for (DayToRead& day : days)
        m_pool.enqueue(std::move(day));
}

int DaysInOrder::threadsFor(std::size_t days)
{
    // A few threads are enough to keep up with the disk; more would only crowd a
    // machine that is doing other things.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<std::size_t>({days, cores, 6}));
}

DayReading DaysInOrder::next()
{
    DayReading reading;
    m_pool.waitPiece(reading);
    m_pool.popHead();
    return reading;
}

} // namespace corvane
