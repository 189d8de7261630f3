// corvane-report as a user runs it: the report on standard output, what is missing on
// standard error, and the exit status.
#include "ReportLogs.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

// A status of -1 stands for a run without a normal exit, so it cannot pass for the 0 or 2 the
// tests expect.
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the built program as a separate process with the test folder as its working directory,
// since no folder is given among the arguments.
ProgramRun runProgram(const TestFolder& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(CORVANE_REPORT_PROGRAM), arguments);
    // Ends standard input, so a program that read from it would see the end and not wait.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace

TEST(ReportCommand, OutputErrorsAndStatus)
{
    TestFolder folder;
    LogWriter w;
    const QDate day(2025, 2, 12);
    folder.write(logName(day), w.records(day, 3, rawFor(550), {360, 361}));

    // Two days are asked for and only the first has a log: a missing day is reported but still
    // leaves the status at 0.
    const ProgramRun good = runProgram(folder, {"--from", "02-12-2025", "--to", "02-13-2025", "--format", "csv", "--cost", "12"});
    EXPECT_EQ(good.status, 0);
    EXPECT_TRUE(good.out.startsWith("period,unit,name,kwh,cost,logged_kwh,logged_hours,tariff_cost\n02-12-2025,3,,"))
        << good.out.constData();
    EXPECT_TRUE(good.err.contains("no log for 1 day: 02-13-2025\n")) << good.err.constData();
    EXPECT_FALSE(good.out.contains("no log")) << "the missing days go to standard error only";

    // A wrong argument gives status 2 and leaves standard output empty, so a redirected report
    // holds no half-written text.
    const ProgramRun bad = runProgram(folder, {"--from", "02-12-2025", "--by", "year"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.startsWith("corvane-report: --by takes day, week or month")) << bad.err.constData();
}

// A file name with a newline and a right-to-left override stays on the one line it is named on.
TEST(ReportCommand, EachMessageIsOneLineWhateverTheNamesHold)
{
    TestFolder folder;
    // The tariff file does not exist, so the program has to name it in an error, and the name
    // carries the awkward characters into the message.
    const ProgramRun run = runProgram(folder, {"--from", "02-12-2025", "--tariff", "/nonexistent/x\ncorvane-report: forged\u202e"});
    EXPECT_NE(run.status, 0);
    // A raw newline would let the rest of the name pass for a message of its own.
    EXPECT_FALSE(run.err.contains("\ncorvane-report: forged")) << run.err.constData();
    EXPECT_FALSE(run.err.contains("\u202e")) << run.err.constData();
    // The characters are written as escapes, not dropped, so the name can still be recognised.
    EXPECT_TRUE(run.err.contains("x\\x0acorvane-report: forged\\u{202e}")) << run.err.constData();
}
