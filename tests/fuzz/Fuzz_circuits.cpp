// The circuit names reader takes any file, and the report's writers take any name it keeps:
// every unit's row, written as CSV and as JSON and read back by strict readers (RFC 4180
// fields with the formula mark; JSON that must parse whole), gives back the name as read.
// Two periods of every unit, each name as the file gave it or "" for an unnamed unit.
#include "report/CircuitNames.h"
#include "report/EnergyReport.h"
#include "report/ReportFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

// One CSV record of `text` from `at`, strictly: a quoted field runs to a lone quote that a
// comma or the line end follows; an unquoted field holds no quote. The formula mark of a
// quoted field (a "'" before apostrophes and one of = + - @) is taken off. Nothing for
// anything else. `marks` gets, field by field, whether it had the mark.
std::optional<std::vector<QString>> csvRecord(const QString& text, qsizetype& at, std::vector<bool>* marks = nullptr)
{
    std::vector<QString> fields;
    for (;;) {
        QString field;
        if (at < text.size() && text[at] == u'"') {
            ++at;
            for (;;) {
                if (at >= text.size())
                    return std::nullopt;
                if (text[at] == u'"') {
                    if (at + 1 < text.size() && text[at + 1] == u'"') {
                        field += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at++];
            }
            qsizetype a = 0;
            while (a < field.size() && field[a] == u'\'')
                ++a;
            const bool marked = a > 0 && a < field.size()
                && (field[a] == u'=' || field[a] == u'+' || field[a] == u'-' || field[a] == u'@');
            if (marked)
                field.remove(0, 1);
            if (marks)
                marks->push_back(marked);
        } else {
            while (at < text.size() && text[at] != u',' && text[at] != u'\n') {
                if (text[at] == u'"' || text[at] == u'\r')
                    return std::nullopt;
                field += text[at++];
            }
            if (marks)
                marks->push_back(false);
        }
        fields.push_back(field);
        if (at >= text.size())
            return std::nullopt; // every record ends with a line end
        if (text[at] == u'\n') {
            ++at;
            return fields;
        }
        if (text[at] != u',')
            return std::nullopt;
        ++at;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CircuitNames circuits = parseCircuitNames(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<ReportRow> rows;
    for (const char* period : {"02-10-2025", "2025-W07"}) {
        for (int unit = 1; unit <= 15; ++unit) {
            UnitEnergy energy;
            energy.hasRecords = true;
            energy.kwHours = unit * 1.25;
            energy.cost = -unit * 0.5;
            rows.push_back({QString::fromLatin1(period), unit, circuits.of(unit), energy});
        }
        rows.push_back({QString::fromLatin1(period), 0, QStringLiteral("total"), {}});
    }

    const QString csv = QString::fromUtf8(reportCsv(rows));
    qsizetype at = 0;
    const auto header = csvRecord(csv, at);
    if (!header || header->size() != 8 || header->front() != QLatin1String("period"))
        std::abort();
    for (const ReportRow& row : rows) {
        std::vector<bool> marks;
        const auto fields = csvRecord(csv, at, &marks);
        if (!fields || fields->size() != 8 || (*fields)[0] != row.period || (*fields)[2] != row.name)
            std::abort();
        // A name a spreadsheet would run as a formula is marked as text.
        qsizetype a = 0;
        while (a < row.name.size() && row.name[a] == u'\'')
            ++a;
        const bool formula = a < row.name.size()
            && (row.name[a] == u'=' || row.name[a] == u'+' || row.name[a] == u'-' || row.name[a] == u'@');
        if (marks[2] != formula)
            std::abort();
        if ((*fields)[1] != (row.unit == 0 ? QString() : QString::number(row.unit)))
            std::abort();
    }
    if (at != csv.size())
        std::abort();

    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(reportJson(rows), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        std::abort();
    const QJsonArray read = json.object().value(QStringLiteral("rows")).toArray();
    if (read.size() != qsizetype(rows.size()))
        std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (read[qsizetype(i)].toObject().value(QStringLiteral("name")).toString() != rows[i].name)
            std::abort();
    return 0;
}
