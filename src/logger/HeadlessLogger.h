#pragma once
// corvane-logger's whole behaviour once its folder, line and speed are settled: the window
// program's own acquisition routine and line keeper, driven through a view with no window.
// So the daily logs it writes are the window program's, record for record, and it waits
// through an unplugged cable the same way. Each event becomes one line for standard error.
//
// The clock, the line and where the lines go are handed in, so tests run it in-process.
//
// Its state, changed only in enter():
//
//   Idle --start()--> Logging --reopen()--> DrainingToReopen --drained--> Reopening
//   Reopening --the routine has stopped--> Logging
//   Logging / DrainingToReopen --finish()--> DrainingToFinish --drained--> Finishing
//   Reopening --finish()--> Finishing
//   Finishing --the routine has stopped--> Finished (0)
//   Logging --a failure that is not the line's--> Finished (1)
//
// Draining is the routine's drain(): what has already come from the line is logged first.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/Timers.h"
#include "device/SerialLink.h"
#include "live/LiveView.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace corvane {

class Acquisition;
class LineKeeper;

class HeadlessLogger : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Logging, DrainingToReopen, Reopening, DrainingToFinish, Finishing, Finished };

    using LineSink = std::function<void(const QString& line)>;

    HeadlessLogger(CorvaneModule& module, SerialLink& link, const Clock& clock, LineSink sink,
                   TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);
    ~HeadlessLogger() override;

    // The port was named by its path (--device), not as COM1/COM2.
    void setChosenByPath(bool byPath);
    // Named in the start line: where the logs go.
    void setDataFolder(const QString& folder) { m_folder = folder; }

    // Start, as the window's Start command starts the routine.
    void start();
    // SIGTERM, SIGINT: end once what has come already is logged (the packets read and queued,
    // and what waits in the port, within the routine's drain bound); finished(0) once the
    // port is closed.
    void finish();
    // SIGHUP: log what has come already the same way, then close the port and start again,
    // as Stop and Start would.
    void reopen();

    State state() const { return m_state; }
    Acquisition& acquisition() { return *m_acquisition; }
    LineKeeper& keeper() { return *m_keeper; }

signals:
    // The logger is done: 0 after finish(), 1 after a failure that is not the line's.
    void finished(int status);

private:
    class View;

    void enter(State next) { m_state = next; }
    bool ending() const
    {
        return m_state == State::DrainingToFinish || m_state == State::Finishing || m_state == State::Finished;
    }
    void say(const QString& text);
    void acquisitionEnded();
    void afterDrain();
    void stopForGood();
    void restartPort();
    void noteDayFile();

    CorvaneModule& m_module;
    const Clock& m_clock;
    LineSink m_sink;
    QString m_folder;
    std::unique_ptr<View> m_view;
    std::unique_ptr<Acquisition> m_acquisition;
    std::unique_ptr<LineKeeper> m_keeper;
    QString m_dayFile;
    State m_state = State::Idle;
};

} // namespace corvane
