// The web server over a folder of made-up logs, for the page tests and the page benchmark:
//
//   web_page_host --data DIR [--days N]
//
// writes N days of logs (default 40, today's up to now) and the circuit names into DIR,
// serves it on a free loopback port and prints "port N" on standard output. A follower
// stands in as a fake source; a line "reading UNIT WATTS" on standard input is a new
// reading of that unit, sent through the source's signal as the follower sends it, and
// "line WORD TEXT" changes the line.
#include "follow/FolderSource.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <array>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace corvane;

namespace {

class HostSource : public FolderSource {
public:
    const FolderState& state() const override { return m_state; }
    FolderState m_state;

    void reading(int unit, double watts)
    {
        for (CircuitState& c : m_state.circuits)
            if (c.unit == unit) {
                c.hasReading = true;
                c.powerW = watts;
                c.currentA = watts / 240;
                c.lastReading = QDateTime::currentDateTime();
                c.todayKwh += 0.01;
                c.todayCost += 0.003;
                m_state.time = c.lastReading;
                emit readingTaken(unit);
            }
    }
    void line(FolderLine word, const QString& text)
    {
        m_state.line = word;
        m_state.lineText = text;
        emit lineChanged();
    }
};

struct Unit {
    int number;
    const char* name;
    double base;  // display value, about a third of a watt each
    double swing;
};
const std::array<Unit, 4> kUnits{{{1, "Lights", 60, 40}, {3, "Kitchen", 150, 250}, {7, "Heat pump", 300, 120}, {12, "", 20, 10}}};

// A day's records, one for every unit every `step` minutes up to `lastMinute`, the
// cumulative figures running on as the device's do.
QByteArray dayLog(const QDate& date, int lastMinute, int step, std::array<std::int64_t, 16>& total,
                  std::array<std::int64_t, 16>& samples)
{
    QByteArray log;
    const QByteArray day = date.toString(QStringLiteral("MM-dd-yyyy")).toLatin1();
    for (int m = 0; m <= lastMinute; m += step)
        for (const Unit& u : kUnits) {
            const double shape = std::sin((m / 1440.0 + u.number * 0.1) * 6.283 * 2) * 0.5 + 0.5;
            const auto value = std::int64_t(u.base + u.swing * shape + (date.dayOfYear() % 7) * 3);
            total[std::size_t(u.number)] += (value + 410) * 10;
            samples[std::size_t(u.number)] += 10;
            char line[96];
            const int n = std::snprintf(line, sizeof line, "%s\\%02d:%02d:07\\%lld\\%lld\\%d\\\r\n", day.constData(),
                                        m / 60, m % 60, static_cast<long long>(total[std::size_t(u.number)]),
                                        static_cast<long long>(samples[std::size_t(u.number)]), u.number);
            log.append(line, n);
        }
    return log;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int dataAt = int(args.indexOf(QStringLiteral("--data")));
    const int daysAt = int(args.indexOf(QStringLiteral("--days")));
    if (dataAt < 0 || dataAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: web_page_host --data DIR [--days N]\n");
        return 2;
    }
    const QString folder = args[dataAt + 1];
    const int days = daysAt > 0 ? args.value(daysAt + 1).toInt() : 40;
    QDir().mkpath(folder);

    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    std::array<std::int64_t, 16> total{};
    std::array<std::int64_t, 16> samples{};
    for (int d = days - 1; d >= 0; --d) {
        const QDate date = today.addDays(-d);
        const int last = d == 0 ? now.hour() * 60 + now.minute() : 1439;
        if (!writeFile(QDir(folder).filePath(QStringLiteral("Mains%1.txt").arg(date.toString(QStringLiteral("MM-dd-yyyy")))),
                       dayLog(date, last, 2, total, samples)))
            return 1;
    }
    QByteArray names;
    for (const Unit& u : kUnits)
        if (*u.name)
            names += QByteArray::number(u.number) + '\t' + u.name + '\n';
    writeFile(QDir(folder).filePath(QStringLiteral("CorvaneCircuits.txt")), names);
    writeFile(QDir(folder).filePath(QStringLiteral("CorvaneTariff.txt")),
              "from 01-01-2000\nstanding 45.5\n00:30-07:30 7.5\n07:30-00:30 28.6\n");

    HostSource source;
    source.m_state.monitor = QStringLiteral("house-1");
    source.m_state.line = FolderLine::Up;
    source.m_state.time = QDateTime::currentDateTime();
    for (const Unit& u : kUnits) {
        CircuitState c;
        c.unit = u.number;
        c.name = QString::fromUtf8(u.name);
        c.hasReading = true;
        c.powerW = std::round(u.base * 3.27);
        c.currentA = c.powerW / 240;
        c.energyKwh = 100 + u.number;
        c.todayKwh = u.base * 3.27 * (now.hour() + 1) / 1000;
        c.todayCost = c.todayKwh * 0.245;
        c.lastReading = source.m_state.time;
        source.m_state.circuits.push_back(c);
    }

    WebOptions options;
    options.address.port = 0;
    options.version = QStringLiteral("test");
    WebServer server(folder, source, options);
    QString problem;
    if (!server.start(&problem)) {
        std::fprintf(stderr, "web_page_host: %s\n", qPrintable(problem));
        return 1;
    }
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("reading"))
                source.reading(words.value(1).toInt(), words.value(2).toDouble());
            else if (words.value(0) == QLatin1String("line"))
                source.line(words.value(1) == QLatin1String("up") ? FolderLine::Up : FolderLine::NoData,
                            words.mid(2).join(QLatin1Char(' ')));
        }
    });
    return app.exec();
}
