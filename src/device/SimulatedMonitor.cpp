#include "device/SimulatedMonitor.h"

#include "core/NumberText.h"

#include <algorithm>

namespace corvane {

namespace {

// Bytes the device may have sent that the line has not carried yet; beyond this the device's
// own buffer overflows (only after the clock leaps, e.g. a resume from suspend).
constexpr qsizetype kMaxInFlight = 64 * 1024;

} // namespace

SimulatedMonitor::SimulatedMonitor(const Clock& clock, const MonitorSimulation::Options& options, QObject* parent)
    : SerialLink(parent), m_clock(clock), m_simulation(options, clock.now()), m_last(m_simulation.now())
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &SimulatedMonitor::tick);
}

void SimulatedMonitor::setBaudRate(qint32 baud)
{
    if (baudFromTable(baud) != 0)
        m_baudRate = baud;
}

void SimulatedMonitor::setOpen(bool open)
{
    if (open == m_open)
        return;
    if (open) {
        // Catch the device up to now; what it sent while the port was closed never arrives.
        const QDateTime now = m_clock.now();
        m_simulation.advance(std::max<qint64>(0, m_last.msecsTo(now)));
        m_last = now;
        m_inFlight.clear();
        m_byteCredit = 0;
        m_open = true;
        m_timer.start();
    } else {
        m_open = false;
        m_timer.stop();
        m_arrived.clear();
        m_readPos = 0;
    }
}

void SimulatedMonitor::tick()
{
    const QDateTime now = m_clock.now();
    const qint64 elapsed = m_last.msecsTo(now);
    if (elapsed <= 0 || !m_open)
        return;
    m_last = now;
    m_inFlight += m_simulation.advance(elapsed);
    if (m_inFlight.size() > kMaxInFlight)
        m_inFlight.remove(0, m_inFlight.size() - kMaxInFlight);

    // The line carries baud / 10 bytes a second; time it spent idle gives it no extra.
    m_byteCredit += elapsed * (m_baudRate / 10);
    const qsizetype carried = std::min<qsizetype>(m_inFlight.size(), qsizetype(m_byteCredit / 1000));
    m_byteCredit -= qint64(carried) * 1000;
    if (m_inFlight.size() == carried)
        m_byteCredit = std::min<qint64>(m_byteCredit, qint64(kTickMs) * (m_baudRate / 10));
    if (carried == 0)
        return;
    if (m_readPos > 4096) {
        m_arrived.remove(0, m_readPos);
        m_readPos = 0;
    }
    m_arrived += m_inFlight.left(carried);
    m_inFlight.remove(0, carried);
    emit readyRead();
}

QByteArray SimulatedMonitor::read()
{
    if (!m_open || m_readLength < 1)
        return {};
    const qsizetype count = std::min<qsizetype>(m_readLength, m_arrived.size() - m_readPos);
    QByteArray out = m_arrived.mid(m_readPos, count);
    m_readPos += count;
    return out;
}

QString SimulatedMonitor::deviceName() const
{
    return QStringLiteral("simulated monitor on COM") + numberText(m_portNumber);
}

} // namespace corvane
