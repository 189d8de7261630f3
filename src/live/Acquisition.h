#pragma once
// Pullin, the acquisition routine, as an event-driven object on the window thread.
//
// Start runs the set-up once; from then on every arrival of characters, and a tick of the
// clock, runs poll passes until nothing more is waiting or a few milliseconds have gone, then
// hands the thread back to the event loop. That return is where the window's handlers run
// (Stop, Clear Screen, calibration), and every return is followed by the test of the Stop
// button, so handlers only ever run between two steps of the routine, as they would at the
// yields of a polling loop.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/RuntimeError.h"
#include "device/PacketDecoder.h"
#include "device/SerialLink.h"
#include "live/Averaging.h"
#include "live/LiveView.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace corvane {

struct AcquisitionTiming {
    int tickMs = 250;           // date line, minute label and marker follow the clock with no data
    int batchBudgetMs = 4;      // longest run of poll passes before the event loop gets a turn
    int gatherMs = 15;          // least time between two batches that arriving characters start
    int retryTries = 5;         // a step that keeps failing in retry mode is reported after these
    int retryIntervalMs = 200;  // wait between two tries of a failed step
    int minBlockWaitMs = 100;   // a block whose rest has not come within this (or four times its
                                // time on the line, if longer) is dropped
};

class Acquisition : public QObject {
    Q_OBJECT
public:
    Acquisition(CorvaneModule& module, SerialLink& link, const Clock& clock, LiveView& view,
                QObject* parent = nullptr);
    ~Acquisition() override;

    void setTiming(const AcquisitionTiming& timing) { m_timing = timing; }
    const AcquisitionTiming& timing() const { return m_timing; }

    // The set-up, then polling until the routine ends. Returns once the set-up has run (or,
    // while a set-up step is being retried, at once). Nothing while already running.
    void start();
    bool isRunning() const { return m_running; }

public slots:
    // Runs the Stop test (and whatever has arrived) at the next turn of the event loop, so a
    // Stop click takes effect without waiting for the next tick.
    void checkNow();

signals:
    // The routine has ended: stopped, reported a failure, or ended the program.
    void ended();
    // A time or reading packet has been taken from the line (whatever becomes of it then):
    // the line is working.
    void packetTaken();

private:
    enum class Mode { Retry, Report };
    enum class ReadingStage { Captions, DateChange, Append, Display, Done };

    struct ReadingInHand {
        AveragedReading averaged;
        ReadingStage stage = ReadingStage::Captions;
    };

    // Set-up.
    void probeTodaysLog();
    void prepareDisplay();
    void openThePort();
    void beginPolling();

    // Poll passes.
    void scheduleBatch();
    void charactersArrived();
    void runBatch();
    void pollHead();
    bool handlePacket(const Packet& packet);
    bool showTime(const QString& control, const QString& caption);
    bool continueReading();
    void blockDeadlinePassed();
    bool endOfPacketCheck();
    bool stopTest();

    // Failures.
    void fail(const RuntimeError& error, std::function<void()> retry);
    void retryNow();
    void report(const RuntimeError& error);
    void lineFailed(const RuntimeError& error);
    void stopRunning();

    int blockWaitMs() const;

    CorvaneModule& m_module;
    SerialLink& m_link;
    const Clock& m_clock;
    LiveView& m_view;
    AcquisitionTiming m_timing;

    PacketDecoder m_decoder;
    std::vector<Packet> m_packets;
    std::optional<ReadingInHand> m_reading;

    QTimer m_tick;
    QTimer m_continue;
    QTimer m_blockDeadline;
    QTimer m_retryTimer;
    QElapsedTimer m_sinceBatch;
    std::function<void()> m_retryStep;

    bool m_running = false;
    bool m_polling = false;
    Mode m_mode = Mode::Retry;
    int m_tries = 0;

    // What the poll head last wrote, so an idle pass does not repaint the same texts.
    double m_shownMarker = -1e300;
    QString m_shownDateLine;
    int m_shownMinute = -1;
};

} // namespace corvane
