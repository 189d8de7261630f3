#pragma once
// The wall clock, injected so tests can stand at any date and time (midnight included).
#include "core/LocalSecond.h"

#include <QDateTime>
#include <QString>

#include <mutex>

namespace corvane {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The machine's clock in local time. Readings come hundreds of times a second, so the local
// offset is worked out once per second (see LocalSecond); the lock lets any thread ask.
class SystemClock final : public Clock {
public:
    QDateTime now() const override
    {
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_local.at(msecs);
    }

private:
    mutable std::mutex m_lock;
    mutable LocalSecond m_local;
};

// A clock that stands where it is put, for tests and simulations.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)))
        : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& when) { m_now = when; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// "mm-dd-yyyy", ten characters.
QString dateText(const QDateTime& when);
// "hh:mm:ss" on the 24-hour clock, eight characters.
QString timeText(const QDateTime& when);

} // namespace corvane
