/*
 * Tracks the state of a line from the times its callers pass in, without reading a clock itself.
 * After started(), packets and ticks move it between Flowing and Silent, while lost() or
 * waitingFor() leads to Waiting, which packets and ticks cannot end. Changes worth telling queue
 * up as events until takeEvents() collects them, and stripText() builds its text from the same
 * state.
 */
#include "live/LineWatch.h"

#include "core/Clock.h"
#include "core/NumberText.h"

#include <algorithm>

namespace corvane {

QString linePortLabel(int comPort, const QString& device)
{
    if (comPort < 1)
        return device;
    const QString com = QStringLiteral("COM") + numberText(comPort);
    return device.isEmpty() ? com : com + QStringLiteral(" (") + device + QLatin1Char(')');
}

QString gapText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return numberText(double(seconds)) + QStringLiteral(" s");
    if (seconds < 3600) {
        const qint64 s = seconds % 60;
        QString text = numberText(double(seconds / 60)) + QStringLiteral(" min");
        return s ? text + QLatin1Char(' ') + numberText(double(s)) + QStringLiteral(" s") : text;
    }
    // Seconds are dropped from an hour up: 125 gives "2 min 5 s", but 7325 gives "2 h 2 min".
    const qint64 minutes = (seconds / 60) % 60;
    QString text = numberText(double(seconds / 3600)) + QStringLiteral(" h");
    return minutes ? text + QLatin1Char(' ') + numberText(double(minutes)) + QStringLiteral(" min") : text;
}

QString silentText(const QString& portLabel, qint64 minutes, qint32 baud)
{
    return QStringLiteral("No data from ") + portLabel + QStringLiteral(" for ") + numberText(double(minutes))
           + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"))
           + QStringLiteral(" \u2014 check the cable and the speed (") + numberText(baud) + QStringLiteral(" baud)");
}

QString resumedText(const QDateTime& at, qint64 gapSeconds)
{
    return QStringLiteral("Resumed at ") + timeText(at) + QStringLiteral(" after ") + gapText(gapSeconds);
}

void LineWatch::started(const QDateTime& now, const QString& portLabel, qint32 baud)
{
    m_phase = LinePhase::Flowing;
    m_portLabel = portLabel;
    m_baud = baud;
    // Start counts as a packet, so a line that never sends anything still turns silent.
    m_lastPacket = now;
    m_resumedAt = QDateTime();
    m_resumedNote.clear();
    m_silentMinutes = 0;
    note(LineEvent::Kind::Started,
         QStringLiteral("Logging ") + portLabel + QStringLiteral(" at ") + numberText(baud) + QStringLiteral(" baud"));
}

void LineWatch::packetSeen(const QDateTime& now)
{
    if (m_phase == LinePhase::Idle || m_phase == LinePhase::Waiting)
        return;
    m_lastPacket = now;
    // Ends a silence without an event; the next silence is then a new one and is reported again.
    m_phase = LinePhase::Flowing;
    m_silentMinutes = 0;
}

void LineWatch::lost(const QDateTime& now, const QString& device)
{
    if (m_phase == LinePhase::Idle || m_phase == LinePhase::Waiting)
        return; // one outage is one outage, however often the line fails while it lasts
    // The cause is in the routine's report, which comes first.
    note(LineEvent::Kind::Lost, QStringLiteral("Line lost on ") + device);
    // Comes after the Lost event, so a listener hears of the loss before the waiting.
    beginWaiting(now, device, true);
}

void LineWatch::waitingFor(const QDateTime& now, const QString& device)
{
    if (m_phase == LinePhase::Idle || m_phase == LinePhase::Waiting)
        return;
    beginWaiting(now, device, false);
}

void LineWatch::beginWaiting(const QDateTime& now, const QString& device, bool lost)
{
    m_phase = LinePhase::Waiting;
    m_device = device;
    m_deviceWasLost = lost;
    // The gap told by resumed() is measured from here, not from the last packet.
    m_lostAt = now;
    m_resumedAt = QDateTime();
    m_resumedNote.clear();
    note(LineEvent::Kind::Waiting, lost ? waitingText(device) : waitingToOpenText(device));
}

void LineWatch::resumed(const QDateTime& now)
{
    if (m_phase != LinePhase::Waiting)
        return;
    m_phase = LinePhase::Flowing;
    m_lastPacket = now;
    m_silentMinutes = 0;
    m_resumedAt = now;
    m_resumedNote = resumedText(now, secondsBetween(m_lostAt, now));
    note(LineEvent::Kind::Resumed, m_resumedNote);
}

void LineWatch::stopped()
{
    // Events already queued stay for the next takeEvents().
    m_phase = LinePhase::Idle;
    m_resumedAt = QDateTime();
    m_resumedNote.clear();
    m_silentMinutes = 0;
}

void LineWatch::tick(const QDateTime& now)
{
    if (m_phase == LinePhase::Idle || m_phase == LinePhase::Waiting)
        return;
    if (now < m_lastPacket)
        m_lastPacket = now; // the clock was set back: count the silence from here
    // The first test covers a clock set back: secondsBetween() would give 0 and the note would
    // stay until the clock caught up.
    if (m_resumedAt.isValid() && (now < m_resumedAt || secondsBetween(m_resumedAt, now) >= m_timing.resumedShownSeconds)) {
        m_resumedAt = QDateTime();
        m_resumedNote.clear();
    }
    const qint64 silence = secondsBetween(m_lastPacket, now);
    if (silence < m_timing.silentAfterSeconds)
        return;
    // Whole minutes, so 150 seconds count as 2. They are renewed on each silent tick and the strip
    // counts up, while the event below is queued only on entering Silent.
    m_silentMinutes = silence / 60;
    if (m_phase != LinePhase::Silent) {
        m_phase = LinePhase::Silent;
        note(LineEvent::Kind::Silent, silentText(m_portLabel, m_silentMinutes, m_baud));
    }
}

QString LineWatch::stripText() const
{
    switch (m_phase) {
    case LinePhase::Idle:
        return {};
    case LinePhase::Waiting:
        return m_deviceWasLost ? waitingText(m_device) : waitingToOpenText(m_device);
    case LinePhase::Silent:
        return silentText(m_portLabel, m_silentMinutes, m_baud);
    case LinePhase::Flowing:
        break;
    }
    // Empty unless the line resumed a short while ago; tick() clears it.
    return m_resumedNote;
}

std::vector<LineEvent> LineWatch::takeEvents()
{
    std::vector<LineEvent> events;
    // The swap leaves the queue empty, so each event is handed out once.
    events.swap(m_events);
    return events;
}

void LineWatch::note(LineEvent::Kind kind, QString text) { m_events.push_back({kind, std::move(text)}); }

qint64 LineWatch::secondsBetween(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    // A clock set back gives 0 rather than a negative span.
    return std::max<qint64>(0, from.secsTo(to));
}

} // namespace corvane
