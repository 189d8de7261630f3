// The circuit names reader takes any file, and the report's writers take any name it keeps:
// every unit's row, written as CSV and as JSON and read back by strict readers (RFC 4180
// fields with the formula mark; JSON that must parse whole), gives back the name as read.
// A period of every unit, each name as the file gave it or "" for an unnamed unit.
#include "report/CircuitNames.h"
#include "report/EnergyReport.h"
#include "report/ReportFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <deque>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

// One CSV record of `text` from `at`, strictly: a quoted field runs to a lone quote that a
// comma or the line end follows; an unquoted field holds no quote. The formula mark of a
// quoted field (a "'" before apostrophes and one of = + - @) is taken off. False for
// anything else. The fields are views of `text`, or of `store` where a field had to be
// unquoted; `marks` gets, field by field, whether it had the mark.
bool csvRecord(const QString& text, qsizetype& at, std::vector<QStringView>& fields, std::vector<bool>& marks,
               std::deque<QString>& store)
{
    fields.clear();
    marks.clear();
    for (;;) {
        QStringView field;
        bool marked = false;
        if (at < text.size() && text[at] == u'"') {
            const qsizetype start = ++at;
            bool doubled = false;
            for (;;) {
                const qsizetype quote = text.indexOf(u'"', at);
                if (quote < 0)
                    return false;
                at = quote + 1;
                if (at < text.size() && text[at] == u'"') {
                    doubled = true;
                    ++at;
                    continue;
                }
                break;
            }
            field = QStringView(text).mid(start, at - 1 - start);
            if (doubled) {
                store.push_back(field.toString().replace(QLatin1String("\"\""), QLatin1String("\"")));
                field = store.back();
            }
            qsizetype a = 0;
            while (a < field.size() && field[a] == u'\'')
                ++a;
            marked = a > 0 && a < field.size()
                && (field[a] == u'=' || field[a] == u'+' || field[a] == u'-' || field[a] == u'@');
            if (marked)
                field = field.mid(1);
        } else {
            const qsizetype start = at;
            while (at < text.size() && text[at] != u',' && text[at] != u'\n') {
                if (text[at] == u'"' || text[at] == u'\r')
                    return false;
                ++at;
            }
            field = QStringView(text).mid(start, at - start);
        }
        fields.push_back(field);
        marks.push_back(marked);
        if (at >= text.size())
            return false; // every record ends with a line end
        if (text[at] == u'\n') {
            ++at;
            return true;
        }
        if (text[at] != u',')
            return false;
        ++at;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CircuitNames circuits = parseCircuitNames(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<ReportRow> rows;
    for (const char* period : {"2025-W07"}) {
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
    std::vector<QStringView> fields;
    std::vector<bool> marks;
    std::deque<QString> store;
    if (!csvRecord(csv, at, fields, marks, store) || fields.size() != 8 || fields.front() != u"period")
        std::abort();
    for (const ReportRow& row : rows) {
        if (!csvRecord(csv, at, fields, marks, store) || fields.size() != 8 || fields[0] != row.period
            || fields[2] != row.name)
            std::abort();
        if (fields[1] != (row.unit == 0 ? QString() : QString::number(row.unit)))
            std::abort();
        // A name a spreadsheet would run as a formula is marked as text.
        qsizetype a = 0;
        while (a < row.name.size() && row.name[a] == u'\'')
            ++a;
        const bool formula = a < row.name.size()
            && (row.name[a] == u'=' || row.name[a] == u'+' || row.name[a] == u'-' || row.name[a] == u'@');
        if (marks[2] != formula)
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
