#pragma once
// A day's power per circuit for the page's chart, read from the day's log the way the
// recall pass reads it (same file reader, same display values) and priced in watts as the
// recall costing counts a record's energy. The day is cut into buckets (a pixel column
// each, or near it); a bucket keeps its first, lowest, highest and last reading, in the
// order they came, so a line drawn through what is kept covers the columns a line through
// every reading covers. A circuit gets at most four points a bucket however many readings
// the day holds.
#include "report/DayEnergy.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace corvane {

struct DaySeriesRequest {
    QString logPath;             // the day's log
    QDate date;
    int buckets = 720;           // 1..1440
    ReportSettings settings;     // the calibration (its voltage counts the watts)
    std::array<QString, 16> names; // by unit; empty for an unnamed one
    qint64 mostBytes = qint64(1) << 30; // a log longer than this is refused, not read to its end
};

struct PowerPoint {
    double minute; // of the day
    double watts;
};

struct CircuitSeries {
    int unit = 0;
    std::vector<PowerPoint> points; // in time order
};

struct DaySeries {
    enum class Outcome { Read, Missing, Failed };
    Outcome outcome = Outcome::Missing;
    QString problem;
    std::vector<CircuitSeries> circuits; // the units with readings, in unit order
};

DaySeries readDaySeries(const DaySeriesRequest& request);

// {"date", "buckets", "circuits": [{"unit", "name", "minute": [...], "power_w": [...]}]}
QByteArray daySeriesJson(const DaySeriesRequest& request, const DaySeries& series);

} // namespace corvane
