// Costs of live monitoring, as figures measured in one run:
//  (a) CPU per reading packet through decode, averaging, log append and the display on a real
//      main window (labels, bar, trace drawn into the trace box's image), against the append alone;
//  (b) CPU used by a running acquisition with no data, as a fraction of wall time;
//  (c) a sustained 115200-baud stream of reading packets: packets sent and logged, and CPU.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "live/Weekday.h"
#include "logfile/DailyLog.h"
#include "ui/MainWindow.h"
#include "ui/TraceBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>
#include <sys/resource.h>

using namespace corvane;

namespace {

// Adds user and system time of the whole process, all threads together, so a difference of two
// calls also counts the work of the simulated device and of the polling timers that runs between
// them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Keeps timers, the link and repaints running while it waits, which a plain sleep would block.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sleeps in the event loop until the routine has read everything delivered.
void waitUntilRead(const ScriptedSerialLink& link)
{
    QEventLoop loop;
    // The check runs every millisecond and its cost falls inside the figure measured around it.
    // Zero bytes waiting is the only way out, so the acquisition must be running when this is
    // called.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (link.waiting() == 0)
            loop.quit();
    });
    check.start(1);
    loop.exec();
}

// Counts newline characters, so a last line without one is not counted. A file that cannot be
// opened counts as 0 lines.
int linesIn(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count('\n'));
}

// The device's side: each unit's cumulative figures growing by one interval per packet.
class SimulatedMonitor {
public:
    QByteArray nextPacket()
    {
        // Units take turns from kFirstUnit to kLastUnit and then start again. The unit number is
        // itself the index into m_units, so kTableSize has to be larger than kLastUnit.
        const int unit = m_next;
        m_next = m_next == kLastUnit ? kFirstUnit : m_next + 1;
        auto& s = m_units[std::size_t(unit)];
        const quint32 interval = 17;
        // For unit 1 the first packet gives 450 + 53 = 503 and the second 450 + 37 + 53 = 540. The
        // total then grows by 17 * 503 = 8551, so dividing the growth of the total by the growth
        // of the samples gives back exactly this average.
        const quint32 average = 450 + (s.count * 37 + unit * 53) % 560; // 450..1009, varied
        s.samples += interval;
        s.total += interval * average;
        ++s.count;
        return encodeReadingPacket(unit, s.total, s.samples);
    }

private:
    struct Unit {
        quint32 total = 0;
        quint32 samples = 0;
        quint32 count = 0;
    };
    std::array<Unit, kTableSize> m_units{};
    int m_next = kFirstUnit;
};

// Counts what the routine asks of the window.
class CountingView : public LiveView {
public:
    void showStopped() override {}
    void showMainWindow() override {}
    void setLabel(LiveLabel, const CaptionText&) override { ++captions; }
    void setUnitTime(int, const QString&) override { ++captions; }
    void setUnitReading(int, const CaptionText&) override { ++captions; }
    void setBarValue(int, double) override { ++bars; }
    void showTimeMarker() override {}
    void moveTimeMarker(double) override {}
    void drawTraceLine(QPointF, QPointF, Rgb) override { ++lines; }
    void reportError(const RuntimeError& e) override
    {
        std::fprintf(stderr, "reported: %d %s\n", e.number(), qPrintable(e.description()));
    }
    void endProgram() override {}

    long captions = 0, bars = 0, lines = 0;
};

enum class ViewKind { MainWindow, Counting };
// A negative value leaves the acquisition's own timing as it is; 0 is a real setting and is
// applied.
int gatherMs = -1; // "gather=N" on the command line tries another gathering time
const char* viewName(ViewKind kind)
{
    return kind == ViewKind::MainWindow ? "the main window (offscreen, drawn and repainted)" : "a counting view";
}

// One acquisition with all it works on. The acquisition is built from the members declared above
// it and, as the last one, is destroyed first, so keep that order. The clock comes from outside
// and has to outlive the rig.
struct Rig {
    Rig(const Clock& clock, ViewKind kind)
    {
        module.DayNames = standardDayNames();
        module.BaudRate = 115200;
        LiveView* view = &counting;
        if (kind == ViewKind::MainWindow) {
            window = std::make_unique<MainWindow>(module);
            QObject::connect(window.get(), &MainWindow::errorReported, [](const RuntimeError& e) {
                std::fprintf(stderr, "reported: %d %s\n", e.number(), qPrintable(e.description()));
            });
            window->setRunningState(true);
            view = window.get();
        }
        acquisition = std::make_unique<Acquisition>(module, link, clock, *view);
        if (gatherMs >= 0) {
            // Changes one field of the current timing and hands the whole back, so the other
            // delays keep their values. This happens before start().
            AcquisitionTiming timing = acquisition->timing();
            timing.gatherMs = gatherMs;
            acquisition->setTiming(timing);
        }
    }
    ~Rig() { stop(); }
    // The benchmarks call this themselves and the destructor calls it again, so stopping twice
    // must stay harmless. The 50 ms let events still queued run while the members exist.
    void stop()
    {
        if (acquisition)
            acquisition->stop();
        runEventLoopFor(50);
    }
    long linesDrawn() const { return window ? window->traceBox()->linesSinceClear() : counting.lines; }

    CorvaneModule module;
    ScriptedSerialLink link;
    CountingView counting;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Acquisition> acquisition;
};

// (a)
void perReadingCost(ViewKind kind)
{
    // 1200 minutes of 15 readings make 18000. Starting at 00:10, the clock ends at 20:10 on the
    // same day, so all records belong to one daily log and one line count covers them.
    constexpr int kMinutes = 1200, kPerMinute = 15, kReadings = kMinutes * kPerMinute;
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(0, 10, 0)));
    Rig rig(clock, kind);
    rig.acquisition->start();
    runEventLoopFor(50);

    SimulatedMonitor monitor;
    const double before = cpuSeconds();
    for (int minute = 0; minute < kMinutes; ++minute) {
        QByteArray chunk;
        for (int i = 0; i < kPerMinute; ++i)
            chunk += monitor.nextPacket();
        rig.link.deliver(chunk);
        // The clock moves on only when the minute's packets have been read, so they are not taken
        // at a later minute's time.
        waitUntilRead(rig.link);
        clock.advanceMs(60'000);
    }
    QCoreApplication::processEvents(); // the last repaint
    const double pipeline = cpuSeconds() - before;
    const int logged = linesIn(rig.module.LogFileName);
    const int lines = int(rig.linesDrawn());
    rig.stop();

    // The append alone, to a fresh log, with the same record texts.
    const QString appendOnly = QStringLiteral("AppendOnly.txt");
    const QDateTime now = clock.now();
    // Appends as many records as there were readings, so both costs are divided by the same
    // number.
    const double beforeAppend = cpuSeconds();
    for (int i = 0; i < kReadings; ++i)
        (void)appendRecord(appendOnly, recordText(now, 123456 + i, 1000 + i, 1 + i % 15)); // nobody else holds it
    const double append = cpuSeconds() - beforeAppend;

    std::printf("(a) per reading, decode + averaging + log append + display on %s\n", viewName(kind));
    std::printf("    readings %d, logged %d, trace segments drawn %d\n", kReadings, logged, lines);
    // Seconds become microseconds per reading: 0.9 s over 18000 readings is 50 us. The ratio is
    // printed as 0 when the append took no measurable CPU.
    std::printf("    CPU per reading %.1f us; log append alone %.1f us; ratio %.2f\n",
                1e6 * pipeline / kReadings, 1e6 * append / kReadings, append > 0 ? pipeline / append : 0.0);
}

// (b)
void idleCost(ViewKind kind)
{
    SystemClock clock;
    Rig rig(clock, kind);
    rig.acquisition->start();
    // Start-up work is over before the first CPU figure is taken.
    runEventLoopFor(200);
    QElapsedTimer wall;
    const double before = cpuSeconds();
    wall.start();
    runEventLoopFor(10'000);
    const double cpu = cpuSeconds() - before;
    // Uses the time that really passed, as the loop can run past its 10 s. For example, 0.05 s of
    // CPU in 10 s is 0.5 %.
    const double seconds = double(wall.elapsed()) / 1000;
    std::printf("(b) running with no data for %.1f s on %s: CPU %.3f s, %.3f %% of one core (goal under 1 %%)\n",
                seconds, viewName(kind), cpu, 100 * cpu / seconds);
    rig.stop();
}

// (c)
void sustainedStream(ViewKind kind)
{
    SystemClock clock;
    Rig rig(clock, kind);
    rig.acquisition->start();
    runEventLoopFor(100);

    constexpr double kBytesPerMs = 115200.0 / 10 / 1000; // 8 data bits, a start and a stop bit
    constexpr int kStreamMs = 10'000;
    constexpr int kPacketLength = 17;
    SimulatedMonitor monitor;
    QByteArray stream;
    // 11.52 bytes per ms for 10000 ms is 115200 bytes, which holds 6776 whole packets of 17. They
    // are encoded before timing starts, so encoding stays out of the CPU figure.
    const int packets = int(kStreamMs * kBytesPerMs) / kPacketLength;
    for (int i = 0; i < packets; ++i)
        stream += monitor.nextPacket();

    qsizetype sent = 0;
    QElapsedTimer wall;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // The amount due follows from elapsed time, not from the number of ticks, so a late tick
        // catches up. At 5 ms it is 57 bytes, three packets and part of a fourth, so deliveries
        // also cut packets in two.
        const qsizetype due = std::min<qsizetype>(stream.size(), qsizetype(double(wall.elapsed()) * kBytesPerMs));
        if (due > sent) {
            rig.link.deliver(stream.mid(sent, due - sent));
            sent = due;
        }
        if (sent == stream.size())
            feeder.stop();
    });
    const double before = cpuSeconds();
    wall.start();
    feeder.start(5);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Both conditions are needed: the link is often empty between two deliveries while the
        // stream is still being sent.
        if (sent == stream.size() && rig.link.waiting() == 0)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    const double cpu = cpuSeconds() - before;
    const double seconds = double(wall.elapsed()) / 1000;
    runEventLoopFor(50);
    const int logged = linesIn(rig.module.LogFileName);
    std::printf("(c) 115200-baud stream for %.1f s on %s:\n    packets sent %d, logged %d, lost %d; %.0f packets/s;"
                " CPU %.1f %% of one core\n",
                seconds, viewName(kind), packets, logged, packets - logged, packets / seconds, 100 * cpu / seconds);
    // The log is appended to, so a leftover file would add its lines to the count for the next
    // view.
    QFile::remove(rig.module.LogFileName);
    rig.stop();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform then. A value
    // already given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The logs have relative names, so the current folder decides where they are written, counted
    // and removed.
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "cannot enter a temporary folder\n");
        return 1;
    }
    // Optional arguments pick one figure and one view: "a", "b" or "c"; "counting" or "window".
    const QStringList args = app.arguments().mid(1);
    auto wanted = [&](const char* name) {
        // With none of the three letters given, all figures run; "b window" runs only the idle
        // figure on the main window.
        const bool any = !args.contains(QLatin1String("a")) && !args.contains(QLatin1String("b")) &&
                         !args.contains(QLatin1String("c"));
        return any || args.contains(QLatin1String(name));
    };
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1String("gather=")))
            gatherMs = arg.mid(7).toInt();
    }
    std::vector<ViewKind> kinds;
    // Each view name excludes the other view, so naming neither measures both, the counting view
    // first.
    if (!args.contains(QLatin1String("window")))
        kinds.push_back(ViewKind::Counting);
    if (!args.contains(QLatin1String("counting")))
        kinds.push_back(ViewKind::MainWindow);

    if (wanted("a")) {
        for (ViewKind kind : kinds) {
            perReadingCost(kind);
            // This is the log of the manual clock's fixed date. Removing both files lets the next
            // view start from empty logs.
            QFile::remove(QStringLiteral("Mains12-18-2007.txt"));
            QFile::remove(QStringLiteral("AppendOnly.txt"));
        }
    }
    if (wanted("b")) {
        for (ViewKind kind : kinds)
            idleCost(kind);
    }
    if (wanted("c")) {
        for (ViewKind kind : kinds)
            sustainedStream(kind);
    }
    return 0;
}
