// Every installed program reads its command line the same way: --help and --version end with
// status 0, an unknown option or a bad value with a message and status 2. The window program
// keeps a device choice or lists the ports without a display, and without one otherwise says
// so and ends.
#include "support/TestFolder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

// Status -1 stands for a program that did not end normally, so it matches none of the statuses the
// tests expect (0, 1 and 2).
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs a program in folder without a display: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
Outcome runHeadless(const QString& program, const QStringList& arguments, const QString& folder)
{
    // A copy of the test's own environment, so everything except the removed display variables
    // reaches the program unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Outcome run;
    // Also taken when the program could not be started, since waitForFinished() returns false then
    // too; "did not end" in a failure can therefore mean a wrong path.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not end");
        return run;
    }
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The two streams are kept apart because the tests check that answers go to standard output
    // and refusals to standard error.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// One row of the table below. name is compared with what the program prints before its messages
// and its version; badValue is the whole argument list of the refusal run.
struct Program {
    const char* name;
    const char* path;
    QStringList badValue; // a known option with a value it refuses
};

// A program added here gets all four checks. Each row has to fail on a value, not on an unknown
// option: 02-30-2025, for example, is written like a date, but February has no 30th day.
const Program kPrograms[] = {
    {"corvane", CORVANE_PATH, {"--baud", "1200"}},
    {"corvane-demo", CORVANE_DEMO_PATH, {"--device", "/dev/ttyCorvaneAbsent3"}},
    {"corvane-logger", CORVANE_LOGGER_PATH, {"--port", "3"}},
    {"corvane-report", CORVANE_REPORT_PATH, {"--from", "02-30-2025"}},
    {"corvane-dump", CORVANE_DUMP_PATH, {"--port", "1", "--baud", "1200"}},
    {"corvane-serve", CORVANE_SERVE_PATH, {"--monitor", "a/b"}},
};

} // namespace

TEST(ProgramCommandLines, HelpVersionUnknownOptionAndBadValueAlike)
{
    TestFolder folder;
    for (const Program& program : kPrograms) {
        // The EXPECT checks do not stop the loop, so each failure needs the name of the program it
        // belongs to.
        SCOPED_TRACE(program.name);
        const QString path = QString::fromLatin1(program.path);

        const Outcome help = runHeadless(path, {"--help"}, folder.path());
        EXPECT_EQ(help.status, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.contains("--version")) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        const Outcome version = runHeadless(path, {"--version"}, folder.path());
        EXPECT_EQ(version.status, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, QString::fromLatin1(program.name) + " " + CORVANE_VERSION + "\n");

        const Outcome unknown = runHeadless(path, {"--no-such-option"}, folder.path());
        EXPECT_EQ(unknown.status, 2);
        // Compared in full, so a change to the wording in one program alone fails here.
        EXPECT_EQ(unknown.err, QString::fromLatin1(program.name)
                                   + ": unknown option \"--no-such-option\" (see --help)\n");
        EXPECT_TRUE(unknown.out.isEmpty());

        const Outcome bad = runHeadless(path, program.badValue, folder.path());
        EXPECT_EQ(bad.status, 2) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.startsWith(QString::fromLatin1(program.name) + ": ")) << bad.err.toStdString();
        // Exactly one line break means one complete line, without a usage text after it.
        EXPECT_EQ(bad.err.count(u'\n'), 1) << "one line: " << bad.err.toStdString();
    }
    // The folder was the working directory of every run above, so a file written to a relative
    // path would show up here, from --help and --version too.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << "nothing written by a refusal";
}

TEST(ProgramCommandLines, DeviceChoiceWorksWithoutADisplay)
{
    TestFolder folder;
    // A request to list, not a choice: the answer goes to standard output with status 0.
    const Outcome list = runHeadless(CORVANE_PATH, {"--device", "list"}, folder.path());
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("Com 1")) << list.out.toStdString();

    // Giving only a rate is enough to be kept. The file then has an empty first line, as no device
    // was named, and 9600 on the second. This is also the counterpart to the refused rate of 1200
    // in the table above.
    const Outcome numbered = runHeadless(CORVANE_PATH, {"--data", folder.path() + "/d", "--baud", "9600"}, folder.path());
    EXPECT_EQ(numbered.status, 0) << numbered.err.toStdString();
    EXPECT_EQ(folder.read("d/CorvaneDevice.txt"), QByteArray("\n9600\n")) << "kept, and no window opened";
}

// Status 1 sets a missing display apart from a refused command line, which ends with 2. The
// message also has to name the program that can log without a display.
TEST(ProgramCommandLines, TheWindowProgramWithoutADisplaySaysSoInOneLine)
{
    TestFolder folder;
    for (const char* path : {CORVANE_PATH, CORVANE_DEMO_PATH}) {
        const Outcome run = runHeadless(QString::fromLatin1(path), {"--data", folder.path() + "/made"}, folder.path());
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("no display")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("corvane-logger logs without one"));
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Both programs were given this same folder, so one check after the loop covers them both.
    EXPECT_FALSE(QDir(folder.path() + "/made").exists()) << "nothing is made for a window that cannot open";
}
