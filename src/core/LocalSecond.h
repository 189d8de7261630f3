#pragma once
// The local date and time of an instant, with the zone rules asked once per UTC second. Asking
// them is what makes a wall-clock reading dear (the C library looks at the zone file every
// time, so that a changed zone takes effect), and a stream of readings asks many times a
// second. Offsets change only on whole seconds, so the offset found for a second holds for
// every millisecond in it; a daylight-saving change or a new zone shows from the next second.
#include <QDateTime>
#include <QtGlobal>

namespace corvane {

// The UTC offset in seconds that the local zone has at the given second since the epoch.
using LocalOffsetAt = int (*)(qint64 secsSinceEpoch);
int systemLocalOffsetAt(qint64 secsSinceEpoch);

class LocalSecond {
public:
    explicit LocalSecond(LocalOffsetAt offsetAt = systemLocalOffsetAt) : m_offsetAt(offsetAt) {}

    // The instant as a date-time whose date() and time() are the local ones, to the millisecond.
    // It carries the offset itself rather than standing in local time, so nothing it is asked
    // later goes back to the zone rules.
    QDateTime at(qint64 msecsSinceEpoch);

private:
    LocalOffsetAt m_offsetAt;
    qint64 m_second = 0;
    bool m_known = false;
    int m_offset = 0;
};

} // namespace corvane
