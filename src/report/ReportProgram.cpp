/*
 * Runs one report from the argument list to the output bytes, messages and exit status.
 * parseOptions gathers the options as plain text, and run checks them, collects the logged days,
 * settings, tariff and circuit names into a ReportRequest, has energyReport compute the rows and
 * formats them. A request that cannot be met is thrown as BadRequest from wherever it is noticed,
 * and runReportProgram turns it into status 2. Days without a log and logs that cannot be read do
 * not stop the report; they become messages beside it.
 */
#include "report/ReportProgram.h"

#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "core/ProgramCommandLine.h"
#include "recall/CostAccount.h"
#include "report/EnergyReport.h"
#include "report/LoggedDays.h"
#include "report/ReportFormat.h"
#include "core/SmallFile.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <variant>

namespace corvane {

namespace {

// The values as typed, not yet checked: run parses the dates, the grouping, the format and the
// cost. The defaults of by and format go through the same parsers as typed text, so they must stay
// words those parsers know.
struct Options {
    QString data;
    QString from;
    QString to;
    QString by = QStringLiteral("day");
    QString format = QStringLiteral("table");
    // Optional, so that an option left out differs from one given empty: without --cost the
    // settings file's cost holds, while an empty --cost is refused as not a number.
    std::optional<QString> cost;
    std::optional<QString> tariff;
    std::optional<QString> circuits;
};

// Thrown for anything the user asked for that cannot be done as asked: status 2.
struct BadRequest {
    QString message;
};

const QString kProgram = QStringLiteral("corvane-report");

// The options, or how the program ends at once (the help, the version, a refusal).
std::variant<Options, ProgramExit> parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Energy and cost per unit from the daily logs in DIR (default: this folder).\n"
        "Columns: period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost; kwh and cost as\n"
        "the recall window counts them, logged_* only over the time the logging covered.\n"
        "Each period ends in a total row; several periods end in a total row of the whole range,\n"
        "its costs added unrounded and cut once, as the recall window's total is."));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("folder of the daily logs and the settings"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("first day"), QStringLiteral("MM-DD-YYYY"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("last day (default: the --from day)"),
                                QStringLiteral("MM-DD-YYYY"));
    const QCommandLineOption by(QStringLiteral("by"),
                                QStringLiteral("one row per unit and day, ISO week (2025-W07) or month (MM-YYYY)"),
                                QStringLiteral("day|week|month"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("table (default), csv or json"),
                                    QStringLiteral("table|csv|json"));
    const QCommandLineOption cost(QStringLiteral("cost"),
                                  QStringLiteral("cost of a kW/Hr in hundredths of the currency (default: the "
                                                 "settings file)"),
                                  QStringLiteral("C"));
    const QCommandLineOption tariff(QStringLiteral("tariff"),
                                    QStringLiteral("tariff file (default: DIR/CorvaneTariff.txt when it is there)"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption circuits(QStringLiteral("circuits"),
                                      QStringLiteral("unit names, number TAB name (default: DIR/CorvaneCircuits.txt "
                                                     "when it is there)"),
                                      QStringLiteral("FILE"));
    CommandLineForm form;
    form.optionsOnly = true;
    // The caller's list comes without the program's name, so the name is put back in front before
    // the list is read. A value here means the program ends now, with the help, the version or a
    // refusal.
    if (auto exit = readProgramCommandLine(parser, {data, from, to, by, format, cost, tariff, circuits},
                                           QStringList{kProgram} + arguments, kProgram, form))
        return *exit;
    Options options;
    options.data = parser.value(data);
    options.from = parser.value(from);
    options.to = parser.value(to);
    // Copied only when given, or the parser's empty value would replace the default. An empty --by
    // that was given does get through and is refused by parseGrouping later.
    if (parser.isSet(by))
        options.by = parser.value(by);
    if (parser.isSet(format))
        options.format = parser.value(format);
    if (parser.isSet(cost))
        options.cost = parser.value(cost);
    if (parser.isSet(tariff))
        options.tariff = parser.value(tariff);
    if (parser.isSet(circuits))
        options.circuits = parser.value(circuits);
    return options;
}

// Takes the option's name so that the refusal says which of the two dates is wrong.
QDate dateOption(const QString& name, const QString& text)
{
    const auto date = parseDateText(text);
    if (!date)
        throw BadRequest{QStringLiteral("%1 \"%2\" is not a date written mm-dd-yyyy").arg(name, text)};
    return *date;
}

// An absolute path is kept and a relative one is taken from folder: "../t.txt" from "/srv/logs"
// becomes "/srv/t.txt".
QString pathFrom(const QString& folder, const QString& path) { return QDir::cleanPath(QDir(folder).absoluteFilePath(path)); }

// An optional file of the data folder, or one named on the command line, which must then
// be there.
std::optional<QByteArray> readOwnFile(const QString& path, bool named, const QString& what, qint64 maxBytes)
{
    // named decides only what a missing file means: a refusal when the user asked for it, no value
    // when it is the default in the data folder. A file that is there but cannot be read is
    // refused in both cases, since leaving it out would change the figures without a word.
    const SmallFile file = readSmallFile(path, maxBytes);
    switch (file.status) {
    case SmallFile::Status::Ok:
        return file.bytes;
    case SmallFile::Status::Missing:
        if (named)
            throw BadRequest{QStringLiteral("%1 %2 does not exist").arg(what, path)};
        return std::nullopt;
    case SmallFile::Status::Failed:
        break;
    }
    throw BadRequest{QStringLiteral("cannot read %1 %2: %3").arg(what, path, file.problem)};
}

// Gives "path:line: message", for instance "/srv/logs/CorvaneTariff.txt:3: ..." for a mistake in
// the third line.
QString lineErrorText(const QString& path, const LineError& error)
{
    return QStringLiteral("%1:%2: %3").arg(path).arg(error.line).arg(error.message);
}

// The calibration and cost of the settings file, as the program reads it at start-up.
ReportSettings settingsOf(const QString& folder, QString& note)
{
    const QString path = QDir(folder).filePath(settingsFileName());
    // Unlike a tariff, a settings file that is missing or cannot be read does not stop the report:
    // values keeps its defaults and note tells the user so. note is left untouched when the file
    // was read.
    const SmallFile file = readSmallFile(path, 4 * 1024 * 1024);
    SettingsValues values;
    if (file.status == SmallFile::Status::Ok)
        values = readSettings(file.bytes, SettingsValues{}).values;
    else if (file.status == SmallFile::Status::Missing)
        note = QStringLiteral("corvane-report: no %1: the cost, bias, multiplier and voltage are the program's defaults\n")
                   .arg(printableLine(path));
    else
        note = QStringLiteral("corvane-report: cannot read %1 (%2): the program's defaults are used\n")
                   .arg(printableLine(path), printableLine(file.problem));
    ReportSettings settings;
    settings.calibration = values.calibration;
    // The settings hold the cost as text, so it is turned into a number here; run may replace it
    // afterwards with --cost.
    settings.kwHrCost = leadingNumber(values.KwHrCost);
    return settings;
}

// Days without a log are listed in stretches; past this many stretches only how many more.
constexpr std::size_t kMostMissingStretches = 20;

// The count covers all the runs, also those beyond the limit that dayRunsText does not spell out.
QString missingDaysText(const std::vector<DayRun>& runs)
{
    const qint64 days = dayCount(runs);
    return QStringLiteral("corvane-report: no log for %1 %2: %3\n")
        .arg(days)
        .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"))
        .arg(dayRunsText(runs, kMostMissingStretches));
}

// A cost or a price so big that the energy it prices overflows leaves no figure to write:
// the report is refused, naming what priced it.
void checkMoneyIsFinite(const std::vector<ReportRow>& rows, const QString& costText, const QString& tariffPath,
                        bool tariffRead)
{
    // Stops at the first row with a figure that cannot be written. An empty report passes.
    for (const ReportRow& row : rows) {
        const bool costFinite = writableMoney(row.energy.cost);
        if (costFinite && writableMoney(row.energy.tariffCost))
            continue;
        // The flat cost is blamed when the plain cost fails, even if the tariff cost fails too,
        // and when no tariff was read, as there is then nothing else to name. What remains is a
        // good plain cost beside a bad tariff cost, which points to the tariff's prices.
        if (!costFinite || !tariffRead)
            throw BadRequest{QStringLiteral("the cost of a kW/Hr %1 gives costs too large to write").arg(costText)};
        throw BadRequest{QStringLiteral("the prices of the tariff %1 give costs too large to write").arg(tariffPath)};
    }
}

// Checks the options that need no file first, so a mistyped date or format is refused before the
// data folder is touched. Throws BadRequest for a refusal and returns a result otherwise.
ReportProgramResult run(const QStringList& arguments, const QString& workingFolder)
{
    ReportProgramResult result;
    auto parsed = parseOptions(arguments);
    if (const ProgramExit* exit = std::get_if<ProgramExit>(&parsed)) {
        result.status = exit->status;
        result.out = exit->out.toUtf8();
        result.err = exit->err.toUtf8();
        return result;
    }
    // Refers into parsed, which therefore has to live until the end of the function.
    const Options& options = std::get<Options>(parsed);
    if (options.from.isEmpty())
        throw BadRequest{QStringLiteral("--from is needed")};
    const QDate from = dateOption(QStringLiteral("--from"), options.from);
    // A --to left out or empty means a report of the single day --from. The order check below then
    // compares equal dates, so its message never shows an empty --to.
    const QDate to = options.to.isEmpty() ? from : dateOption(QStringLiteral("--to"), options.to);
    if (to < from)
        throw BadRequest{QStringLiteral("--to %1 lies before --from %2").arg(options.to, options.from)};
    const auto grouping = parseGrouping(options.by);
    if (!grouping)
        throw BadRequest{QStringLiteral("--by takes day, week or month, not \"%1\"").arg(options.by)};
    const auto format = parseReportFormat(options.format);
    if (!format)
        throw BadRequest{QStringLiteral("--format takes table, csv or json, not \"%1\"").arg(options.format)};

    const QString folder = pathFrom(workingFolder, options.data.isEmpty() ? QStringLiteral(".") : options.data);
    if (!QFileInfo(folder).isDir())
        throw BadRequest{QStringLiteral("--data %1 is not a folder").arg(folder)};

    QString note;
    ReportRequest request;
    request.folder = folder;
    // A listing that broke off is refused: the days it did not reach would otherwise be reported
    // as days without a log.
    const LogListing listing = LogListing::of(folder);
    if (!listing.complete())
        throw BadRequest{QStringLiteral("cannot list the logs of %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(listing.errorNumber())))};
    request.days = loggedDaysIn(listing, from, to);
    request.rangeFirst = from;
    request.rangeLast = to;
    request.grouping = *grouping;
    // Must come before --cost is looked at, because it sets all the settings at once and would
    // overwrite the cost given there.
    request.settings = settingsOf(folder, note);
    if (options.cost) {
        bool ok = false;
        const double cost = options.cost->toDouble(&ok);
        if (!ok || !std::isfinite(cost))
            throw BadRequest{QStringLiteral("--cost \"%1\" is not a number").arg(*options.cost)};
        request.settings.kwHrCost = cost;
    }

    // A --tariff path is relative to the working folder, not to --data; only the default name is
    // looked for in the data folder. The circuit names below follow the same rule.
    const QString tariffPath = options.tariff ? pathFrom(workingFolder, *options.tariff) : QDir(folder).filePath(tariffFileName());
    if (const auto bytes = readOwnFile(tariffPath, bool(options.tariff), QStringLiteral("the tariff"), 1024 * 1024)) {
        auto parsed = Tariff::parse(*bytes);
        if (const LineError* error = std::get_if<LineError>(&parsed))
            throw BadRequest{lineErrorText(tariffPath, *error)};
        // Moved, not copied: a tariff block carries 1440 prices. Without a tariff file
        // request.tariff stays empty, and checkMoneyIsFinite is told so.
        request.tariff = std::get<Tariff>(std::move(parsed));
    }
    const QString circuitsPath =
        options.circuits ? pathFrom(workingFolder, *options.circuits) : QDir(folder).filePath(circuitsFileName());
    if (const auto bytes = readOwnFile(circuitsPath, bool(options.circuits), QStringLiteral("the circuit names"),
                                         kCircuitsFileLimit)) {
        request.circuits = parseCircuitNames(*bytes);
        // The names' parser collects its errors, but only the first is shown, as with the tariff,
        // whose parser stops at the first.
        if (!request.circuits.errors.empty())
            throw BadRequest{lineErrorText(circuitsPath, request.circuits.errors.front())};
    }

    const ReportResult report = energyReport(request);
    // Runs before anything is formatted. The cost is quoted as typed when --cost was given, else
    // as the number taken from the settings.
    checkMoneyIsFinite(report.rows, options.cost ? *options.cost : numberText(request.settings.kwHrCost), tariffPath,
                       bool(request.tariff));
    result.out = formatReport(report.rows, *format);
    QString err = note;
    // A day listed whose log was gone when it was read is missing too.
    std::vector<QDate> present;
    // set_difference needs both lists in ascending date order. With logs listed for the 1st, 2nd
    // and 4th and the 2nd gone when read, present holds the 1st and 4th; for a range up to the 5th
    // the days to report are then the 2nd, 3rd and 5th.
    std::set_difference(request.days.begin(), request.days.end(), report.missing.begin(), report.missing.end(),
                        std::back_inserter(present));
    const std::vector<DayRun> missing = daysWithout(present, from, to);
    if (!missing.empty())
        err += missingDaysText(missing);
    // An unreadable log raises the status to 1 though the output is still delivered; missing days
    // alone leave it at 0.
    for (const UnreadableDay& day : report.unreadable) {
        err += QStringLiteral("corvane-report: cannot read %1: %2\n")
                   .arg(printableLine(logPathOf(folder, day.date)), printableLine(day.problem));
        result.status = 1;
    }
    result.err = err.toUtf8();
    return result;
}

} // namespace

// Starts a fresh result for a refusal, so out is empty then and no half-made report reaches the
// caller. Other exceptions are not caught here.
ReportProgramResult runReportProgram(const QStringList& arguments, const QString& workingFolder)
{
    try {
        return run(arguments, workingFolder);
    } catch (const BadRequest& bad) {
        ReportProgramResult result;
        result.status = 2;
        result.err = refusal(kProgram, bad.message).err.toUtf8();
        return result;
    }
}

} // namespace corvane
