#pragma once
// The dates a report is asked for and the periods its rows are grouped by.
#include <QDate>
#include <QString>
#include <optional>

namespace corvane {

enum class Grouping { Day, Week, Month };

// A date typed as the logs name them, mm-dd-yyyy with two, two and four digits.
// Nothing for any other text or for a date the calendar does not have.
std::optional<QDate> parseDateText(const QString& text);
// The date as the logs name it.
QString dateTextOf(const QDate& date);

// The label of the period a day falls in: the log's date for a day, the ISO week
// (Monday first, "2025-W07", the week's own year) for a week, "MM-YYYY" for a month.
QString periodOf(const QDate& date, Grouping grouping);

std::optional<Grouping> parseGrouping(const QString& text);

} // namespace corvane
