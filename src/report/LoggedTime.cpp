#include "report/LoggedTime.h"

#include <algorithm>

namespace corvane {

void LoggedTime::add(double from, double to)
{
    if (!(to > from))
        return;
    if (m_open.empty() || from > m_open.back().to) {
        m_open.push_back({from, to}); // the usual case: later than all before
        return;
    }
    // The first span that reaches `from`, and the spans after it that start by `to`,
    // become one.
    auto first = std::lower_bound(m_open.begin(), m_open.end(), from, [](const Span& s, double f) { return s.to < f; });
    auto last = first;
    while (last != m_open.end() && last->from <= to)
        ++last;
    if (first == last) {
        m_open.insert(first, {from, to});
        return;
    }
    first->from = std::min(first->from, from);
    first->to = std::max((last - 1)->to, to);
    m_open.erase(first + 1, last);
}

void LoggedTime::settleBefore(double minute)
{
    auto end = m_open.begin();
    while (end != m_open.end() && end->to < minute) {
        m_settledMinutes += end->to - end->from;
        ++end;
    }
    m_open.erase(m_open.begin(), end);
}

double LoggedTime::hours() const
{
    double minutes = m_settledMinutes;
    for (const Span& s : m_open)
        minutes += s.to - s.from;
    return minutes / 60;
}

} // namespace corvane
