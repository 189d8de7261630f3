// corvane-report from its arguments to its output and exit status.
#include "ReportLogs.h"
#include "recall/QStringPrinting.h"

#include "report/CircuitNames.h"
#include "report/ReportPeriod.h"
#include "report/Tariff.h"
#include "support/HostileFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The tests here write log, tariff, settings and names files into a temporary folder, run the
// report on it through report(), and compare its status, output and error text. Status 0 means a
// report was given, 1 that a day in the range could not be read, and 2 that an option or a file
// was refused, with nothing on the output where the tests look at it. Most of them share this one
// day, so its date appears as 02-12-2025 in arguments, file names and expected rows; a change here
// must be made in those strings too.
const QDate kDay(2025, 2, 12);

// The figures expected elsewhere rest on this log. Unit 3 draws 7.5 A, with records at minutes 360
// and 361 (06:00 and 06:01), and unit 12 draws about 1.36 A at 12:00 and 12:01. A report by day
// therefore has three rows: unit 3, unit 12 and the total.
void writeDay(const TestFolder& folder)
{
    LogWriter w;
    folder.write(logName(kDay), w.records(kDay, 3, rawFor(550), {360, 361}) + w.records(kDay, 12, rawFor(100), {720, 721}));
}

// Writes the bytes as they are, NULs included and with no newline translation, over whatever the
// file held. A failed open or a short write gives false, which the caller asserts on, so a case
// never runs against half a file.
bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each case breaks one thing only, so the message can be tied to it. The good log is in the folder
// throughout, which means an empty output comes from the refusal and not from a lack of data.
TEST(ReportProgram, BadOptionsAreNamedAndEndWithStatusTwo)
{
    TestFolder folder;
    writeDay(folder);
    const struct {
        QStringList arguments;
        // A part of the error text, not the whole of it: paths and the rest of the sentence may
        // change without breaking the case.
        const char* message;
    } cases[] = {
        {{}, "--from is needed"},
        {{"--from", "2-12-2025"}, "--from \"2-12-2025\" is not a date"},
        {{"--from", "02-12-2025", "--to", "02-11-2025"}, "lies before --from"},
        {{"--from", "02-12-2025", "--by", "year"}, "--by takes day, week or month"},
        {{"--from", "02-12-2025", "--format", "xml"}, "--format takes table, csv or json"},
        {{"--from", "02-12-2025", "--cost", "cheap"}, "--cost \"cheap\" is not a number"},
        {{"--from", "02-12-2025", "--colour"}, "unknown option \"--colour\""},
        {{"--from"}, "--from needs a value"},
        {{"--from", "02-12-2025", "--data", "nowhere"}, "is not a folder"},
        {{"--from", "02-12-2025", "--tariff", "none.txt"}, "the tariff"},
    };
    for (const auto& c : cases) {
        const auto result = report(folder, c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.constData();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // Asking for help is not an error, though it comes without the --from that a report needs.
    EXPECT_EQ(report(folder, {"--help"}).status, 0);
}

TEST(ReportProgram, CircuitNamesInTheCsvAndJson)
{
    TestFolder folder;
    writeDay(folder);
    // The names hold a comma and double quotes, the two things that force a CSV cell into quotes,
    // with inner quotes doubled. The line endings are mixed on purpose: a \r left on the first
    // name would show up in the expected cell.
    folder.write(circuitsFileName(), "# our circuits\n3\tKitchen, ring\r\n12\tHeat \"pump\"\n");
    const auto csv = report(folder, {"--from", "02-12-2025", "--format", "csv", "--cost", "12"});
    ASSERT_EQ(csv.status, 0) << csv.err.constData();
    const QStringList lines = QString::fromUtf8(csv.out).split('\n', Qt::SkipEmptyParts);
    // A header, the two units and the day's total. The empty part after the last newline is
    // skipped by the split.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost"));
    // 7.5 A at 240 V from midnight to 06:01: 10.83 kW/Hr at 12.
    EXPECT_EQ(lines[1], QStringLiteral("02-12-2025,3,\"Kitchen, ring\",10.830,1.29,0.030,0.02,0.00"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("02-12-2025,12,\"Heat \"\"pump\"\"\",")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("02-12-2025,,total,"))) << lines[3].toStdString();

    const auto json = report(folder, {"--from", "02-12-2025", "--format", "json", "--cost", "12"});
    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value(QStringLiteral("rows")).toArray();
    // JSON has no header row, so one fewer than the lines of the CSV.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Kitchen, ring"));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("cost")).toDouble(), 1.29);
    // The total belongs to no unit: null here, an empty cell in the CSV.
    EXPECT_TRUE(rows[2].toObject().value(QStringLiteral("unit")).isNull());

    folder.write(circuitsFileName(), "3\tKitchen\n16\tNo such unit\n");
    const auto bad = report(folder, {"--from", "02-12-2025"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("CorvaneCircuits.txt:2: ")) << bad.err.constData();
}

TEST(ReportProgram, CircuitFileLines)
{
    // Line by line: 2 is blank and 3 a comment, both passed over but still counted; 4 has a space
    // where the tab belongs; 5 has an empty name; 6 repeats a name, which is allowed; 7 repeats
    // unit 1; 8 has a control character.
    const CircuitNames names = parseCircuitNames("1\tLights\n\n# comment\n2 Oven\n3\t\n4\tLights\n1\tAgain\n5\t\x01x\n");
    // The first name given to a unit stands; the later "Again" is an error and does not replace
    // it.
    EXPECT_EQ(names.of(1), QStringLiteral("Lights"));
    EXPECT_EQ(names.of(4), QStringLiteral("Lights"));
    EXPECT_TRUE(names.of(2).isEmpty());
    std::vector<int> lines;
    for (const LineError& e : names.errors)
        lines.push_back(e.line);
    // Parsing goes on after a bad line, so all four are listed, in file order.
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 7, 8}));
}

TEST(ReportProgram, SettingsGiveTheDefaultsAndAHostileFolderHoldsNothingUp)
{
    TestFolder folder;
    writeDay(folder);
    // Cost 24 and 110 V from the settings file: half the cost of 12 at 240 V, near enough.
    folder.write(QStringLiteral("CorvaneSettings.txt"),
                 "2400\tBaudrate\r\n1\tComport val + 1\r\n-410\tBias\r\n110\tVolts RMS\r\n24\tkW Hr cost\r\n"
                 "\xA3\tCurrency unit\r\n1\tMultiply value\r\n11-22-2007\tDisplay date setting\r\n"
                 "12-02-2007\tDisplay date setting\r\n12-01-2007\tDisplay date setting\r\n12-01-2007\tDisplay date setting\r\n");
    const auto result = report(folder, {"--from", "02-12-2025", "--format", "csv"});
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(result.err.isEmpty()) << result.err.constData();
    // No --cost is given, so both figures come from the file: 7.5 A at 110 V is 0.825 kW, over 361
    // minutes 4.964, and at 24 that gives 1.19. The name cell is empty because this folder has no
    // names file.
    EXPECT_TRUE(result.out.contains("\n02-12-2025,3,,4.964,1.19,")) << result.out.constData();

    // A pipe where the tariff would be, and a folder where a log would be.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("CorvaneTariff.txt"))).constData(), 0600), 0);
    const auto piped = report(folder, {"--from", "02-12-2025"});
    EXPECT_EQ(piped.status, 2);
    EXPECT_TRUE(piped.err.contains("not a regular file")) << piped.err.constData();
    // The pipe has to go first, or the next run would end with status 2 at the tariff and never
    // reach the logs.
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("CorvaneTariff.txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Mains02-13-2025.txt")));
    // The three days are one good log, one that is a folder and one that is missing. Only the
    // unreadable one makes the status 1; a missing day is merely reported, as the tests with
    // status 0 and a "no log" line show.
    const auto unreadable = report(folder, {"--from", "02-12-2025", "--to", "02-14-2025"});
    EXPECT_EQ(unreadable.status, 1) << "a day that could not be read is not a success";
    EXPECT_TRUE(unreadable.err.contains("Mains02-13-2025.txt: not a regular file")) << unreadable.err.constData();
    EXPECT_TRUE(unreadable.err.contains("no log for 1 day: 02-14-2025")) << unreadable.err.constData();
    EXPECT_TRUE(unreadable.out.contains("02-12-2025")) << "the days read are still reported";
}

TEST(ReportProgram, ATariffOrNamesFileThatIsNotWhatItSeemsIsNamedWithoutWaitingOrFillingMemory)
{
    // Made before anything else so that it covers the whole test: a device without an end or a
    // pipe without a writer would otherwise keep a run from ever returning.
    HangGuard guard(60);
    // A tariff of one-day blocks fills 11 KiB of prices per block: 1 MiB of them once took
    // 750 MB.
    QByteArray manyBlocks;
    // Each block is 30 bytes, so the loop stops at 33334 blocks and 1000020 bytes. That is under
    // the size limit of 1048576, which leaves the limit of 1000 blocks as the one that must catch
    // it.
    for (QDate day(1900, 1, 1); manyBlocks.size() < 1000000; day = day.addDays(1))
        manyBlocks += "from " + dateTextOf(day).toLatin1() + "\n00:00-00:00 1\n";
    QByteArray manyBadNames;
    // 30000 bad lines in 60000 bytes, below the 65536 allowed for this file, so the lines
    // themselves are parsed and refused.
    while (manyBadNames.size() < 60000)
        manyBadNames += "x\n";
    // Contents with a NUL in them are given with their length, since QByteArray would otherwise
    // stop at the NUL and the case would lose the very byte it is about.
    const struct {
        const char* file;
        // Puts the file, link, pipe or folder at the given path and tells whether that worked.
        std::function<bool(const QString&)> make;
        // A part of the expected error text; an empty string means that the run must succeed.
        const char* said;
    } cases[] = {
        {"CorvaneTariff.txt", [](const QString& n) { return makeHostile(n, Hostile::LinkToZero); }, "not a regular file"},
        {"CorvaneTariff.txt", [](const QString& n) { return makeHostile(n, Hostile::LinkToRandom); }, "not a regular file"},
        {"CorvaneTariff.txt", [](const QString& n) { return QDir().mkdir(n); }, "not a regular file"},
        {"CorvaneTariff.txt", [](const QString& n) { return QFile::link(QStringLiteral("gone/tariff.txt"), n); }, ""},
        {"CorvaneTariff.txt", [](const QString& n) { return makeSparseFile(n, qint64(1) << 30, "from 01-01-2025\n", "\n"); },
         "larger than 1048576 bytes"},
        {"CorvaneTariff.txt", [&](const QString& n) { return writeFile(n, manyBlocks); }, "at most 1000 blocks"},
        {"CorvaneTariff.txt", [](const QString& n) { return writeFile(n, QByteArray("from 01-01-2025\n\0\xff\x93 5\n", 23)); },
         "CorvaneTariff.txt:2: expected"},
        {"CorvaneCircuits.txt", [](const QString& n) { return makeHostile(n, Hostile::Fifo); }, "not a regular file"},
        {"CorvaneCircuits.txt", [](const QString& n) { return QDir().mkdir(n); }, "not a regular file"},
        {"CorvaneCircuits.txt", [](const QString& n) { return writeFile(n, QByteArray(100000, 'a')); }, "larger than 65536 bytes"},
        {"CorvaneCircuits.txt", [&](const QString& n) { return writeFile(n, manyBadNames); }, "CorvaneCircuits.txt:1: expected"},
        {"CorvaneCircuits.txt", [](const QString& n) { return writeFile(n, QByteArray("3\tKit\0chen\n", 11)); },
         "CorvaneCircuits.txt:1: the name holds a control character"},
        {"CorvaneCircuits.txt", [](const QString& n) { return writeFile(n, "3\tCaf\xe9 \x93" "quoted\x94\n"); }, ""},
    };
    // A peak does not fall again, so one reading before the loop and one after it bound the growth
    // of the greediest case.
    const long before = peakMemoryKb();
    for (const auto& c : cases) {
        // A new folder for each case, so that nothing made for one case is met by the next.
        TestFolder folder;
        writeDay(folder);
        ASSERT_TRUE(c.make(QString::fromLatin1(c.file))) << c.file << " " << c.said;
        const auto result = report(folder, {"--from", "02-12-2025"});
        if (*c.said) {
            EXPECT_EQ(result.status, 2) << c.file << " " << c.said;
            EXPECT_TRUE(result.err.contains(c.said)) << result.err.constData();
        } else {
            // Nothing there (a link that leads nowhere) or a file that reads as text.
            EXPECT_EQ(result.status, 0) << c.file << " " << result.err.constData();
            EXPECT_TRUE(result.out.contains("02-12-2025")) << result.out.constData();
        }
    }
    EXPECT_LT(peakMemoryKb() - before, 100 * 1024) << "peak memory grew by more than 100 MB";
}

TEST(ReportProgram, ARangeOfCenturiesCostsWhatItsLogsCost)
{
    HangGuard guard(60);
    TestFolder folder;
    writeDay(folder);
    // 400 days after 02-12-2025 is 03-19-2026, far enough away to leave a long stretch without
    // logs between the two.
    const QDate later = kDay.addDays(400);
    LogWriter w;
    folder.write(logName(later), w.records(later, 5, rawFor(300), {60, 61}));
    folder.write(QStringLiteral("Mains13-01-2025.txt"), "not a date the calendar has\r\n");
    const long before = peakMemoryKb();
    const auto result = report(folder, {"--from", "01-01-0001", "--to", "12-31-9999", "--format", "csv"});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    // The range has 3652059 days. Even eight bytes kept for each would come to about 28 MB and
    // break this limit.
    EXPECT_LT(peakMemoryKb() - before, 20 * 1024) << "the calendar's days are not held";
    const QStringList lines = QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
    // The header, three rows for the first day, two for the second (unit 5 and its total) and the
    // total of the range. Days without a log add no rows.
    ASSERT_EQ(lines.size(), 7) << result.out.constData();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("02-12-2025,3,")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("03-19-2026,5,"))) << lines[4].toStdString();
    // The range total adds the three units over both days, roughly 10.83, 3.93 and 1.00.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("01-01-0001 to 12-31-9999,,total,15.759,")))
        << "the range asked for, its total: " << lines[6].toStdString();
    // daysTo leaves out the day it starts from, hence the one added. The two days with logs are
    // taken off again in the message below.
    const qint64 days = QDate(1, 1, 1).daysTo(QDate(9999, 12, 31)) + 1;
    // The days around the two logs, once, as stretches; the name of no real day is no day.
    EXPECT_TRUE(result.err.endsWith(QStringLiteral("corvane-report: no log for %1 days: 01-01-0001 to 02-11-2025, "
                                                   "02-13-2025 to 03-18-2026, 03-20-2026 to 12-31-9999\n")
                                        .arg(days - 2)
                                        .toUtf8()))
        << result.err.constData();

    // With no log at all the whole range is a single stretch, and the status is still 0.
    TestFolder empty;
    const auto nothing = report(empty, {"--from", "01-01-0001", "--to", "12-31-9999", "--format", "json"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_TRUE(nothing.err.contains(QStringLiteral("no log for %1 days: 01-01-0001 to 12-31-9999\n").arg(days).toUtf8()))
        << nothing.err.constData();
}

TEST(ReportProgram, ManyStretchesWithoutALogAreCountedPastTheFirstTwenty)
{
    TestFolder folder;
    LogWriter w;
    // A log on every other day, offsets 0 to 58. The range runs to offset 59, so the 30 missing
    // days are 30 stretches of one day each, the last of them at its very end.
    for (int i = 0; i < 30; ++i)
        folder.write(logName(kDay.addDays(2 * i)), w.records(kDay.addDays(2 * i), 1, rawFor(100), {600}));
    const auto result = report(folder, {"--from", dateTextOf(kDay), "--to", dateTextOf(kDay.addDays(59))});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    QStringList listed;
    // The odd offsets 1 to 39 are the first twenty stretches; the ten after them are only counted.
    for (int i = 0; i < 20; ++i)
        listed << dateTextOf(kDay.addDays(2 * i + 1));
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("no log for 30 days: %1 and 10 more stretches\n").arg(listed.join(QStringLiteral(", "))).toUtf8()))
        << result.err.constData();
}

TEST(ReportProgram, MoneyTooLargeToWriteIsRefused)
{
    TestFolder folder;
    writeDay(folder);
    LogWriter w;
    // A second day with a log, so that a month's row has two days to add up.
    folder.write(logName(kDay.addDays(1)), w.records(kDay.addDays(1), 3, rawFor(550), {360, 361}));
    const struct {
        QByteArray tariff;
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{}, {"--cost", "1e308"}, "the cost of a kW/Hr 1e308 gives costs too large to write"},
        {{}, {"--cost", "-1e308"}, "the cost of a kW/Hr -1e308 gives costs too large to write"},
        // Each day's standing charge is writable; their sum over the month's two days is not.
        {"from 01-01-2025\nstanding 1.7e308\n00:00-24:00 5\n", {"--by", "month"}, "the prices of the tariff"},
        {"from 01-01-2025\n00:00-24:00 1e308\n", {"--cost", "1e308"}, "the cost of a kW/Hr 1e308"},
    };
    for (const auto& c : cases) {
        // An empty entry means no tariff file at all, not an empty one.
        if (!c.tariff.isEmpty())
            folder.write(tariffFileName(), c.tariff);
        // All three formats are tried, because each must refuse before any of its output is
        // written.
        for (const char* format : {"table", "csv", "json"}) {
            const auto result =
                report(folder, QStringList{"--from", "02-12-2025", "--to", "02-13-2025", "--format", format} + c.arguments);
            EXPECT_EQ(result.status, 2) << c.said << " " << format << " " << result.out.constData();
            EXPECT_TRUE(result.out.isEmpty()) << result.out.constData();
            EXPECT_TRUE(result.err.contains(c.said)) << result.err.constData();
        }
        // Taken away again so that the next case, and the run after the loop, are not priced by
        // this tariff.
        QFile::remove(QDir(folder.path()).filePath(tariffFileName()));
    }
    // The largest figures that are writable are written as figures.
    const auto big = report(folder, {"--from", "02-12-2025", "--format", "json", "--cost", "1e300"});
    ASSERT_EQ(big.status, 0) << big.err.constData();
    EXPECT_FALSE(big.out.contains("inf")) << big.out.constData();
    // 10.83 at 1e300, divided by 100, is about 1.08e299, just above the bound.
    EXPECT_GT(QJsonDocument::fromJson(big.out).object().value("rows").toArray()[0].toObject().value("cost").toDouble(), 1e299);
}

// A name that starts with =, +, - or @ gets an apostrophe in front and quotes around it in the
// CSV. A name that already has an apostrophe before such a character gets a second one, so the two
// can be told apart. A hyphen further in changes nothing.
TEST(ReportProgram, CircuitNamesThatASpreadsheetWouldRunAreMarkedAsTextInTheCsvOnly)
{
    TestFolder folder;
    LogWriter w;
    const struct {
        int unit;
        const char* name;
        const char* cell;
    } cases[] = {
        {1, "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {2, "+44 line", "\"'+44 line\""},
        {3, "-heat", "\"'-heat\""},
        {4, "@SUM(A1)", "\"'@SUM(A1)\""},
        {5, "'=quoted", "\"''=quoted\""},    // an apostrophe of its own is kept behind the mark
        {6, "'s room", "'s room"},           // not a formula: as it is
        {7, "Heat-pump", "Heat-pump"},
    };
    QByteArray names;
    for (const auto& c : cases)
        names += QByteArray::number(c.unit) + "\t" + c.name + "\n";
    QByteArray log;
    // One record is enough to give a unit its row; a unit with no record would leave its name
    // untested.
    for (const auto& c : cases)
        log += w.records(kDay, c.unit, rawFor(100), {600});
    folder.write(logName(kDay), log);
    folder.write(circuitsFileName(), names);

    const auto csv = report(folder, {"--from", "02-12-2025", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.constData();
    const QStringList lines = QString::fromUtf8(csv.out).split('\n', Qt::SkipEmptyParts);
    // A header and a total on top of one line for each case. The cases are in unit order, as the
    // rows are, so case i is line i + 1.
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 2);
    // The prefix runs to the comma after the name, so a cell with anything more in it fails as
    // well.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(lines[int(i) + 1].startsWith(QStringLiteral("02-12-2025,%1,%2,").arg(cases[i].unit).arg(QString::fromUtf8(cases[i].cell))))
            << lines[int(i) + 1].toStdString();

    const auto json = report(folder, {"--from", "02-12-2025", "--format", "json"});
    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value(QStringLiteral("rows")).toArray();
    // Only the total is added here, and the names must come back exactly as they stand in the
    // file, without a mark.
    ASSERT_EQ(rows.size(), int(std::size(cases)) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[int(i)].toObject().value(QStringLiteral("name")).toString(), QString::fromUtf8(cases[i].name));
}
