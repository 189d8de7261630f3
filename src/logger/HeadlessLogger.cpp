#include "logger/HeadlessLogger.h"

#include "core/ErrorReport.h"
#include "core/PrintableText.h"
#include "live/Acquisition.h"
#include "live/BusyPort.h"
#include "live/LineKeeper.h"

#include <QTimer>

namespace corvane {

// The main window as the routine sees it, without the window: the captions, bars and traces
// go nowhere; a report becomes a line.
// A unit that names no control of the window fails here as it fails there (the decoder lets
// none through today), so the routine goes the same way in both programs.
class HeadlessLogger::View : public LiveView {
public:
    explicit View(HeadlessLogger& logger) : m_logger(logger) {}

    void showStopped() override {}
    bool showsCaptions() const override { return false; }
    void showMainWindow() override {}
    void setLabel(LiveLabel, const CaptionText&) override {}
    void setUnitTime(int unit, const QString&) override { requireUnit(unit, "Label1", 0); }
    void setUnitReading(int unit, const CaptionText&) override { requireUnit(unit, "Label1", 16); }
    void setBarValue(int unit, double) override { requireUnit(unit, "ProgressBar1", 0); }
    void showTimeMarker() override {}
    void moveTimeMarker(double) override {}
    void drawTraceLine(QPointF, QPointF, Rgb) override {}
    void reportError(const RuntimeError& error) override
    {
        const ErrorCaptions report =
            takeErrorReport(m_logger.m_module, namingFolderHolder(error, m_logger.m_keeper->folderHolder()));
        QString line = report.number + QStringLiteral(": ") + report.description;
        if (!error.explanation().isEmpty())
            line += QStringLiteral(". ") + error.explanation();
        if (!report.context.isEmpty())
            line += QStringLiteral(" (") + report.context + QLatin1Char(')');
        m_logger.say(line);
    }
    void endProgram() override { m_logger.finish(); }

private:
    static void requireUnit(int unit, const char* array, int offset)
    {
        if (unit < kFirstUnit || unit > kLastUnit)
            throw RuntimeError(340, QStringLiteral("Control array element '%1(%2)' doesn't exist")
                                        .arg(QLatin1String(array)).arg(offset + unit));
    }

    HeadlessLogger& m_logger;
};

HeadlessLogger::HeadlessLogger(CorvaneModule& module, SerialLink& link, const Clock& clock, LineSink sink,
                               TimerSource& timers, QObject* parent)
    : QObject(parent), m_module(module), m_clock(clock), m_sink(std::move(sink)),
      m_view(std::make_unique<View>(*this)),
      m_acquisition(std::make_unique<Acquisition>(module, link, clock, *m_view, timers)),
      m_keeper(std::make_unique<LineKeeper>(module, link, clock, *m_acquisition, *m_view, timers))
{
    m_keeper->setServiceNames(true);
    connect(m_keeper.get(), &LineKeeper::lineEvent, this, [this](const LineEvent& event) {
        if (event.kind == LineEvent::Kind::Started && !m_folder.isEmpty())
            say(event.text + QStringLiteral(" into ") + m_folder);
        else
            say(event.text);
    });
    connect(m_keeper.get(), &LineKeeper::endedAfterError, this, [this] {
        say(QStringLiteral("Stopped: the failure above is not the line's, so there is nothing to wait for"));
        enter(State::Finished);
        emit finished(1);
    });
    connect(m_keeper.get(), &LineKeeper::folderShared, this, [this](const QString& holder) {
        say(QStringLiteral("Another program is logging in this folder too: ") + holder
            + QStringLiteral(" (CorvaneLogging.lock); each record stays whole"));
    });
    connect(m_keeper.get(), &LineKeeper::folderLockRefused, this, [this](const RuntimeError& why) {
        say(why.description() + QStringLiteral(". ") + why.explanation());
    });
    connect(m_acquisition.get(), &Acquisition::ended, this, &HeadlessLogger::acquisitionEnded);
    connect(m_acquisition.get(), &Acquisition::drained, this, &HeadlessLogger::afterDrain);
    connect(m_acquisition.get(), &Acquisition::packetTaken, this, &HeadlessLogger::noteDayFile);
}

HeadlessLogger::~HeadlessLogger() = default;

void HeadlessLogger::setChosenByPath(bool byPath) { m_keeper->setChosenByPath(byPath); }

void HeadlessLogger::start()
{
    m_module.StopFlag = 0;
    enter(State::Logging);
    m_keeper->start();
    m_dayFile = m_module.LogFileName;
}

void HeadlessLogger::finish()
{
    if (ending())
        return;
    // What has come already is logged first; a reopen's drain under way serves as well.
    const bool drainUnderWay = m_state == State::DrainingToReopen;
    if (m_state == State::Reopening) {
        stopForGood(); // drained and stopped already: the pending start is not made
        return;
    }
    enter(State::DrainingToFinish);
    if (!drainUnderWay)
        m_acquisition->drain();
}

void HeadlessLogger::reopen()
{
    if (ending() || m_state == State::DrainingToReopen || m_state == State::Reopening)
        return;
    enter(State::DrainingToReopen);
    m_acquisition->drain();
}

void HeadlessLogger::afterDrain()
{
    if (m_state == State::DrainingToFinish)
        stopForGood();
    else if (m_state == State::DrainingToReopen)
        restartPort();
}

void HeadlessLogger::stopForGood()
{
    enter(State::Finishing);
    m_keeper->stop();
    if (m_acquisition->isRunning()) {
        // Signals are taken between two records: the routine closes the port, and
        // acquisitionEnded finishes.
        m_acquisition->stop();
        return;
    }
    enter(State::Finished);
    QTimer::singleShot(0, this, [this] { emit finished(0); });
}

void HeadlessLogger::restartPort()
{
    say(QStringLiteral("Reopening the port"));
    m_keeper->stop();
    if (m_acquisition->isRunning()) {
        enter(State::Reopening);
        m_acquisition->stop();
        return;
    }
    start();
}

void HeadlessLogger::acquisitionEnded()
{
    // The routine ended while draining (a line lost): afterDrain goes on from there.
    if (m_state == State::DrainingToFinish || m_state == State::DrainingToReopen)
        return;
    if (m_state == State::Finishing) {
        enter(State::Finished);
        emit finished(0);
        return;
    }
    if (m_state == State::Reopening) {
        // From the event loop, not from inside the routine's own ending.
        QTimer::singleShot(0, this, [this] {
            if (m_state == State::Reopening)
                start();
        });
    }
}

void HeadlessLogger::noteDayFile()
{
    if (m_module.LogFileName == m_dayFile)
        return;
    m_dayFile = m_module.LogFileName;
    say(QStringLiteral("Day file changed to ") + m_dayFile);
}

void HeadlessLogger::say(const QString& text)
{
    const QDateTime now = m_clock.now();
    // A path or a holder line from the folder may hold a newline or a bidi override: one
    // event stays one line, shown as it is.
    m_sink(dateText(now) + QLatin1Char(' ') + timeText(now) + QLatin1Char(' ') + printableLine(text));
}

} // namespace corvane
