#include "core/LocalSecond.h"

namespace corvane {

int systemLocalOffsetAt(qint64 secsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::LocalTime).offsetFromUtc();
}

QDateTime LocalSecond::at(qint64 msecsSinceEpoch)
{
    // Floor division: the millisecond before the epoch belongs to second -1.
    const qint64 second = msecsSinceEpoch / 1000 - (msecsSinceEpoch % 1000 < 0 ? 1 : 0);
    if (!m_known || second != m_second) {
        m_offset = m_offsetAt(second);
        m_second = second;
        m_known = true;
    }
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, m_offset);
}

} // namespace corvane
