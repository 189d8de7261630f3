#pragma once
// Keeps the energy a follower shows from ever falling. The energy counted from the logs can
// fall: the calibration lowered and every log read again, a log replaced by a shorter one,
// or the program started again under a lower calibration, when the figures it published
// before are known only from the broker. A meter that falls is counted by Home Assistant as
// a new meter, whose whole reading is added again. So what is shown is the counted energy
// plus an offset that only grows: whenever the counted energy would show less than the
// highest figure shown (or held, below), the offset takes up the difference, and the count
// goes on from there.
#include <array>

namespace corvane {

class EnergyFloor {
public:
    // The energy to show for `unit` when the logs count `counted`.
    double show(int unit, double counted)
    {
        const auto u = std::size_t(unit);
        double shown = counted + m_offset[u];
        if (shown < m_highest[u]) {
            m_offset[u] = m_highest[u] - counted;
            shown = m_highest[u];
        }
        m_highest[u] = shown;
        return shown;
    }
    // From now on `unit` shows at least kwh (a figure published before, read back).
    void holdAtLeast(int unit, double kwh)
    {
        const auto u = std::size_t(unit);
        if (unit >= 1 && unit <= 15 && kwh > m_highest[u])
            m_highest[u] = kwh;
    }

private:
    std::array<double, 16> m_offset{};
    std::array<double, 16> m_highest{};
};

} // namespace corvane
