#pragma once
// SIGTERM, SIGINT and SIGHUP as events on the event loop. The handler only writes the signal's
// number into a pipe (all a handler may safely do); a socket notifier on the other end turns
// it into a Qt signal, so the work runs between two steps of the routine like any handler.
// Each program that runs until it is told to end makes one at start.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace corvane {

class ProcessSignals : public QObject {
    Q_OBJECT
public:
    // One per process: it owns the handlers of the three signals. Check isValid().
    explicit ProcessSignals(QObject* parent = nullptr);
    ~ProcessSignals() override;
    bool isValid() const { return m_notifier != nullptr; }

signals:
    void endRequested();   // SIGTERM or SIGINT
    void reopenRequested(); // SIGHUP

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace corvane
