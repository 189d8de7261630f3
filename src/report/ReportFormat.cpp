#include "report/ReportFormat.h"

#include "recall/CostAccount.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {

// The columns after period, unit and name, as text.
struct Figures {
    QString kwh, cost, loggedKwh, loggedHours, tariffCost;
};

Figures figuresOf(const UnitEnergy& e)
{
    return {QString::number(e.kwHours, 'f', 3), moneyText(e.cost), QString::number(e.loggedKwHours, 'f', 3),
            QString::number(e.loggedHours, 'f', 2), moneyText(e.tariffCost)};
}

QString unitText(const ReportRow& row) { return row.unit == 0 ? QString() : QString::number(row.unit); }

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

std::optional<ReportFormat> parseReportFormat(const QString& text)
{
    if (text == QLatin1String("table"))
        return ReportFormat::Table;
    if (text == QLatin1String("csv"))
        return ReportFormat::Csv;
    if (text == QLatin1String("json"))
        return ReportFormat::Json;
    return std::nullopt;
}

QByteArray reportCsv(const std::vector<ReportRow>& rows)
{
    QString out = QStringLiteral("period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost\n");
    for (const ReportRow& row : rows) {
        const Figures f = figuresOf(row.energy);
        out += QStringList{csvField(row.period), unitText(row), csvField(row.name), f.kwh, f.cost, f.loggedKwh,
                           f.loggedHours, f.tariffCost}
                   .join(QLatin1Char(','));
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray reportJson(const std::vector<ReportRow>& rows)
{
    QJsonArray array;
    for (const ReportRow& row : rows) {
        const Figures f = figuresOf(row.energy);
        QJsonObject object;
        object.insert(QStringLiteral("period"), row.period);
        object.insert(QStringLiteral("unit"), row.unit == 0 ? QJsonValue() : QJsonValue(row.unit));
        object.insert(QStringLiteral("name"), row.name);
        object.insert(QStringLiteral("kwh"), f.kwh.toDouble());
        object.insert(QStringLiteral("cost"), f.cost.toDouble());
        object.insert(QStringLiteral("logged_kwh"), f.loggedKwh.toDouble());
        object.insert(QStringLiteral("logged_hours"), f.loggedHours.toDouble());
        object.insert(QStringLiteral("tariff_cost"), f.tariffCost.toDouble());
        array.append(object);
    }
    QJsonObject top;
    top.insert(QStringLiteral("rows"), array);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

QByteArray reportTable(const std::vector<ReportRow>& rows)
{
    const QStringList header{QStringLiteral("Period"), QStringLiteral("Unit"), QStringLiteral("Name"),
                             QStringLiteral("kWh"), QStringLiteral("Cost"), QStringLiteral("Logged kWh"),
                             QStringLiteral("Logged h"), QStringLiteral("Tariff")};
    std::vector<QStringList> cells;
    for (const ReportRow& row : rows) {
        const Figures f = figuresOf(row.energy);
        cells.push_back({row.period, unitText(row), row.name, f.kwh, f.cost, f.loggedKwh, f.loggedHours, f.tariffCost});
    }
    std::vector<int> width(std::size_t(header.size()));
    for (int c = 0; c < header.size(); ++c) {
        width[std::size_t(c)] = int(header[c].size());
        for (const QStringList& line : cells)
            width[std::size_t(c)] = std::max(width[std::size_t(c)], int(line[c].size()));
    }
    // Text columns to the left, figures to the right.
    auto lineOf = [&](const QStringList& line) {
        QStringList padded;
        for (int c = 0; c < line.size(); ++c)
            padded << (c < 3 ? line[c].leftJustified(width[std::size_t(c)]) : line[c].rightJustified(width[std::size_t(c)]));
        return padded.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    };
    QString out = lineOf(header);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += lineOf(cells[i]);
        if (rows[i].unit == 0 && i + 1 < cells.size())
            out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray formatReport(const std::vector<ReportRow>& rows, ReportFormat format)
{
    switch (format) {
    case ReportFormat::Table:
        return reportTable(rows);
    case ReportFormat::Csv:
        return reportCsv(rows);
    case ReportFormat::Json:
        return reportJson(rows);
    }
    return {};
}

} // namespace corvane
