#pragma once
// /api/v1/report: corvane-report itself, run as a function with --format json on the
// served folder, so the answer is to the byte what the program prints for the same
// folder and options. The dates and the grouping come from a route that parsed them, and
// are written back in the program's own form: no text of the request reaches its
// command line.
#include "report/ReportPeriod.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace corvane {

struct ReportAnswer {
    int status = 200;   // 200, or 500 when the folder's tariff or circuit file is malformed
    QByteArray body;    // the report's JSON, or {"error": ...}
};

ReportAnswer answerReport(const QString& folder, const QDate& from, const QDate& to, Grouping by);

} // namespace corvane
