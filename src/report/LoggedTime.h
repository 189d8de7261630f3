#pragma once
// The time any of several circuits was logged: the union of their logged intervals, so
// that two circuits logged over the same hour count one hour. Intervals come in minutes
// from one fixed origin, in any order; those that end before a given minute can be
// settled (summed and let go), so a long range holds only the intervals still open to
// overlap.
#include <vector>

namespace corvane {

class LoggedTime {
public:
    struct Span {
        double from;
        double to;
    };

    void add(double from, double to);
    // Sums and forgets the intervals that end before `minute`: no interval added later may
    // start before it.
    void settleBefore(double minute);
    double hours() const;
    // The intervals not settled, disjoint and in order.
    const std::vector<Span>& open() const { return m_open; }

private:
    std::vector<Span> m_open; // disjoint, in order
    double m_settledMinutes = 0;
};

} // namespace corvane
