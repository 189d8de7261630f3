#include "web/DaySeries.h"

#include "core/SmallFile.h"
#include "recall/LogFileLines.h"
#include "recall/RecordTaking.h"
#include "report/ReportPeriod.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

namespace {

struct Kept {
    PowerPoint point;
    std::size_t order; // which reading of the day it was
};

struct Bucket {
    Kept first, low, high, last;
};

// One circuit's buckets, made when its first reading comes.
struct Reduction {
    std::vector<std::optional<Bucket>> buckets;

    void add(std::size_t bucket, const PowerPoint& point, std::size_t order)
    {
        std::optional<Bucket>& b = buckets[bucket];
        const Kept kept{point, order};
        if (!b) {
            b = Bucket{kept, kept, kept, kept};
            return;
        }
        if (point.watts < b->low.point.watts)
            b->low = kept;
        if (point.watts > b->high.point.watts)
            b->high = kept;
        b->last = kept;
    }

    std::vector<PowerPoint> points() const
    {
        std::vector<PowerPoint> out;
        for (const auto& b : buckets) {
            if (!b)
                continue;
            std::array<Kept, 4> kept{b->first, b->low, b->high, b->last};
            std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& c) { return a.order < c.order; });
            for (std::size_t i = 0; i < kept.size(); ++i)
                if (i == 0 || kept[i].order != kept[i - 1].order)
                    out.push_back(kept[i].point);
        }
        return out;
    }
};

DaySeries failed(const QString& problem)
{
    DaySeries series;
    series.outcome = DaySeries::Outcome::Failed;
    series.problem = problem;
    return series;
}

} // namespace

DaySeries readDaySeries(const DaySeriesRequest& request)
{
    LogFileLines file;
    switch (file.open(request.logPath)) {
    case LogFileLines::Opened::Ok:
        break;
    case LogFileLines::Opened::Missing:
        return DaySeries{};
    case LogFileLines::Opened::Failed:
        return failed(fileProblemText(file.errorNumber()));
    }
    const int buckets = std::clamp(request.buckets, 1, 1440);
    const double minutesPerBucket = 1440.0 / buckets;
    // Taken as a recall pass of this day alone takes its records: every unit, drawn, priced.
    RecordSettings settings;
    settings.trace = TraceSettings{request.settings.calibration, true};
    settings.kwHrCost = request.settings.kwHrCost;
    RecordTaking taking;
    taking.reset();
    std::array<std::optional<Reduction>, 16> units;
    std::size_t order = 0;
    qint64 bytes = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
    for (;;) {
        const auto next = file.nextLine(begin, end);
        if (next == LogFileLines::Next::End)
            break;
        if (next == LogFileLines::Next::Failed)
            return failed(fileProblemText(file.errorNumber()));
        bytes += next == LogFileLines::Next::Line ? qint64(end - begin) + 2 : qint64(LogFileLines::kBlockSize);
        if (bytes > request.mostBytes)
            return failed(QStringLiteral("longer than %1 bytes").arg(request.mostBytes));
        if (next != LogFileLines::Next::Line)
            continue;
        const TakenRecord taken = taking.takeLine(begin, end, LogFileLines::kReadableAfterLine, settings);
        if (!taken.isDrawn())
            continue;
        const double minute = taken.drawn.minuteOfDay;
        if (!(minute >= 0 && minute < 1440))
            continue;
        auto& unit = units[std::size_t(taken.drawn.unit)];
        if (!unit)
            unit = Reduction{std::vector<std::optional<Bucket>>(std::size_t(buckets))};
        const auto bucket = std::min(std::size_t(minute / minutesPerBucket), std::size_t(buckets - 1));
        unit->add(bucket, {minute, taken.price.watts}, order++);
    }
    DaySeries series;
    series.outcome = DaySeries::Outcome::Read;
    for (int u = 1; u <= 15; ++u)
        if (units[std::size_t(u)])
            series.circuits.push_back({u, units[std::size_t(u)]->points()});
    return series;
}

QByteArray daySeriesJson(const DaySeriesRequest& request, const DaySeries& series)
{
    QJsonArray circuits;
    for (const CircuitSeries& c : series.circuits) {
        QJsonArray minutes;
        QJsonArray watts;
        for (const PowerPoint& p : c.points) {
            minutes.append(p.minute);
            watts.append(std::round(p.watts * 10) / 10);
        }
        QJsonObject object;
        object.insert(QStringLiteral("unit"), c.unit);
        object.insert(QStringLiteral("name"), request.names[std::size_t(c.unit)]);
        object.insert(QStringLiteral("minute"), minutes);
        object.insert(QStringLiteral("power_w"), watts);
        circuits.append(object);
    }
    QJsonObject top;
    top.insert(QStringLiteral("date"), dateTextOf(request.date));
    top.insert(QStringLiteral("buckets"), std::clamp(request.buckets, 1, 1440));
    top.insert(QStringLiteral("circuits"), circuits);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

} // namespace corvane
