#pragma once
// What the serial line is doing, in words: the text of the cyan strip Label3 at the foot of the
// main window, and the one-line events the headless logger prints. Pure and window-free: every
// call is handed the time, so tests can stand anywhere on the clock.
//
// The strip stays empty while the line simply works (and in Idle). It speaks up when the line
// was lost and is being waited for, when a working line has brought no packet for a while
// (wrong port, wrong speed, cable out at the device), and for a while after a resume, so a
// person coming back sees that there was a gap in the log.
#include "core/WaitingText.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace corvane {

struct LineWatchTiming {
    qint64 silentAfterSeconds = 120;   // no packet for this long is worth a warning
    qint64 resumedShownSeconds = 600;  // how long the "Resumed at" note stays up
};

enum class LinePhase {
    Idle,     // not acquiring: the strip is empty
    Flowing,  // the port is open; packets come (or have not been missed for long yet)
    Silent,   // the port is open but no packet has come for silentAfterSeconds
    Waiting,  // the line was lost; waiting for the device to come back
};

struct LineEvent {
    enum class Kind { Started, Lost, Waiting, Resumed, Silent, LogHeld, LogFree, Outrun };
    Kind kind;
    QString text;
};

// "COM1 (/dev/ttyS0)" for a port chosen by its number, the device alone for one chosen by path.
QString linePortLabel(int comPort, const QString& device);
// "20 s", "3 min 20 s", "2 h 5 min": a gap as a person says it.
QString gapText(qint64 seconds);

// The strip's and the events' texts (waitingText and waitingToOpenText in core/WaitingText.h).
QString silentText(const QString& portLabel, qint64 minutes, qint32 baud);
QString resumedText(const QDateTime& at, qint64 gapSeconds);

class LineWatch {
public:
    explicit LineWatch(LineWatchTiming timing = {}) : m_timing(timing) {}

    // The port has been opened by a Start: the silence count begins now.
    void started(const QDateTime& now, const QString& portLabel, qint32 baud);
    // A packet (time or reading) has been taken from the line.
    void packetSeen(const QDateTime& now);
    // The line failed; the device at this path is awaited.
    void lost(const QDateTime& now, const QString& device);
    // The device is awaited without a loss to tell of (its open failed and was reported).
    void waitingFor(const QDateTime& now, const QString& device);
    // The awaited device answered and the port is open again.
    void resumed(const QDateTime& now);
    // Back to Idle (Stop, or the end of the logger).
    void stopped();
    // Lets the time tell: silence and the end of the resumed note.
    void tick(const QDateTime& now);

    LinePhase phase() const { return m_phase; }
    // While Waiting: the device waited for, and whether it was lost (rather than not yet opened).
    const QString& awaitedDevice() const { return m_device; }
    bool awaitsReturn() const { return m_deviceWasLost; }
    QString stripText() const;
    // The events since the last call, oldest first.
    std::vector<LineEvent> takeEvents();

private:
    void beginWaiting(const QDateTime& now, const QString& device, bool lost);
    void note(LineEvent::Kind kind, QString text);
    static qint64 secondsBetween(const QDateTime& from, const QDateTime& to);

    LineWatchTiming m_timing;
    LinePhase m_phase = LinePhase::Idle;
    QString m_portLabel;
    QString m_device;
    bool m_deviceWasLost = false; // while Waiting: lost, rather than not yet opened
    qint32 m_baud = 0;
    QDateTime m_lastPacket;   // or the open, when no packet has come since
    QDateTime m_lostAt;
    QDateTime m_resumedAt;    // invalid when no resumed note is up
    QString m_resumedNote;
    qint64 m_silentMinutes = 0;
    std::vector<LineEvent> m_events;
};

} // namespace corvane
