// The JSON writer writes the report without building a document; what it writes must be
// what QJsonDocument writes of the same rows, to the byte.
#include "recall/CostAccount.h"
#include "report/ReportFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Builds the expected bytes through Qt. QJsonObject keeps its keys sorted, so the order of the
// inserts below does not matter, and the writer under test has to put the keys out in that sorted
// order.
QByteArray documentOf(const std::vector<ReportRow>& rows)
{
    QJsonArray array;
    for (const ReportRow& row : rows) {
        const UnitEnergy& e = row.energy;
        QJsonObject object;
        object.insert(QStringLiteral("period"), row.period);
        // Unit 0 marks a total row and is written as null.
        object.insert(QStringLiteral("unit"), row.unit == 0 ? QJsonValue() : QJsonValue(row.unit));
        object.insert(QStringLiteral("name"), row.name);
        // Rounded as text and then read back, so the document holds the rounded number: a third
        // becomes 0.333.
        object.insert(QStringLiteral("kwh"), QString::number(e.kwHours, 'f', 3).toDouble());
        object.insert(QStringLiteral("cost"), moneyText(e.cost).toDouble());
        object.insert(QStringLiteral("logged_kwh"), QString::number(e.loggedKwHours, 'f', 3).toDouble());
        object.insert(QStringLiteral("logged_hours"), QString::number(e.loggedHours, 'f', 2).toDouble());
        object.insert(QStringLiteral("tariff_cost"), moneyText(e.tariffCost).toDouble());
        array.append(object);
    }
    QJsonObject top;
    top.insert(QStringLiteral("rows"), array);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

} // namespace

TEST(ReportFormat, JsonIsWhatAJsonDocumentOfTheRowsWrites)
{
    // Covers what JSON must escape (quotes, backslashes, control characters) and what may stay as
    // it is, with a character outside the 16-bit range, a null string, and a name that looks like
    // a total's.
    const QString names[] = {QStringLiteral("Lights"), QString(), QStringLiteral("Heat \"pump\" \\ back"),
                             QStringLiteral("tab\there\nline\r\x01\x1f\x7f"), QStringLiteral("Caf\u00e9 \u202e\u2028 \U0001F600"),
                             QStringLiteral("=SUM(A1)"), QStringLiteral("total")};
    // Both zeros, a value that rounds away to nothing at three decimals, and magnitudes where
    // number formatting changes its form.
    const double figures[] = {0, -0.0, 1.0 / 3, -2.5, 1e-9, 123456.789, 1e300, -1e300, 0.125};
    std::vector<ReportRow> rows;
    int unit = 0;
    for (const QString& name : names)
        for (const double x : figures) {
            UnitEnergy e;
            e.hasRecords = true;
            e.kwHours = x;
            // Each figure is derived differently from x, so two fields swapped in the writer would
            // show.
            e.cost = -x / 7;
            e.loggedKwHours = x * 3;
            e.loggedHours = x / 60;
            e.tariffCost = x + 0.005;
            // Units run from 0 to 15 and round again, which brings in the null of unit 0 as well.
            rows.push_back({QStringLiteral("2025-W07"), unit++ % 16, name, e});
        }
    EXPECT_EQ(reportJson(rows).toStdString(), documentOf(rows).toStdString());
    // No rows and a single row are the cases where the brackets and the commas between rows are
    // easiest to get wrong.
    EXPECT_EQ(reportJson({}).toStdString(), documentOf({}).toStdString());
    const std::vector<ReportRow> one(rows.begin(), rows.begin() + 1);
    EXPECT_EQ(reportJson(one).toStdString(), documentOf(one).toStdString());
}
