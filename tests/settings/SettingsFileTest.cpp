/*
 * Checks that the settings survive the trip between SettingsValues and the eleven-line text file,
 * and that damaged input still gives usable values. The text tests feed bytes to readSettings
 * together with the values in force, then compare the result with kDefaultFile or pass it back
 * through settingsText. Lines are known by position, so withLine and lineOf address them by
 * number. The later tests go through readSettingsFile, writeSettingsFile and loadSettingsFile on a
 * real disk, inside a TestFolder that must exist before a relative file name is used. expectSane
 * holds the rules that table-driven, hostile and randomly damaged input must all meet.
 */
#include "settings/SettingsFile.h"

#include "core/NumberText.h"
#include "core/RuntimeError.h"
#include "settings/Windows1252.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace corvane;

namespace corvane {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of SettingsValues. Without it a failed comparison would show raw bytes instead of the fields.
void PrintTo(const SettingsValues& v, std::ostream* os)
{
    *os << "{" << v.BaudRate << ", " << v.ComPort << ", " << v.calibration.bias << ", " << v.calibration.volts << ", '"
        << v.KwHrCost.toStdString() << "', '" << v.Currency.toStdString() << "', " << v.calibration.multiplier;
    for (const QString& d : v.Dates)
        *os << ", '" << d.toStdString() << "'";
    *os << "}";
}
} // namespace corvane

namespace {

// The exact bytes expected for default settings: value, tab, label, CR LF, eleven times over. The
// byte A3 is the pound sign in Windows-1252, so this is not UTF-8 text. The last line also ends in
// CR LF, which withLine and the cutting tests rely on.
const QByteArray kDefaultFile = "2400\tBaudrate\r\n"
                                "1\tComport val + 1\r\n"
                                "-410\tBias\r\n"
                                "240\tVolts RMS\r\n"
                                "1\tkW Hr cost\r\n"
                                "\xA3\tCurrency unit\r\n"
                                "1\tMultiply value\r\n"
                                "11-22-2007\tDisplay date setting\r\n"
                                "12-02-2007\tDisplay date setting\r\n"
                                "12-01-2007\tDisplay date setting\r\n"
                                "12-01-2007\tDisplay date setting\r\n";

// The default file with line n (1..11) replaced.
QByteArray withLine(int n, const QByteArray& line)
{
    // Splitting at LF leaves a CR on the end of each line and an empty twelfth piece after the
    // final LF. The new line therefore needs its own CR, and the join puts the final line end back
    // because of that empty piece.
    QList<QByteArray> lines = kDefaultFile.split('\n');
    lines[n - 1] = line + '\r';
    return lines.join('\n');
}

// Counts lines from 1 and expects CR LF endings: the split removes the LF and chopped(1) the CR.
// With LF-only text it would cut off a real character instead.
QByteArray lineOf(const QByteArray& file, int n) { return file.split('\n')[n - 1].chopped(1); }

// What must hold after reading any bytes at all.
void expectSane(const SettingsRead& r, const std::string& what)
{
    // The label passed as what names the input in each failure message, since many inputs share
    // these checks. The checks do not stop at the first failure, so one bad input reports every
    // rule it breaks.
    const SettingsValues& v = r.values;
    EXPECT_EQ(v.BaudRate, 2400) << what;
    EXPECT_TRUE(v.ComPort == 1 || v.ComPort == 2) << what;
    // The button index counts from 0 and the port from 1, so port 2 must give button 1.
    EXPECT_EQ(r.portButton, v.ComPort - 1) << what;
    EXPECT_TRUE(v.calibration.volts == 240 || v.calibration.volts == 110) << what;
    EXPECT_EQ(r.select110V, v.calibration.volts == 110) << what;
    // Both halves are checked so that NaN, infinity and plain oversized numbers all fail. The
    // limit itself is allowed, as it is for the multiplier.
    EXPECT_TRUE(std::isfinite(v.calibration.bias) && std::fabs(v.calibration.bias) <= 1e6) << what << " bias " << v.calibration.bias;
    EXPECT_TRUE(std::isfinite(v.calibration.multiplier) && std::fabs(v.calibration.multiplier) <= 1e6) << what << " mult " << v.calibration.multiplier;
    const double cost = leadingNumber(v.KwHrCost);
    EXPECT_TRUE(std::isfinite(cost) && std::fabs(cost) <= 1e9) << what << " cost " << v.KwHrCost.toStdString();
    // The cost is kept as text but must already be in the form numberText gives. A stored "12.50"
    // must thus have become "12.5", or the next save and read would change it.
    EXPECT_EQ(numberText(cost), v.KwHrCost) << what;
    EXPECT_LE(v.Currency.size(), 1) << what;
    for (const QString& d : v.Dates)
        EXPECT_LE(d.size(), 10) << what;
}

} // namespace

TEST(SettingsText, DefaultsGiveTheElevenLinesByteForByte)
{
    // Compares writing first and reading second, each against a fixed expectation, so that
    // matching mistakes in writer and reader cannot cancel out.
    EXPECT_EQ(settingsText(SettingsValues{}), kDefaultFile);
    const SettingsRead r = readSettings(kDefaultFile, SettingsValues{});
    EXPECT_EQ(r.values, SettingsValues{});
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.select110V);
    EXPECT_EQ(r.portButton, 0); // "Com 1", though the window is drawn with "Com 2" selected
    EXPECT_EQ(biasCaption(r.values.calibration.bias), QStringLiteral("Bias -410"));
    EXPECT_EQ(multiplierCaption(r.values.calibration.multiplier), QStringLiteral("Mult x 1"));
}

TEST(SettingsText, LineBreaksInABoxTextCannotPushTheLaterLinesDown)
{
    SettingsValues v;
    // CR and LF each turn into one space, which is why the expected cost line has two spaces
    // between 12 and 5.
    v.KwHrCost = QStringLiteral("12\r\n5");
    v.Dates[1] = QStringLiteral("12-\n02-2007");
    const QByteArray text = settingsText(v);
    EXPECT_EQ(text.count("\r\n"), 11);
    EXPECT_EQ(lineOf(text, 5), QByteArray("12  5\tkW Hr cost"));
    EXPECT_EQ(readSettings(text, SettingsValues{}).values.calibration.multiplier, 1);
}

TEST(ReadSettings, StoredValues)
{
    using Check = std::function<void(const SettingsRead&)>;
    // Each row replaces one line of the default file, reads it with default values in force and
    // runs its own check. A result equal to the default can therefore mean that the stored value
    // was refused.
    const struct {
        int line;
        QByteArray text;
        Check check;
    } cases[] = {
        {1, "9600\tBaudrate", [](const SettingsRead& r) {
             EXPECT_EQ(r.values.BaudRate, 2400);
             EXPECT_EQ(lineOf(settingsText(r.values), 1), QByteArray("2400\tBaudrate"));
         }},
        {4, "230\tVolts RMS", [](const SettingsRead& r) {
             EXPECT_TRUE(r.select110V);
             EXPECT_EQ(r.values.calibration.volts, 110);
             EXPECT_EQ(lineOf(settingsText(r.values), 4), QByteArray("110\tVolts RMS"));
         }},
        {4, "240.0\tVolts RMS", [](const SettingsRead& r) { EXPECT_FALSE(r.select110V); }},
        {4, "240.000001\tVolts RMS", [](const SettingsRead& r) { EXPECT_TRUE(r.select110V); }},
        {4, "110\tVolts RMS", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.volts, 110); }},
        {7, "1.23789\tMultiply value", [](const SettingsRead& r) {
             EXPECT_EQ(r.values.calibration.multiplier, 1.23789);
             EXPECT_EQ(multiplierCaption(r.values.calibration.multiplier), QStringLiteral("Mult x 1.23"));
             EXPECT_EQ(lineOf(settingsText(r.values), 7), QByteArray("1.23789\tMultiply value"));
         }},
        {7, "-0.0609756\tMultiply value",
         [](const SettingsRead& r) { EXPECT_EQ(multiplierCaption(r.values.calibration.multiplier), QStringLiteral("Mult x -0.07")); }},
        {2, "2.5\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 2); EXPECT_EQ(r.portButton, 1); }},
        {2, "1.5\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 2); }},
        {2, "2\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.portButton, 1); }},
        {2, "0.5\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 1); }},
        {2, "3\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 1); }},
        {2, "-2\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 1); }},
        {2, "70000\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 1); EXPECT_EQ(r.portButton, 0); }},
        {2, "65538\tComport val + 1", [](const SettingsRead& r) { EXPECT_EQ(r.values.ComPort, 1); }}, // 2 in 16 bits
        {6, "EUR\tCurrency unit", [](const SettingsRead& r) { EXPECT_EQ(r.values.Currency, QStringLiteral("E")); }},
        {6, "\x80\tCurrency unit", [](const SettingsRead& r) { EXPECT_EQ(r.values.Currency, QString(QChar(0x20AC))); }},
        {6, "\tCurrency unit", [](const SettingsRead& r) { EXPECT_EQ(r.values.Currency, QString()); }},
        {8, "1-2-2008\tDisplay date setting",
         [](const SettingsRead& r) { EXPECT_EQ(r.values.Dates[0], QStringLiteral("1-2-2008")); }},
        {11, "01-05-2008 and more\tDisplay date setting",
         [](const SettingsRead& r) { EXPECT_EQ(r.values.Dates[3], QStringLiteral("01-05-2008")); }},
        {5, "1,5\tkW Hr cost", [](const SettingsRead& r) {
             EXPECT_EQ(r.values.KwHrCost, QStringLiteral("1"));
             // The comma ends nothing: the lines after it keep their own values.
             EXPECT_EQ(r.values.Currency, QString(QChar(0x00A3)));
             EXPECT_EQ(r.values.calibration.multiplier, 1);
             EXPECT_EQ(r.values.Dates[3], QStringLiteral("12-01-2007"));
             EXPECT_TRUE(r.complete);
         }},
        {5, "12.50p\tkW Hr cost", [](const SettingsRead& r) { EXPECT_EQ(r.values.KwHrCost, QStringLiteral("12.5")); }},
        {5, "pence\tkW Hr cost", [](const SettingsRead& r) { EXPECT_EQ(r.values.KwHrCost, QStringLiteral("0")); }},
        {3, "letters\tBias", [](const SettingsRead& r) {
             EXPECT_EQ(r.values.calibration.bias, 0);
             EXPECT_EQ(biasCaption(r.values.calibration.bias), QStringLiteral("Bias 0"));
         }},
        {3, "-498\tBias", [](const SettingsRead& r) { EXPECT_EQ(biasCaption(r.values.calibration.bias), QStringLiteral("Bias -498")); }},
        {3, "  -12.75\tBias", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.bias, -12.75); }},
        {3, "999999\tBias", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.bias, 999999); }},
        {3, "-1000001\tBias", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.bias, -410); }},
        {7, "2000000\tMultiply value", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.multiplier, 1); }},
        {7, "0\tMultiply value", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.multiplier, 0); }},
        {5, "3" + QByteArray(400, '0') + "\tkW Hr cost", [](const SettingsRead& r) { EXPECT_EQ(r.values.KwHrCost, QStringLiteral("1")); }},
        {3, "0.0000000000000001\tBias", [](const SettingsRead& r) { EXPECT_EQ(r.values.calibration.bias, 0); }},
    };
    for (const auto& c : cases) {
        const QByteArray file = withLine(c.line, c.text);
        // The checks inside the table's lambdas carry no text of their own; this trace tells which
        // row failed.
        SCOPED_TRACE(c.text.toStdString());
        const SettingsRead r = readSettings(file, SettingsValues{});
        c.check(r);
        expectSane(r, c.text.toStdString());
    }
}

TEST(ReadSettings, ExtraLinesAreIgnoredAndVanishAtTheNextSave)
{
    const QByteArray file = withLine(4, "110\tVolts RMS") + "junk\r\n-5\tBias\r\n";
    const SettingsRead r = readSettings(file, SettingsValues{});
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.values.calibration.bias, -410);
    EXPECT_EQ(settingsText(r.values), withLine(4, "110\tVolts RMS"));
}

TEST(ReadSettings, MissingLinesKeepTheValuesInForceAndSayIncomplete)
{
    // These values differ from the default file, apart from the currency, so the checks can tell a
    // value that was read from one that was kept.
    SettingsValues inForce;
    inForce.ComPort = 2;
    inForce.calibration.volts = 110;
    inForce.calibration.multiplier = 0.5;
    inForce.Dates = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};

    QList<QByteArray> lines = kDefaultFile.split('\n');
    const QByteArray fiveLines = QList<QByteArray>(lines.begin(), lines.begin() + 5).join('\n') + '\n';
    const SettingsRead r = readSettings(fiveLines, inForce);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.values.ComPort, 1);    // read
    EXPECT_EQ(r.values.calibration.volts, 240); // read
    EXPECT_EQ(r.values.KwHrCost, QStringLiteral("1"));
    EXPECT_EQ(r.values.Currency, inForce.Currency);
    EXPECT_EQ(r.values.calibration.multiplier, 0.5);
    EXPECT_EQ(r.values.Dates, inForce.Dates);

    const SettingsRead empty = readSettings(QByteArray(), inForce);
    EXPECT_FALSE(empty.complete);
    EXPECT_EQ(empty.values.ComPort, 2);
    // The 110 V choice follows from the resulting volts, even if no volts line was read.
    EXPECT_TRUE(empty.select110V);
    EXPECT_EQ(empty.values.calibration.multiplier, 0.5);

    // Ten lines and a last one without its line end: all eleven are there.
    EXPECT_TRUE(readSettings(kDefaultFile.chopped(2), SettingsValues{}).complete);
    // Cuts just before the last date, leaving ten finished lines. The nothing after the tenth line
    // end must not count as an eleventh line, whereas an unfinished line with text in it does.
    EXPECT_FALSE(readSettings(kDefaultFile.left(kDefaultFile.lastIndexOf("12-01-2007")), SettingsValues{}).complete);
}

TEST(ReadSettings, AnyLineEndReadsTheSame)
{
    // Changes the bias so that the expected values differ from the defaults; a reader that failed
    // to split the lines and kept the defaults would be noticed.
    const QByteArray file = withLine(3, "-498\tBias");
    const SettingsValues expected = readSettings(file, SettingsValues{}).values;
    QByteArray lfOnly = file;
    lfOnly.replace("\r\n", "\n");
    QByteArray crOnly = file;
    crOnly.replace("\r\n", "\r");
    for (const QByteArray& variant : {lfOnly, crOnly}) {
        const SettingsRead r = readSettings(variant, SettingsValues{});
        EXPECT_EQ(r.values, expected);
        EXPECT_TRUE(r.complete);
    }
}

TEST(ReadSettings, EveryValueTheBoxesCanHoldComesBack)
{
    // Every character of the code page that a one-line box can hold, as currency and inside dates.
    QString characters;
    for (int b = 0; b < 256; ++b) {
        // Tab and line ends separate the parts of the file, so they cannot be part of a value that
        // comes back.
        if (b != '\t' && b != '\r' && b != '\n')
            characters += fromWindows1252(QByteArray(1, char(b)));
    }
    for (qsizetype i = 0; i < characters.size(); ++i) {
        SettingsValues v;
        v.Currency = characters.mid(i, 1);
        // Rotates through the four dates with i % 4 and takes a run of up to ten characters, the
        // longest a date may be. Near the end of the list the run gets shorter.
        v.Dates[std::size_t(i % 4)] = characters.mid(i, 10);
        const SettingsRead r = readSettings(settingsText(v), SettingsValues{});
        ASSERT_EQ(r.values, v) << "character " << i;
    }

    // The comparison afterwards is exact, so the written numbers need enough digits to give the
    // same double again. The cost texts are already in numberText form, since another spelling
    // would come back changed.
    const struct { double bias, multiply; std::int16_t port; double volts; const char* cost; } values[] = {
        {-410, 1, 1, 240, "1"},
        {-498, 0.0919736842105263, 2, 110, "12.5"},
        {0, 0.200669856459330, 1, 110, "0.001"},
        {1023, -0.0426829268292683, 2, 240, "-3"},
        {-0.5, 874.125, 1, 240, "15000"},
    };
    for (const auto& c : values) {
        SettingsValues v;
        v.calibration.bias = c.bias;
        v.calibration.multiplier = c.multiply;
        v.ComPort = c.port;
        v.calibration.volts = c.volts;
        v.KwHrCost = QString::fromLatin1(c.cost);
        v.Currency = QString(QChar(0x20AC));
        v.Dates = {QStringLiteral("01-31-2008"), QStringLiteral("1-2-2008"), QString(), QStringLiteral("x")};
        EXPECT_EQ(readSettings(settingsText(v), SettingsValues{}).values, v);
    }
}

TEST(ReadSettings, HostileFilesGiveSaneValues)
{
    // The order matters: the checks after the loop pick rows 4, 5 and 11 by index, so a new row
    // belongs at the end. Texts holding NUL bytes are given with an explicit length, because a
    // plain C string would end at the first NUL.
    const struct { const char* what; QByteArray file; } cases[] = {
        {"binary junk", QByteArray("\x00\xff\x01\x80\x9d\t\t\x00\x00\r\r\n\xfe", 13)},
        {"only tabs", QByteArray(1000, '\t')},
        {"only line ends", QByteArray(50, '\n')},
        {"huge line", QByteArray(5'000'000, '9')},
        {"huge bias", withLine(3, QByteArray(2'000'000, '7') + "\tBias")},
        {"huge negative multiplier", withLine(7, "-" + QByteArray(1000, '9'))},
        {"NaN texts", withLine(3, "NaN\tBias") + withLine(7, "nan")},
        {"infinity texts", withLine(3, "Infinity").replace("1\tMultiply", "-inf\tMultiply")},
        {"exponents", withLine(3, "1e999").replace("240\tVolts", "1E308\tVolts")},
        {"no line ends", QByteArray(kDefaultFile).replace("\r\n", "   ")},
        {"CR only, doubled", QByteArray(kDefaultFile).replace("\r\n", "\r\r")},
        {"port beyond 16 bits", withLine(2, "99999999999999999999999")},
        {"negative port", withLine(2, "-32769")},
        {"NUL inside values", withLine(6, QByteArray("\x00\x00", 2)).replace("-410", QByteArray("-4\x00" "10", 5))},
    };
    for (const auto& c : cases) {
        const SettingsRead r = readSettings(c.file, SettingsValues{});
        expectSane(r, c.what);
    }
    // Out-of-range numbers keep the values in force rather than saturating.
    EXPECT_EQ(readSettings(cases[4].file, SettingsValues{}).values.calibration.bias, -410);
    EXPECT_EQ(readSettings(cases[5].file, SettingsValues{}).values.calibration.multiplier, 1);
    EXPECT_EQ(readSettings(cases[11].file, SettingsValues{}).values.ComPort, 1);
}

TEST(ReadSettings, RandomlyDamagedFilesGiveSaneValuesThatSettleAfterOneSave)
{
    // The fixed seed repeats the same damage on each run of a build, so a reported iteration
    // number can be reproduced.
    std::mt19937 random(20071218);
    // Gives 0 to n - 1. n must be above 0, since the remainder by zero is undefined.
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    // The list contains a NUL on purpose. Its length is therefore taken with sizeof minus 1 for
    // the terminator; strlen would stop early and leave out the last byte.
    const char interesting[] = "0123456789.-+,\t\r\n eE\x80\xa3\x00\xff";

    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray file = kDefaultFile;
        const int damage = 1 + below(8);
        for (int d = 0; d < damage; ++d) {
            // Earlier damage may have removed everything, and below(0) is not allowed, so an empty
            // file uses position 0.
            const int at = file.isEmpty() ? 0 : below(int(file.size()));
            switch (below(5)) {
            case 0: // overwrite a byte
                if (!file.isEmpty())
                    file[at] = char(below(256));
                break;
            case 1: // insert a byte the reader cares about
                file.insert(at, interesting[below(int(sizeof interesting - 1))]);
                break;
            case 2: // drop a run
                // A run reaching past the end is simply cut short, and a length of 0 leaves the
                // file as it is.
                file.remove(at, below(20));
                break;
            case 3: // repeat a run
                file.insert(at, file.mid(at, below(40)));
                break;
            default: // a long digit run
                // Up to 399 digits, enough to pass the largest double, which has 309.
                file.insert(at, QByteArray(below(400), char('0' + below(10))));
                break;
            }
        }
        const std::string what = "iteration " + std::to_string(iteration);
        const SettingsRead first = readSettings(file, SettingsValues{});
        expectSane(first, what);
        // Once saved, a second save writes the same file.
        const SettingsRead second = readSettings(settingsText(first.values), SettingsValues{});
        // Compares the second reading with the third, not the first with the second: the values
        // need to be stable after one save, while the first save itself may still change
        // something.
        const SettingsRead third = readSettings(settingsText(second.values), SettingsValues{});
        ASSERT_TRUE(second.complete) << what;
        ASSERT_EQ(third.values, second.values) << what;
    }
}

TEST(SettingsFiles, WritesAndReadsTheFileOfTheWorkingFolder)
{
    test::TestFolder folder;
    EXPECT_EQ(readSettingsFile(), std::nullopt);

    // Longer than the settings text, so leftovers of the old content would show up in the
    // comparison below.
    folder.write(QStringLiteral("CorvaneSettings.txt"), QByteArray(5000, 'x'));
    SettingsValues v;
    v.calibration.bias = -498;
    writeSettingsFile(v);
    EXPECT_EQ(folder.read(QStringLiteral("CorvaneSettings.txt")), settingsText(v)); // no tail of the old file
    EXPECT_EQ(readSettingsFile(), settingsText(v));
    // Exactly one file may remain, so a temporary file left by the write would fail here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("CorvaneSettings.txt")});
}

TEST(SettingsFiles, SomethingThatIsNotAFileIsNotReadAndNotOverwritten)
{
    test::TestFolder folder;
    ASSERT_EQ(::mkfifo("CorvaneSettings.txt", 0600), 0);
    EXPECT_EQ(readSettingsFile(), std::nullopt); // returns at once instead of waiting for a writer
    // The pipe has to go first, as the folder made next takes the same name.
    ASSERT_TRUE(QFile::remove(QStringLiteral("CorvaneSettings.txt")));

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CorvaneSettings.txt")));
    EXPECT_EQ(readSettingsFile(), std::nullopt);
    // A try block instead of EXPECT_THROW, because the description must also name the file.
    try {
        writeSettingsFile(SettingsValues{});
        ADD_FAILURE() << "a folder in the file's place was written over";
    } catch (const RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("CorvaneSettings.txt"))) << e.description().toStdString();
    }
    EXPECT_TRUE(QFileInfo(QStringLiteral("CorvaneSettings.txt")).isDir());
    // The listing covers files and not folders, so the folder standing in the file's place does
    // not appear and an empty list is right.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{}) << "the file written aside was left behind";
}

TEST(SettingsFiles, AVanishedWorkingFolderGivesARuntimeError)
{
    test::TestFolder folder;
    // The process is still inside the removed folder, so relative names no longer lead anywhere.
    // Reading treats this like a missing file, while writing has to report it.
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    EXPECT_EQ(readSettingsFile(), std::nullopt);
    EXPECT_THROW(writeSettingsFile(SettingsValues{}), RuntimeError);
}

TEST(LoadSettings, AMissingFileIsWrittenFromTheValuesInForceAndRead)
{
    test::TestFolder folder;
    int saves = 0;
    // loadSettingsFile does not write by itself but calls this when there is no file, then reads
    // what was saved. The counter shows how often that happened.
    const auto save = [&] {
        ++saves;
        writeSettingsFile(SettingsValues{});
    };
    const SettingsRead loaded = loadSettingsFile(SettingsValues{}, save);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(folder.read(QStringLiteral("CorvaneSettings.txt")), kDefaultFile);
    EXPECT_EQ(loaded.values, SettingsValues{});
    EXPECT_TRUE(loaded.complete);
    EXPECT_EQ(loaded.portButton, 0);

    // A file already there is read, not rewritten.
    folder.write(QStringLiteral("CorvaneSettings.txt"), withLine(3, "-498\tBias").left(60));
    const SettingsRead second = loadSettingsFile(SettingsValues{}, save);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(second.values.calibration.bias, -498);
    EXPECT_FALSE(second.complete);
    EXPECT_EQ(folder.read(QStringLiteral("CorvaneSettings.txt")), withLine(3, "-498\tBias").left(60));
}

TEST(LoadSettings, AFileThatCannotBeCreatedLeavesTheValuesInForce)
{
    test::TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    SettingsValues inForce;
    inForce.calibration.bias = -498;
    inForce.ComPort = 2;
    std::optional<RuntimeError> failure;
    // The callback keeps the error to itself, so loadSettingsFile returns normally and must cope
    // with a file that is still absent after saving.
    const SettingsRead loaded = loadSettingsFile(inForce, [&] {
        try {
            writeSettingsFile(inForce);
        } catch (const RuntimeError& e) {
            failure = e;
        }
    });
    // Must be an ASSERT, since the next line reads through the optional.
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description().contains(QStringLiteral("CorvaneSettings.txt")));
    EXPECT_EQ(loaded.values, inForce);
    // Derived from port 2 in force, although nothing was read.
    EXPECT_EQ(loaded.portButton, 1);
    EXPECT_FALSE(loaded.complete);
}

TEST(SettingsFiles, APipeDeviceOrSocketIsNeitherReadNorReplaced)
{
    test::HangGuard guard(60);
    for (const test::Hostile kind : test::allHostileKinds()) {
        // A new folder for each kind, so that what one round leaves behind cannot be in the way of
        // the next.
        test::TestFolder folder;
        ASSERT_TRUE(test::makeHostile(settingsFileName(), kind)) << test::hostileName(kind);
        EXPECT_EQ(readSettingsFile(), std::nullopt) << test::hostileName(kind);
        try {
            writeSettingsFile(SettingsValues{});
            ADD_FAILURE() << test::hostileName(kind) << " was written over";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::PathFileAccess);
            EXPECT_TRUE(e.description().contains(QStringLiteral("not a plain file"))) << e.description().toStdString();
        }
        // isFile() looks through links and is true for a link to a plain file. The extra
        // isSymLink() test limits the failure to a plain file standing there itself.
        const QFileInfo after(settingsFileName());
        EXPECT_FALSE(after.isFile() && !after.isSymLink()) << test::hostileName(kind) << " replaced by a file";
    }
}

TEST(SettingsFiles, ALinkToASettingsFileElsewhereIsReadAndWrittenThrough)
{
    test::TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("elsewhere")));
    folder.write(QStringLiteral("elsewhere/CorvaneSettings.txt"), withLine(3, "-498\tBias"));
    // The target is relative and resolves from the folder holding the link, which is the test
    // folder.
    ASSERT_EQ(::symlink("elsewhere/CorvaneSettings.txt", "CorvaneSettings.txt"), 0);
    const auto bytes = readSettingsFile();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(readSettings(*bytes, SettingsValues{}).values.calibration.bias, -498);

    SettingsValues v;
    v.calibration.bias = -300;
    writeSettingsFile(v);
    // Replacing the name by a newly written file would turn the link into a plain file and leave
    // the target with its old content. Both are checked.
    EXPECT_TRUE(QFileInfo(QStringLiteral("CorvaneSettings.txt")).isSymLink()) << "the link stays";
    EXPECT_EQ(folder.read(QStringLiteral("elsewhere/CorvaneSettings.txt")), settingsText(v));

    // A link that leads nowhere (a disk not mounted) is not written through.
    ASSERT_EQ(::unlink("CorvaneSettings.txt"), 0);
    ASSERT_EQ(::symlink("elsewhere/gone/CorvaneSettings.txt", "CorvaneSettings.txt"), 0);
    // With the folder in place, only the final file is missing, so the system itself would allow
    // creating it through the link. The exception therefore shows a deliberate refusal and not
    // just a path that does not exist.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("elsewhere/gone")));
    EXPECT_THROW(writeSettingsFile(v), RuntimeError);
    EXPECT_FALSE(folder.exists(QStringLiteral("elsewhere/gone/CorvaneSettings.txt")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("CorvaneSettings.txt")).isSymLink());
}
