// alert_demo: a generated household day written as daily logs into a folder, then replayed
// through the alert rules of that folder, printing the journal lines corvane-serve would give.
//
//   alert_demo DIR
//
// The day (02-10-2025): lights on circuit 1 morning and evening, a freezer on circuit 2 that
// cycles and then stops at 12:30, a kettle on circuit 3 boiled a few times and once left on at
// 07:05, a heater on circuit 4 in the evening. Each circuit reports every 30 s, in turn. The
// replay reads the logs as the recall window does (the default calibration: bias -410,
// multiplier 1, 240 V): display value = the interval's average less 410, 1100 of it 15 A;
// the day's energy counts only intervals up to ten minutes, at the flat 24.5 pence a kW/Hr.
#include "alerts/AlertEvaluator.h"
#include "alerts/AlertRulesFile.h"
#include "alerts/AlertText.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <array>
#include <cmath>
#include <cstdio>

using namespace corvane;

namespace {

const QDate kDay(2025, 2, 10);
constexpr double kVolts = 240, kBias = -410, kPencePerKwh = 24.5;

double wattsAt(int unit, int second)
{
    const double hour = second / 3600.0;
    switch (unit) {
    case 1: return (hour >= 6.5 && hour < 8.5) || (hour >= 17 && hour < 23) ? 180 : 12;
    case 2: {
        if (hour >= 12.5)
            return 3; // stopped: the controller's light alone
        return (second / 60) % 30 < 20 ? 95 : 6; // 20 min running, 10 min resting
    }
    case 3: {
        const bool leftOn = second >= 7 * 3600 + 300 && second < 7 * 3600 + 1500; // 07:05 to 07:25
        const bool boiled = (hour >= 10 && hour < 10 + 4.0 / 60) || (hour >= 15.5 && hour < 15.5 + 3.0 / 60);
        return leftOn || boiled ? 2150 : 0;
    }
    case 4: return hour >= 17.5 && hour < 22.5 ? 2400 : 0;
    }
    return 0;
}

// The interval average that the default calibration shows as watts.
qint64 averageFor(double watts)
{
    const double displayValue = watts / kVolts * 1100 / 15;
    return qint64(std::llround(displayValue - kBias));
}

void writeDay(const QString& folder)
{
    QFile log(QDir(folder).filePath(QStringLiteral("Mains%1.txt").arg(kDay.toString(QStringLiteral("MM-dd-yyyy")))));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(1);
    std::array<qint64, 5> totals{}, samples{};
    for (int second = 0; second < 86400; second += 30) {
        for (int unit = 1; unit <= 4; ++unit) {
            const int at = second + (unit - 1) * 7;
            totals[std::size_t(unit)] += averageFor(wattsAt(unit, at)) * 120;
            samples[std::size_t(unit)] += 120;
            const QTime time = QTime(0, 0).addSecs(at);
            log.write(QStringLiteral("%1\\%2\\%3\\%4\\%5\\\r\n")
                          .arg(kDay.toString(QStringLiteral("MM-dd-yyyy")), time.toString(QStringLiteral("HH:mm:ss")))
                          .arg(totals[std::size_t(unit)] % 2147483647)
                          .arg(samples[std::size_t(unit)])
                          .arg(unit)
                          .toLatin1());
        }
    }
}

struct UnitReplay {
    qint64 total = 0, samples = 0;
    QDateTime last;
    double todayKwh = 0, todayCost = 0;
};

int replay(const QString& folder)
{
    const AlertRulesRead rules = readAlertRules(folder);
    if (rules.status != AlertRulesRead::Status::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(rules.problem));
        return 2;
    }
    AlertEvaluator evaluator(rules.rules, kDay.startOfDay());
    QFile log(QDir(folder).filePath(QStringLiteral("Mains%1.txt").arg(kDay.toString(QStringLiteral("MM-dd-yyyy")))));
    if (!log.open(QIODevice::ReadOnly))
        return 1;
    std::array<UnitReplay, 16> units{};
    auto print = [](const std::vector<AlertEvent>& events) {
        for (const AlertEvent& event : events)
            std::printf("%s\n", qPrintable(alertJournalLine(event)));
    };
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine(4096).trimmed().split('\\');
        if (fields.size() < 5)
            continue;
        const QDateTime time(QDate::fromString(QString::fromLatin1(fields[0]), QStringLiteral("MM-dd-yyyy")),
                             QTime::fromString(QString::fromLatin1(fields[1]), QStringLiteral("HH:mm:ss")));
        const int unit = fields[4].toInt();
        if (unit < 1 || unit > 15 || !time.isValid())
            continue;
        UnitReplay& u = units[std::size_t(unit)];
        const qint64 total = fields[2].toLongLong(), samples = fields[3].toLongLong();
        const qint64 count = samples - u.samples;
        if (count <= 0)
            continue;
        const double displayValue = double((total - u.total) / count) + kBias;
        u.total = total;
        u.samples = samples;
        const double amps = std::floor(15000 * displayValue / 1100) / 1000;
        const double watts = amps * kVolts;
        if (u.last.isValid() && u.last.secsTo(time) <= 600) {
            const double kwh = watts * u.last.secsTo(time) / 3600.0 / 1000;
            u.todayKwh += kwh;
            u.todayCost += kwh * kPencePerKwh / 100;
        }
        u.last = time;
        print(evaluator.tick(time));
        print(evaluator.take({unit, time, watts, u.todayKwh, u.todayCost}, time));
    }
    print(evaluator.tick(kDay.addDays(1).startOfDay()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: alert_demo DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    if (!QFile::exists(QDir(folder).filePath(circuitsFileName()))) {
        QFile names(QDir(folder).filePath(circuitsFileName()));
        if (names.open(QIODevice::WriteOnly))
            names.write("1\tLights\n2\tFreezer\n3\tKettle\n4\tHeater\n");
    }
    if (!QFile::exists(QDir(folder).filePath(alertsFileName()))) {
        QFile rules(QDir(folder).filePath(alertsFileName()));
        if (rules.open(QIODevice::WriteOnly))
            rules.write("Kettle left on: Kettle above 1500 W for 10 min\n"
                        "Freezer stopped: Freezer below 40 W for 2 h\n"
                        "Dear day: total today above 3.50   # pounds, at 24.5 pence a kW/Hr\n");
    }
    writeDay(folder);
    return replay(folder);
}
