/*
 * Feeds word lists to the logger's command-line parser in-process and checks which of two results
 * comes back. Either the options are set and hold what was asked for, or they are absent and the
 * exit part holds a status and a text. A refusal has status 2 with its text in err, while help has
 * status 0 with its text in out.
 */
#include "logger/LoggerOptions.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Puts a program name before the words, as argv has it, so parse({}) is the bare command.
LoggerCommandLine parse(std::initializer_list<const char*> words)
{
    QStringList arguments{QStringLiteral("corvane-logger")};
    for (const char* w : words)
        arguments << QString::fromUtf8(w);
    return parseLoggerCommandLine(arguments);
}

} // namespace

TEST(LoggerOptions, DefaultsLeaveEverythingToTheFolderAndItsSettings)
{
    const LoggerCommandLine line = parse({});
    ASSERT_TRUE(line.options);
    EXPECT_EQ(line.options->dataDir, "");
    EXPECT_EQ(line.options->device, "");
    // A port or speed that was not given reads as 0, a folder or device as empty text.
    EXPECT_EQ(line.options->port, 0);
    EXPECT_EQ(line.options->baud, 0);
}

TEST(LoggerOptions, TakesTheFolderTheDeviceOrPortAndASpeedOfTheTable)
{
    LoggerCommandLine line = parse({"--data", "/home/u/Corvane", "--device", "/dev/serial/by-id/usb-x", "--baud", "9600"});
    ASSERT_TRUE(line.options) << line.exit.err.toStdString();
    EXPECT_EQ(line.options->dataDir, "/home/u/Corvane");
    EXPECT_EQ(line.options->device, "/dev/serial/by-id/usb-x");
    EXPECT_EQ(line.options->baud, 9600);

    // A value may be the next word or follow an equals sign; one command line mixes both forms.
    line = parse({"--port", "2", "--baud=115200"});
    ASSERT_TRUE(line.options) << line.exit.err.toStdString();
    EXPECT_EQ(line.options->port, 2);
    EXPECT_EQ(line.options->baud, 115200);
}

TEST(LoggerOptions, RefusesWhatItCannotRunWith)
{
    // Each text need only be part of the message. "9600x" must be refused whole, not read as 9600
    // up to the first letter.
    const struct {
        std::initializer_list<const char*> words;
        const char* says;
    } cases[] = {
        {{"--port", "3"}, "--port must be 1 or 2"},
        {{"--port", "COM1"}, "--port must be 1 or 2"},
        {{"--baud", "1200"}, "--baud must be one of 115200, 57600, 38400, 19200, 9600, 4800, 2400"},
        {{"--baud", "9600x"}, "--baud must be one of"},
        {{"--device", "/dev/ttyS0", "--port", "1"}, "not both"},
        {{"--data", ""}, "--data needs a folder"},
        {{"--device"}, "--device needs a value"},
        {{"--speed", "9600"}, "unknown option \"--speed\""},
        {{"logs"}, "unexpected argument: logs"},
    };
    for (const auto& c : cases) {
        const LoggerCommandLine line = parse(c.words);
        EXPECT_FALSE(line.options) << c.says;
        EXPECT_EQ(line.exit.status, 2);
        EXPECT_TRUE(line.exit.err.contains(QString::fromUtf8(c.says))) << line.exit.err.toStdString();
    }
}

TEST(LoggerOptions, HelpNamesTheSignals)
{
    const LoggerCommandLine line = parse({"--help"});
    EXPECT_EQ(line.exit.status, 0);
    EXPECT_FALSE(line.options);
    for (const char* word : {"--data", "--device", "--port", "--baud", "SIGTERM", "SIGHUP"})
        EXPECT_TRUE(line.exit.out.contains(QLatin1String(word))) << word;
}
