#pragma once
// A followed folder the tests set by hand: the state they give, and the signals a
// follower sends after each change.
#include "follow/FolderSource.h"

namespace corvane::test {

class FakeFolderSource : public FolderSource {
public:
    const FolderState& state() const override { return m_state; }
    FolderState& edit() { return m_state; }

    CircuitState& circuit(int unit)
    {
        for (CircuitState& c : m_state.circuits)
            if (c.unit == unit)
                return c;
        m_state.circuits.push_back(CircuitState{});
        m_state.circuits.back().unit = unit;
        return m_state.circuits.back();
    }

    // A new reading of the unit, taken at `time`.
    void takeReading(int unit, double watts, const QDateTime& time)
    {
        CircuitState& c = circuit(unit);
        c.hasReading = true;
        c.powerW = watts;
        c.currentA = watts / 240;
        c.lastReading = time;
        m_state.time = time;
        emit readingTaken(unit);
    }

    void sendLoaded() { emit loaded(); }
    void sendLineChanged() { emit lineChanged(); }

private:
    FolderState m_state;
};

// Two named circuits and an unnamed one, logging.
inline void fillThreeCircuits(FakeFolderSource& source)
{
    FolderState& s = source.edit();
    s.monitor = QStringLiteral("house-1");
    s.line = FolderLine::Up;
    s.time = QDateTime::currentDateTime();
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        int unit;
        const char* name;
        double watts;
        double energy;
        double today;
        double cost;
    } rows[] = {{1, "Lights", 120.5, 350.25, 1.5, 0.37}, {3, "Kitchen \"ring\"", 2400, 1200.5, 6.25, 1.53}, {7, "", 0, 2, 0, 0}};
    for (const auto& r : rows) {
        CircuitState& c = source.circuit(r.unit);
        c.name = QString::fromUtf8(r.name);
        c.hasReading = r.unit != 7;
        c.powerW = r.watts;
        c.currentA = r.watts / 240;
        c.energyKwh = r.energy;
        c.todayKwh = r.today;
        c.todayCost = r.cost;
        c.lastReading = c.hasReading ? now : QDateTime();
    }
}

} // namespace corvane::test
