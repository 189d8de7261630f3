#include "report/ReportFormat.h"

#include "core/JsonText.h"
#include "recall/CostAccount.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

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

// A spreadsheet takes a cell that begins with one of these as a formula.
bool startsLikeFormula(QStringView text)
{
    return !text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@');
}

// A text cell, quoted when it holds a separator, a quote or a line end. A cell that a
// spreadsheet would run as a formula is quoted with a "'" in front, the usual mark of
// text there; so that the mark reads back unambiguously, a cell that is such a cell behind
// apostrophes of its own gets one more.
QString csvField(const QString& text)
{
    qsizetype apostrophes = 0;
    while (apostrophes < text.size() && text[apostrophes] == u'\'')
        ++apostrophes;
    const bool formula = startsLikeFormula(QStringView(text).mid(apostrophes));
    const bool quote = formula || text.contains(u',') || text.contains(u'"') || text.contains(u'\n')
        || text.contains(u'\r');
    if (!quote)
        return text;
    QString quoted;
    quoted.reserve(text.size() + 4);
    quoted += u'"';
    if (formula)
        quoted += u'\'';
    for (const QChar c : text) {
        if (c == u'"')
            quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

} // namespace

bool writableFigures(const UnitEnergy& e)
{
    return writableMoney(e.cost) && writableMoney(e.tariffCost) && std::isfinite(e.kwHours)
        && std::isfinite(e.loggedKwHours) && std::isfinite(e.loggedHours);
}

bool writableFigures(const std::vector<ReportRow>& rows)
{
    return std::all_of(rows.begin(), rows.end(), [](const ReportRow& row) { return writableFigures(row.energy); });
}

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
    // Written straight into the bytes, a row at a time: a year of rows by day is thousands.
    QByteArray out("period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost\n");
    out.reserve(out.size() + qsizetype(rows.size()) * 72);
    for (const ReportRow& row : rows) {
        const Figures f = figuresOf(row.energy);
        out += csvField(row.period).toUtf8();
        out += ',';
        if (row.unit != 0)
            out += QByteArray::number(row.unit);
        out += ',';
        out += csvField(row.name).toUtf8();
        for (const QString* figure : {&f.kwh, &f.cost, &f.loggedKwh, &f.loggedHours, &f.tariffCost}) {
            out += ',';
            out += figure->toLatin1();
        }
        out += '\n';
    }
    return out;
}

namespace {

// A figure as JSON gives it: the number its text stands for, at its shortest ("1e+05" for a
// whole 100000, where appendJsonNumber would write the digits).
void appendJsonFigure(QByteArray& out, const QString& figure)
{
    const double value = figure.toDouble();
    out += std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
}

} // namespace

QByteArray reportJson(const std::vector<ReportRow>& rows)
{
    // The layout of QJsonDocument's indented form, keys in its order, written without
    // building a document: a year of rows by day is thousands of objects.
    QByteArray out("{\n    \"rows\": [");
    out.reserve(out.size() + qsizetype(rows.size()) * 260);
    if (rows.empty())
        out += "\n    ]\n}\n";
    // A key on a line of its own, at the depth of a row's fields.
    const auto key = [&out](const char* name) {
        out += "\n            \"";
        out += name;
        out += "\": ";
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        const Figures f = figuresOf(row.energy);
        out += "\n        {";
        key("cost"), appendJsonFigure(out, f.cost), out += ',';
        key("kwh"), appendJsonFigure(out, f.kwh), out += ',';
        key("logged_hours"), appendJsonFigure(out, f.loggedHours), out += ',';
        key("logged_kwh"), appendJsonFigure(out, f.loggedKwh), out += ',';
        key("name"), appendJsonString(out, row.name), out += ',';
        key("period"), appendJsonString(out, row.period), out += ',';
        key("tariff_cost"), appendJsonFigure(out, f.tariffCost), out += ',';
        key("unit"), out += row.unit == 0 ? QByteArray("null") : QByteArray::number(row.unit);
        out += i + 1 < rows.size() ? "\n        }," : "\n        }\n    ]\n}\n";
    }
    return out;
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
