#pragma once
// A report's rows as text: a table for people, CSV and JSON for other programs.
// Costs are written as the recall window writes money (cut to two decimals), so a
// day's cost reads as the window shows it.
#include "report/EnergyReport.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvane {

enum class ReportFormat { Table, Csv, Json };

std::optional<ReportFormat> parseReportFormat(const QString& text);

// Whether every figure of a row can be written: its costs as money, its energies and hours
// as finite numbers. A cost or a calibration that overflows leaves figures that cannot.
bool writableFigures(const UnitEnergy& energy);
bool writableFigures(const std::vector<ReportRow>& rows);

// period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost, with a header line.
QByteArray reportCsv(const std::vector<ReportRow>& rows);
// {"rows": [{"period": ..., "unit": 3 or null, "name": ..., "kwh": ..., ...}, ...]}
QByteArray reportJson(const std::vector<ReportRow>& rows);
// Aligned columns with a header; a blank line after each period's total.
QByteArray reportTable(const std::vector<ReportRow>& rows);

QByteArray formatReport(const std::vector<ReportRow>& rows, ReportFormat format);

} // namespace corvane
