// The command line every program reads: a program that takes options only refuses a stray
// argument, after --help and --version have been answered; one that takes arguments is left them.
#include "core/ProgramCommandLine.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The same option object is registered by read() and used to look the value up afterwards, so the
// two cannot drift apart.
const QCommandLineOption kData(QStringLiteral("data"), QStringLiteral("folder"), QStringLiteral("dir"));

// Puts the program name in front of the words, since the parser takes the first entry as the name
// and not as an argument. An empty result means the program should go on and run; a filled one
// carries the exit status and the texts to print.
std::optional<ProgramExit> read(QCommandLineParser& parser, const QStringList& words, bool optionsOnly)
{
    CommandLineForm form;
    form.optionsOnly = optionsOnly;
    return readProgramCommandLine(parser, {kData}, QStringList{QStringLiteral("prog")} + words, QStringLiteral("prog"),
                                  form);
}

} // namespace

TEST(ProgramCommandLine, AProgramOfOptionsOnlyRefusesAStrayArgument)
{
    QCommandLineParser parser;
    // The d is used up as the value of --data, so just the last two words are stray, and the
    // message names both.
    const auto exit = read(parser, {QStringLiteral("--data"), QStringLiteral("d"), QStringLiteral("logs"), QStringLiteral("more")},
                           true);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 2);
    EXPECT_EQ(exit->out, QString());
    EXPECT_EQ(exit->err, QStringLiteral("prog: unexpected argument: logs more (see --help)\n"));
}

TEST(ProgramCommandLine, HelpAndVersionComeBeforeTheStrayArgument)
{
    QCommandLineParser help;
    const auto helped = read(help, {QStringLiteral("--help"), QStringLiteral("logs")}, true);
    ASSERT_TRUE(helped);
    EXPECT_EQ(helped->status, 0);
    EXPECT_TRUE(helped->err.isEmpty());
    EXPECT_TRUE(helped->out.contains(QStringLiteral("--data")));

    QCommandLineParser version;
    // The stray word comes first here, to show that its place on the line does not let it win over
    // --version.
    const auto told = read(version, {QStringLiteral("logs"), QStringLiteral("--version")}, true);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->status, 0);
    EXPECT_TRUE(told->out.startsWith(QStringLiteral("prog ")));
}

TEST(ProgramCommandLine, AProgramOfOptionsOnlyRunsWithoutArguments)
{
    QCommandLineParser parser;
    EXPECT_FALSE(read(parser, {QStringLiteral("--data"), QStringLiteral("d")}, true));
    // The caller's parser still holds the parsed values after read() returns.
    EXPECT_EQ(parser.value(kData), QStringLiteral("d"));
}

TEST(ProgramCommandLine, AProgramThatTakesArgumentsIsLeftThem)
{
    QCommandLineParser parser;
    EXPECT_FALSE(read(parser, {QStringLiteral("logs")}, false));
    EXPECT_EQ(parser.positionalArguments(), QStringList{QStringLiteral("logs")});
}

TEST(ProgramCommandLine, AnEndingIsTheProgramsOwnResultWithoutOptions)
{
    // endedBy needs a result type with these two members: it fills exit and leaves options empty,
    // which is how a caller tells an ending from a run.
    struct Line {
        std::optional<int> options;
        ProgramExit exit;
    };
    const Line line = endedBy<Line>(refusal(QStringLiteral("prog"), QStringLiteral("no")));
    EXPECT_FALSE(line.options);
    EXPECT_EQ(line.exit.status, 2);
    EXPECT_EQ(line.exit.err, QStringLiteral("prog: no (see --help)\n"));
}
