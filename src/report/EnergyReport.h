#pragma once
// Energy and cost per unit over a list of days, grouped by day, ISO week or month:
// the rows of corvane-report and of the recall window's CSV export.
#include "report/CircuitNames.h"
#include "report/DayEnergy.h"
#include "report/ReportPeriod.h"
#include "report/Tariff.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

struct ReportRequest {
    QString folder;          // where the daily logs lie
    std::vector<QDate> days; // in date order
    // The range asked for, which names the total of the whole range; without it, the
    // first and last of the days.
    QDate rangeFirst;
    QDate rangeLast;
    Grouping grouping = Grouping::Day;
    ReportSettings settings;
    std::optional<Tariff> tariff;
    CircuitNames circuits;
    std::array<bool, 16> units = allUnits(); // which units are read
    int threads = 0;                         // worker threads; 0 picks as many as are worth it
    // Set from another thread to end the report early, with no rows.
    std::shared_ptr<const std::atomic<bool>> stop;

    static std::array<bool, 16> allUnits()
    {
        std::array<bool, 16> all;
        all.fill(true);
        return all;
    }
};

struct ReportRow {
    QString period;
    int unit = 0; // 0 for the period's total row
    QString name; // the circuit's name, or "total"
    UnitEnergy energy;
};

struct UnreadableDay {
    QDate date;
    QString problem;
};

struct ReportResult {
    // Per period: its units in number order, then its total; after several periods, the
    // total of the whole range.
    std::vector<ReportRow> rows;
    // The whole range as one period: its units, then its total (nothing when no day was read).
    std::vector<ReportRow> whole;
    std::vector<QDate> missing;  // days without a log
    std::vector<UnreadableDay> unreadable;
};

// The days from first to last, both included.
std::vector<QDate> daysFrom(const QDate& first, const QDate& last);

// "11-16-2026 to 12-25-2026": the period label of a whole range.
QString rangeLabel(const QDate& first, const QDate& last);

QString logPathOf(const QString& folder, const QDate& date);

ReportResult energyReport(const ReportRequest& request);

} // namespace corvane
