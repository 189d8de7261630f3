// How fast a recall pass reads a year of daily logs, against `wc -l` over the same files,
// and whether its memory stays flat from a week to a year.
//
//   bench_recall [--days N] [--window]
//     --days N   how many days of logs (default 365: 15 units, a record per unit per minute)
//   First, two logs in a folder reached over a long range of missing names (a Since pass
//   from 1900, a From-To pass from year 1), against the two days alone and the stepping alone.
//     --window   draw into the real recall window (offscreen) instead of a counting view; the
//                read-ahead workers then take, draw and price the records, the window thread
//                lays down what they made
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "logfile/DailyLog.h"
#include "recall/DateSelection.h"
#include "recall/LogReadAhead.h"
#include "recall/RecallPass.h"
#include "recall/RecallView.h"
#include "settings/Startup.h"

#include "ui/RecallWindow.h"
#include "ui/RecallWindowView.h"
#include "ui/TraceBox.h"

#include <QApplication>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

using namespace corvane;

namespace {

// A recall window that only counts what it is asked to draw.
class CountingView final : public RecallView {
public:
    DateBoxes boxes;
    DateMode mode = DateMode::Since;
    long long lines = 0;

    DateMode dateMode() const override { return mode; }
    DateBoxes dateBoxes() const override { return boxes; }
    bool allUnitsTicked() const override { return true; }
    bool unitTicked(int) const override { return true; }
    bool continuous() const override { return true; }
    QString costText() const override { return m_cost; }
    QString currencyText() const override { return QStringLiteral("£"); }
    std::uint64_t controlsChangeCount() const override { return 0; }
    void clearTrace() override { lines = 0; }
    void drawLine(QPointF, QPointF, QRgb) override { ++lines; }
    void setLegend(int, const QString&) override {}
    void setFileLine(const QString&) override {}
    void setTotal(const QString&) override {}
    void reportError(const RuntimeError& error) override
    {
        std::fprintf(stderr, "error %d: %s\n", error.number(), qPrintable(error.description()));
    }

private:
    QString m_cost = QStringLiteral("12");
};

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Lets the next peak be measured from here (Linux resets VmHWM on "5").
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The device's cumulative figures per unit, carried from day to day.
struct Counters {
    long long total[16] = {};
    long long samples[16] = {};
};

// One day: every unit reports once a minute, its totals climbing as a meter's would.
qint64 writeDay(const QDate& date, Counters& counters, std::string& buffer)
{
    buffer.clear();
    const QDateTime midnight(date, QTime(0, 0));
    const std::string day = dateText(midnight).toStdString();
    long long* const total = counters.total;
    long long* const samples = counters.samples;
    char line[96];
    for (int minute = 0; minute < 1440; ++minute) {
        for (int unit = 1; unit <= 15; ++unit) {
            samples[unit] += 1170;
            total[unit] += 1170LL * (420 + (unit * 37 + minute) % 600);
            total[unit] %= 2000000000; // the counter wraps inside 32 bits; the reader passes over that record
            samples[unit] %= 2000000000;
            const int n = std::snprintf(line, sizeof line, "%s\\%02d:%02d:%02d\\%lld\\%lld\\%d\\\r\n", day.c_str(),
                                        minute / 60, minute % 60, unit * 3, total[unit], samples[unit], unit);
            buffer.append(line, std::size_t(n));
        }
    }
    QFile file(logFileName(midnight));
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
        return -1;
    // On the disk before anything is timed, so write-back does not run during the passes.
    if (!file.flush() || ::fdatasync(file.handle()) != 0)
        return -1;
    return qint64(buffer.size());
}

// CPU time of the calling thread (the window thread), or of the whole process.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct PassFigures {
    double seconds = 0;
    double windowThreadCpu = 0;
    double processCpu = 0; // the window thread and the read-ahead workers
    long long lines = 0;
    long peakKb = 0;
};

bool drawInWindow = false;

// The real recall window shown for a pass in `mode`: prepared on `today`, the date boxes
// given their texts (box number, text), a cost of 12 typed in, and its errors said on stderr.
std::unique_ptr<RecallWindow> shownRecallWindow(CorvaneModule& module, DateMode mode, const QString& today,
                                                const std::vector<std::pair<int, QString>>& dateTexts)
{
    auto window = std::make_unique<RecallWindow>(module);
    window->fillUnitList(unitListItems());
    window->prepare(today);
    for (const auto& [box, text] : dateTexts)
        window->setDateText(box, text);
    window->setCostText(QStringLiteral("12"));
    window->findChild<QRadioButton*>(QStringLiteral("Option1(%1)").arg(int(mode)))->setChecked(true);
    window->show();
    QObject::connect(window.get(), &RecallWindow::errorReported,
                     [](const RuntimeError& e) { std::fprintf(stderr, "error %d\n", e.number()); });
    return window;
}

PassFigures timePass(const QDate& first, const QDate& last)
{
    CorvaneModule module;
    ManualClock clock(QDateTime(last, QTime(23, 59, 59)));
    const QString since = dateText(QDateTime(first, QTime(0, 0)));
    CountingView counting;
    counting.boxes.since = since;
    std::unique_ptr<RecallWindow> window;
    std::unique_ptr<RecallWindowView> windowView;
    RecallView* view = &counting;
    if (drawInWindow) {
        window = shownRecallWindow(module, DateMode::Since, since, {{2, since}});
        windowView = std::make_unique<RecallWindowView>(*window);
        view = windowView.get();
    }
    RecallPass pass(module, clock, *view);
    QEventLoop loop;
    QObject::connect(&pass, &RecallPass::finished, &loop, &QEventLoop::quit);

    const bool resettable = resetPeak();
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    timer.start();
    pass.Recall();
    if (pass.isRunning())
        loop.exec();
    PassFigures figures;
    figures.seconds = double(timer.nsecsElapsed()) / 1e9;
    figures.windowThreadCpu = cpuSeconds(RUSAGE_THREAD) - cpuBefore;
    figures.processCpu = cpuSeconds(RUSAGE_SELF) - processBefore;
    figures.lines = window ? window->traceBox()->linesSinceClear() : counting.lines;
    figures.peakKb = resettable ? peakKilobytes() : -1;
    return figures;
}

// A pass over whatever the boxes name, on the day `today`: into the counting view, or into
// the real recall window with --window.
double timeBoxesPass(DateMode mode, const DateBoxes& boxes, const QDate& today, long long& lines)
{
    CorvaneModule module;
    ManualClock clock(QDateTime(today, QTime(23, 59, 59)));
    CountingView counting;
    counting.mode = mode;
    counting.boxes = boxes;
    RecallView* view = &counting;
    std::unique_ptr<RecallWindow> window;
    std::unique_ptr<RecallWindowView> windowView;
    if (drawInWindow) {
        window = shownRecallWindow(module, mode, boxes.since.isEmpty() ? boxes.from : boxes.since,
                                   {{0, boxes.from}, {1, boxes.to}, {2, boxes.since}});
        windowView = std::make_unique<RecallWindowView>(*window);
        view = windowView.get();
    }
    RecallPass pass(module, clock, *view);
    QEventLoop loop;
    QObject::connect(&pass, &RecallPass::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    pass.Recall();
    if (pass.isRunning())
        loop.exec();
    lines = window ? window->traceBox()->linesSinceClear() : counting.lines;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Two logs in a folder, reached by a Since pass from 1900 and by a From-To pass whose
// typed "from" date steps through the odd names of every year from year 1; each against
// a pass that names the two logs alone, and against the stepping itself without the disk.
void longRangeWithFewLogs()
{
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return;
    }
    const QDate first(2026, 3, 9);
    const QDate today = first.addDays(1);
    Counters counters;
    std::string buffer;
    writeDay(first, counters, buffer);
    writeDay(today, counters, buffer);
    const QString firstText = dateText(QDateTime(first, QTime(0, 0)));
    const QString todayText = dateText(QDateTime(today, QTime(0, 0)));

    // The stepping alone, name after name as the pass visits them, without the disk.
    auto steppingSeconds = [&](DateMode mode, const DateBoxes& boxes, long long& names) {
        QElapsedTimer timer;
        timer.start();
        names = 0;
        for (std::optional<QString> name = firstFileName(mode, todayText, boxes); name;
             name = nextFileName(mode, *name, todayText, boxes.to))
            ++names;
        return double(timer.nsecsElapsed()) / 1e9;
    };

    long long lines = 0;
    DateBoxes justTwo;
    justTwo.since = firstText;
    const double twoDays = timeBoxesPass(DateMode::Since, justTwo, today, lines);
    std::printf("Two logs in a folder, from %s to %s:\n", qPrintable(firstText), qPrintable(todayText));
    std::printf("  Since %s (the two days alone): %.4f s, %lld records drawn\n", qPrintable(firstText), twoDays, lines);

    DateBoxes since1900;
    since1900.since = QStringLiteral("01-01-1900");
    long long names = 0;
    const double stepping1900 = steppingSeconds(DateMode::Since, since1900, names);
    const double pass1900 = timeBoxesPass(DateMode::Since, since1900, today, lines);
    std::printf("  Since 01-01-1900: %lld names, pass %.4f s (%lld records drawn), stepping alone %.4f s;"
                " pass / two days alone = %.2f, pass / stepping = %.1f\n",
                names, pass1900, lines, stepping1900, pass1900 / twoDays, pass1900 / stepping1900);

    DateBoxes fromYearOne;
    fromYearOne.from = QStringLiteral("01-01-1");
    fromYearOne.to = todayText;
    const double steppingOdd = steppingSeconds(DateMode::FromTo, fromYearOne, names);
    const double passOdd = timeBoxesPass(DateMode::FromTo, fromYearOne, today, lines);
    std::printf("  From 01-01-1 to %s: %lld names, pass %.3f s (%lld records drawn), stepping alone %.3f s;"
                " pass / two days alone = %.1f, pass / stepping = %.1f\n",
                qPrintable(todayText), names, passOdd, lines, steppingOdd, passOdd / twoDays, passOdd / steppingOdd);
    QDir::setCurrent(before);
}

double timeWc(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    QProcess wc;
    wc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wc.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + files);
    wc.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray out = wc.readAllStandardOutput().trimmed();
    const QByteArray lastLine = out.mid(out.lastIndexOf('\n') + 1);
    std::printf("  wc -l counted %s\n", lastLine.constData());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int days = 365;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc)
            days = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--window") == 0)
            drawInWindow = true;
    }
    std::printf("Drawing into %s; %d read-ahead workers on %u cores\n",
                drawInWindow ? "the recall window (offscreen), the workers drawing and pricing"
                             : "a counting view, every record taken on the window thread",
                LogReadAhead::workersFor(std::thread::hardware_concurrency()), std::thread::hardware_concurrency());
    const int weekDays = std::min(7, days);
    longRangeWithFewLogs();

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }

    const QDate first(2007, 1, 1);
    const QDate last = first.addDays(days - 1);
    std::printf("Writing %d daily logs (15 units, one record per unit per minute) ...\n", days);
    std::string buffer;
    Counters counters;
    qint64 bytes = 0;
    QStringList weekFiles;
    QStringList allFiles;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        const qint64 written = writeDay(date, counters, buffer);
        if (written < 0) {
            std::fprintf(stderr, "cannot write the logs\n");
            return 1;
        }
        bytes += written;
        const QString name = logFileName(QDateTime(date, QTime(0, 0)));
        allFiles << name;
        if (d < weekDays)
            weekFiles << name;
    }
    std::string().swap(buffer);
    std::printf("  %.1f MB, %lld records\n", double(bytes) / 1e6, 1440LL * 15 * days);

    std::printf("Week (%d days):\n", weekDays);
    const double weekWc = timeWc(weekFiles);
    const PassFigures week = timePass(first, first.addDays(weekDays - 1));
    std::printf("  pass %.3f s (window thread busy %.3f s, all threads %.3f s: %.0f ns a record), %lld records drawn,"
                " %.2f M records/s, pass / wc -l = %.2f, peak %ld kB\n",
                week.seconds, week.windowThreadCpu, week.processCpu, week.processCpu / double(std::max(1LL, week.lines)) * 1e9,
                week.lines, double(week.lines) / week.seconds / 1e6,
                week.seconds / weekWc, week.peakKb);

    std::printf("All (%d days):\n", days);
    const double allWc = timeWc(allFiles);
    const PassFigures all = timePass(first, last);
    std::printf("  pass %.3f s (window thread busy %.3f s, all threads %.3f s: %.0f ns a record), %lld records drawn,"
                " %.2f M records/s, pass / wc -l = %.2f, peak %ld kB\n",
                all.seconds, all.windowThreadCpu, all.processCpu, all.processCpu / double(std::max(1LL, all.lines)) * 1e9,
                all.lines, double(all.lines) / all.seconds / 1e6, all.seconds / allWc,
                all.peakKb);
    if (week.peakKb > 0 && all.peakKb > 0)
        std::printf("Peak memory, all / week = %.2f\n", double(all.peakKb) / double(week.peakKb));
    return 0;
}
