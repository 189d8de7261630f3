#include "live/Acquisition.h"

#include "core/NumberText.h"
#include "live/LiveDisplay.h"
#include "live/PortControl.h"
#include "live/Weekday.h"
#include "logfile/DailyLog.h"

#include <QElapsedTimer>
#include <algorithm>

namespace corvane {

namespace {

// Every note starts with "Problem", which makes the message window explain a disk failure.
const QString kAtPullin = QStringLiteral("Problem at Pullin routine");
const QString kPolling = QStringLiteral("Problem at Orrin100 routine");
const QString kAtDateChange = QStringLiteral("Problem at date change call");
const QString kAfterDateChange = QStringLiteral("Problem after date change call");

// Runs a step and hands back its failure, so the recovery runs outside the catch block
// (a retry may carry the routine a long way on).
template <class Step>
std::optional<RuntimeError> attempt(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

Acquisition::Acquisition(CorvaneModule& module, SerialLink& link, const Clock& clock, LiveView& view,
                         QObject* parent)
    : QObject(parent), m_module(module), m_link(link), m_clock(clock), m_view(view)
{
    m_continue.setSingleShot(true);
    m_continue.setInterval(0);
    m_blockDeadline.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &Acquisition::runBatch);
    connect(&m_continue, &QTimer::timeout, this, &Acquisition::runBatch);
    connect(&m_blockDeadline, &QTimer::timeout, this, &Acquisition::blockDeadlinePassed);
    connect(&m_retryTimer, &QTimer::timeout, this, &Acquisition::retryNow);
    connect(&m_link, &SerialLink::readyRead, this, &Acquisition::charactersArrived);
    connect(&m_link, &SerialLink::failed, this, &Acquisition::lineFailed);
}

Acquisition::~Acquisition() = default;

// ---- Set-up -------------------------------------------------------------------------------

void Acquisition::start()
{
    if (m_running)
        return;
    m_running = true;
    m_polling = false;
    m_tries = 0;
    m_reading.reset();
    m_decoder.reset();
    m_packets.clear();
    m_shownMarker = -1e300;
    m_shownDateLine.clear();
    m_shownMinute = -1;

    m_view.showMainWindow();
    FindDayName(m_module, m_clock);

    m_module.ErrorContext = kAtPullin;
    m_mode = Mode::Retry;

    m_module.LogFileName = logFileName(m_clock.now());
    probeTodaysLog();
}

void Acquisition::probeTodaysLog()
{
    // A missing log fails with 53, and the retry fix-up creates it empty before the port opens.
    if (auto error = attempt([this] { probeLog(m_module.LogFileName); })) {
        fail(*error, [this] { probeTodaysLog(); });
        return;
    }
    m_tries = 0;
    prepareDisplay();
}

void Acquisition::prepareDisplay()
{
    auto error = attempt([this] {
        m_view.setCaption(QStringLiteral("ADCLabel"), QStringLiteral("ADC 0"));
        m_view.setCaption(QStringLiteral("AmpsLabel"), QStringLiteral("Amps 0A"));
        m_view.setCaption(QStringLiteral("WattsLabel"), QStringLiteral("Watts 0W"));
        m_view.showTimeMarker();
        for (int unit = kFirstUnit; unit <= kLastUnit; ++unit)
            m_view.setBarValue(unit, 0);
        m_module.Live.resetUnits();
        m_view.setCaption(QStringLiteral("Label5"), QStringLiteral("Samples = 0"));
        m_view.setCaption(QStringLiteral("Label12"), QStringLiteral("SubSmpl = 0"));
        m_view.setCaption(QStringLiteral("Label4"), QStringLiteral("Total = 0"));
        m_view.setCaption(QStringLiteral("Label11"), QStringLiteral("SubTot = 0"));
        m_view.setCaption(QStringLiteral("Label8"), QStringLiteral("Average = 0"));
        m_view.setCaption(QStringLiteral("Label13"), QStringLiteral("SubAv = 0"));
    });
    if (error) {
        fail(*error, [this] { prepareDisplay(); });
        return;
    }
    m_tries = 0;
    openThePort();
}

void Acquisition::openThePort()
{
    auto error = attempt([this] {
        OpenPort(m_link, m_module);
        RepeatPortSettings(m_link, m_module);
    });
    if (error) {
        fail(*error, [this] { openThePort(); });
        return;
    }
    m_tries = 0;
    m_module.ErrorContext = kPolling;
    beginPolling();
}

void Acquisition::beginPolling()
{
    m_polling = true;
    m_tick.start(m_timing.tickMs);
    scheduleBatch();
}

// ---- Poll passes --------------------------------------------------------------------------

void Acquisition::checkNow() { scheduleBatch(); }

void Acquisition::scheduleBatch()
{
    if (m_running && m_polling && !m_continue.isActive())
        m_continue.start(0);
}

void Acquisition::charactersArrived()
{
    if (!m_running || !m_polling || m_continue.isActive())
        return;
    // Characters come a few at a time; gathering them for a moment lets one batch (and one
    // repaint of the window) take several packets, while a reading still shows at once to the eye.
    const qint64 since = m_sinceBatch.isValid() ? m_sinceBatch.elapsed() : m_timing.gatherMs;
    m_continue.start(int(std::max<qint64>(0, m_timing.gatherMs - since)));
}

void Acquisition::runBatch()
{
    if (!m_running || !m_polling || m_retryTimer.isActive())
        return;
    // The event loop has just had its turn: this is the yield, and the Stop test follows it.
    if (!stopTest())
        return;

    m_sinceBatch.start();
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        QByteArray bytes;
        auto error = attempt([&] {
            pollHead();
            m_link.setReadLength(m_decoder.wanted());
            bytes = m_link.read();
        });
        if (error) {
            fail(*error, [this] { scheduleBatch(); });
            return;
        }
        m_tries = 0;

        if (bytes.isEmpty()) {
            // Nothing waiting: readyRead or the tick brings the next pass.
            if (m_decoder.inBlock() && !m_blockDeadline.isActive())
                m_blockDeadline.start(blockWaitMs());
            return;
        }

        const bool wasInBlock = m_decoder.inBlock();
        m_packets.clear();
        m_decoder.feed(bytes, m_packets);
        if (!m_decoder.inBlock())
            m_blockDeadline.stop();
        else if (!wasInBlock)
            m_blockDeadline.start(blockWaitMs());

        if (!m_packets.empty()) {
            std::vector<Packet> packets;
            packets.swap(m_packets);
            for (const Packet& packet : packets) {
                if (!handlePacket(packet))
                    return;
            }
            if (!stopTest())
                return;
        }
        if (spent.elapsed() >= m_timing.batchBudgetMs) {
            scheduleBatch();
            return;
        }
    }
}

void Acquisition::pollHead()
{
    const QString time = timeText(m_clock.now());
    const int hour = int(leadingNumber(QStringView(time).left(2)));
    const int minute = int(leadingNumber(QStringView(time).mid(3, 2)));
    m_module.MinuteOfDay = 60 * hour + minute;

    if (m_module.MinuteOfDay == 0)
        m_module.LogFileName = logFileName(m_clock.now());

    const double markerX = m_module.MinuteOfDay - 20;
    if (markerX != m_shownMarker) {
        m_view.moveTimeMarker(markerX);
        m_shownMarker = markerX;
    }

    const QDateTime now = m_clock.now();
    QString dateLine = m_module.DayName + QLatin1Char(' ') + dateText(now) + QLatin1Char(' ') + timeText(now);
    if (dateLine != m_shownDateLine) {
        m_view.setCaption(QStringLiteral("Label10"), dateLine);
        m_shownDateLine = std::move(dateLine);
    }

    if (m_module.MinuteOfDay != m_shownMinute) {
        m_view.setCaption(QStringLiteral("Label9"), QStringLiteral("Minutes ") + numberText(m_module.MinuteOfDay));
        m_shownMinute = m_module.MinuteOfDay;
    }
}

bool Acquisition::handlePacket(const Packet& packet)
{
    if (!std::holds_alternative<RejectedPacket>(packet))
        emit packetTaken();
    if (const auto* time = std::get_if<TimePacket>(&packet))
        return showTime(QStringLiteral("Label1(%1)").arg(time->unit), time->caption);
    if (const auto* reading = std::get_if<ReadingPacket>(&packet)) {
        m_reading = ReadingInHand{averageReading(m_module.Live, reading->unit, reading->total, reading->samples),
                                  ReadingStage::Captions};
        return continueReading();
    }
    return true; // rejected packets are dropped without a word
}

bool Acquisition::showTime(const QString& control, const QString& caption)
{
    if (auto error = attempt([&] { m_view.setCaption(control, caption); })) {
        fail(*error, [this, control, caption] {
            if (showTime(control, caption))
                scheduleBatch();
        });
        return false;
    }
    return endOfPacketCheck();
}

bool Acquisition::continueReading()
{
    ReadingInHand& hand = *m_reading;
    bool displayed = false;
    auto error = attempt([&] {
        const AveragedReading& r = hand.averaged;
        if (hand.stage == ReadingStage::Captions) {
            for (const Caption& c : r.captions)
                m_view.setCaption(c.control, c.text);
            if (!r.logged()) {
                hand.stage = ReadingStage::Done;
                return;
            }
            hand.stage = ReadingStage::DateChange;
        }
        if (hand.stage == ReadingStage::DateChange) {
            m_mode = Mode::Retry;
            m_module.ErrorContext = kAtDateChange;
            if (timeText(m_clock.now()).startsWith(QLatin1String("00:00")))
                FindDayName(m_module, m_clock);
            hand.stage = ReadingStage::Append;
        }
        if (hand.stage == ReadingStage::Append) {
            appendRecord(m_module.LogFileName, recordText(m_clock.now(), r.total, r.samples, r.unit));
            m_tries = 0;
            hand.stage = ReadingStage::Display;
        }
        if (hand.stage == ReadingStage::Display) {
            m_mode = Mode::Report;
            m_module.ErrorContext = kAfterDateChange;
            hand.stage = ReadingStage::Done;
            const DisplayedReading d =
                displayReading(m_module, r, m_module.MinuteOfDay, timeText(m_clock.now()));
            if (d.displayed) {
                m_view.setBarValue(d.unit, d.value);
                m_view.drawTraceLine(d.from, d.to, d.colour);
                for (const Caption& c : d.captions)
                    m_view.setCaption(c.control, c.text);
                displayed = true;
            }
        }
    });
    if (error) {
        fail(*error, [this] {
            if (m_reading && continueReading())
                scheduleBatch();
        });
        return false;
    }
    m_reading.reset();
    return displayed ? endOfPacketCheck() : true;
}

void Acquisition::blockDeadlinePassed()
{
    if (!m_running || !m_polling || !m_decoder.inBlock())
        return;
    std::vector<Packet> dropped;
    m_decoder.abandonBlock(dropped); // a short block is dropped like any rejected packet
    scheduleBatch();
}

bool Acquisition::endOfPacketCheck()
{
    if (m_module.StopFlag != 1)
        return true;
    stopRunning();
    attempt([this] { ClosePort(m_link); });
    m_view.endProgram();
    emit ended();
    return false;
}

bool Acquisition::stopTest()
{
    if (m_view.stopButtonVisible())
        return true;
    stopRunning();
    const auto error = attempt([this] { ClosePort(m_link); });
    if (error)
        m_view.reportError(*error);
    emit ended();
    return false;
}

// ---- Failures -----------------------------------------------------------------------------

void Acquisition::fail(const RuntimeError& error, std::function<void()> retry)
{
    if (!m_running)
        return;
    if (m_mode == Mode::Report) {
        report(error);
        return;
    }
    const bool lastTry = ++m_tries >= m_timing.retryTries;
    std::optional<RuntimeError> failure = error;
    if (error.number() == ErrorNumber::FileNotFound) {
        // Today's log is missing: create it empty (the day may have changed, so the weekday
        // too) and try again at once. A log that cannot be created (a read-only folder) is
        // the failure that stands: "not found" would send the user looking for a file.
        failure = attempt([this] { createEmptyLog(m_module.LogFileName); });
        FindDayName(m_module, m_clock);
        if (!failure && !lastTry) {
            retry();
            return;
        }
    }
    if (lastTry) {
        report(failure ? *failure : error);
        return;
    }
    m_retryStep = std::move(retry);
    m_retryTimer.start(m_timing.retryIntervalMs);
}

void Acquisition::retryNow()
{
    if (!m_running)
        return;
    // The wait let the window's handlers run: test Stop as after any yield.
    if (!m_view.stopButtonVisible()) {
        stopTest();
        return;
    }
    auto step = std::move(m_retryStep);
    m_retryStep = nullptr;
    if (step)
        step();
}

void Acquisition::report(const RuntimeError& error)
{
    // The port stays open and the buttons as Running; the window's Stop returns them to Idle.
    stopRunning();
    m_view.reportError(error);
    emit ended();
}

void Acquisition::lineFailed(const RuntimeError& error)
{
    if (m_running)
        report(error);
}

void Acquisition::stopRunning()
{
    m_running = false;
    m_polling = false;
    m_tick.stop();
    m_continue.stop();
    m_blockDeadline.stop();
    m_retryTimer.stop();
    m_retryStep = nullptr;
    m_reading.reset();
}

int Acquisition::blockWaitMs() const
{
    qint32 baud = baudFromTable(m_module.BaudRate);
    if (baud == 0)
        baud = 2400; // the rate the line keeps is unknown: assume the slowest of the table
    const int characters = 17, bitsPerCharacter = 10;
    const int lineMs = int((4LL * characters * bitsPerCharacter * 1000) / baud);
    return std::max(m_timing.minBlockWaitMs, lineMs);
}

} // namespace corvane
