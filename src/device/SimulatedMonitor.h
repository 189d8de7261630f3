#pragma once
// A serial line with a simulated monitor device on the other end, for the demo program and
// for tests: the device runs on the injected clock and its bytes arrive no faster than the
// chosen baud rate carries them (a tenth of the rate in bytes per second).
#include "core/Clock.h"
#include "device/MonitorSimulation.h"
#include "device/SerialLink.h"

#include <QTimer>

namespace corvane {

class SimulatedMonitor : public SerialLink {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    explicit SimulatedMonitor(const Clock& clock, const MonitorSimulation::Options& options = {},
                              QObject* parent = nullptr);

    void setReadLength(int length) override { m_readLength = length; }
    void setPortNumber(int comPort) override { m_portNumber = comPort; }
    // Only rates of the baud table are taken; any other keeps the rate in use (2400 at first).
    void setBaudRate(qint32 baud) override;
    // While closed the device runs on, but what it sends is lost.
    void setOpen(bool open) override;
    bool isOpen() const override { return m_open; }
    QByteArray read() override;
    QString deviceName() const override;

    qint32 baudRate() const { return m_baudRate; }
    const MonitorSimulation& simulation() const { return m_simulation; }

public slots:
    // Runs the device up to the clock's time and moves what the line has carried since the last
    // tick to the receiving side. The timer calls it; tests with a ManualClock may call it.
    void tick();

private:
    const Clock& m_clock;
    MonitorSimulation m_simulation;
    QTimer m_timer;
    QDateTime m_last;       // clock time the device has run up to
    QByteArray m_inFlight;  // sent by the device, not yet carried by the line
    QByteArray m_arrived;   // carried, waiting to be read
    qsizetype m_readPos = 0;
    qint64 m_byteCredit = 0; // bytes x 1000 the line may still carry
    bool m_open = false;
    int m_readLength = 1;
    int m_portNumber = 1;
    qint32 m_baudRate = 2400;
};

} // namespace corvane
