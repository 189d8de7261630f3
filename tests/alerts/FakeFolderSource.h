#pragma once
// A followed folder the test moves on by hand: readings taken and the line changed when the
// test says, with the signals the follower sends.
#include "follow/FolderSource.h"

namespace corvane::test {

class FakeFolderSource final : public FolderSource {
public:
    const FolderState& state() const override { return m_state; }

    void load() { emit loaded(); }

    void take(int unit, const QDateTime& time, double watts, double todayKwh = 0, double todayCost = 0)
    {
        CircuitState& circuit = circuitOf(unit);
        circuit.hasReading = true;
        circuit.lastReading = time;
        circuit.powerW = watts;
        circuit.currentA = watts / 240;
        circuit.todayKwh = todayKwh;
        circuit.todayCost = todayCost;
        m_state.time = time;
        emit readingTaken(unit);
    }

    void setCircuitsChanged() { emit circuitsChanged(); }

    CircuitState& circuitOf(int unit)
    {
        for (CircuitState& c : m_state.circuits)
            if (c.unit == unit)
                return c;
        CircuitState added;
        added.unit = unit;
        m_state.circuits.push_back(added);
        return m_state.circuits.back();
    }

private:
    FolderState m_state;
};

} // namespace corvane::test
