// corvane's command line: the data folder and the device choice it keeps beside the settings.
#include "CommandLine.h"

#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "device/DeviceChoice.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

// The program's name goes in front, so the caller's words start at argv[1] as they would from a
// shell. The vector is taken by value because argv needs writable text: its pointers lead into
// these strings and hold only until the function returns.
CommandLine read(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "corvane");
    std::vector<char*> argv;
    // The pointers are collected after the insert above, which moves the strings; taken earlier
    // they could dangle.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    return readCommandLine(int(argv.size()), argv.data(), QStringLiteral("corvane"));
}

} // namespace

TEST(CommandLine, WithoutOptionsNothingChanges)
{
    TestFolder folder;
    const CommandLine line = read({"-platform", "offscreen"}); // Qt's own are left to Qt
    EXPECT_FALSE(line.exitStatus.has_value());
    EXPECT_TRUE(line.options.dataFolder.isEmpty());
    // An empty text means success. With no data folder given, the working folder must stay the
    // test's own.
    EXPECT_EQ(applyFolderOptions(line.options), QString());
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_FALSE(folder.exists(kDeviceChoiceFileName)) << "no choice file appears by itself";
}

TEST(CommandLine, ScaleIsTakenAsGivenAndOtherwiseLeftToTheViewFileAndTheFit)
{
    TestFolder folder;
    EXPECT_EQ(read({"--scale", "1.5"}).options.designScale, 1.5);
    EXPECT_EQ(read({"--scale", "2", "-platform", "offscreen"}).options.designScale, 2.0);
    // 0.0 stands for "no scale given" and cannot be mistaken for a chosen one, since the accepted
    // range starts at 0.5.
    EXPECT_EQ(read({}).options.designScale, 0.0);
}

TEST(CommandLine, DataFolderIsMadeAndBecomesTheWorkingFolderWithTheDeviceChosenThere)
{
    TestFolder folder;
    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    // Two levels are missing below the test folder, so applying the options has to make the parent
    // as well.
    const QString data = folder.path() + "/Corvane/data";
    const CommandLine line = read({"--data", data.toStdString(), "--device", adapter.slavePath().toStdString(), "--baud",
                                   "9600"});
    ASSERT_FALSE(line.exitStatus.has_value()) << line.complaint.toStdString();
    EXPECT_EQ(line.options.device, adapter.slavePath()) << "a pseudo-terminal has no stable link: its own name";
    EXPECT_EQ(applyFolderOptions(line.options), QString());
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(data).canonicalPath());
    QFile file(data + "/" + kDeviceChoiceFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (adapter.slavePath() + "\n9600\n").toUtf8());

    // The usual speed and the numbered ports again: nothing left to keep, the file goes.
    QDir::setCurrent(folder.path());
    // The absolute --data path reaches the same folder although the working folder has moved back,
    // so this run meets the file written above.
    const CommandLine back = read({"--data", data.toStdString(), "--device", "numbered", "--baud", "2400"});
    EXPECT_EQ(applyFolderOptions(back.options), QString());
    EXPECT_FALSE(QFile::exists(data + "/" + kDeviceChoiceFileName));
}

TEST(CommandLine, TheDesktopEntrysTildeIsTheHomeFolder)
{
    // A tilde at the very start, alone or before a slash, stands for the home folder; one further
    // inside a path, as in the last case, is an ordinary character.
    EXPECT_EQ(read({"--data", "~/Corvane"}).options.dataFolder, QDir::homePath() + "/Corvane");
    EXPECT_EQ(read({"--data", "~"}).options.dataFolder, QDir::homePath());
    EXPECT_EQ(read({"--data", "/srv/x~/y"}).options.dataFolder, QString("/srv/x~/y"));
}

TEST(CommandLine, WrongOptionsEndWithStatus2AndHelpAndListEndAtOnce)
{
    TestFolder folder;
    // The text in "says" is only a piece of what is expected. It is looked for in output and
    // complaint joined, so a row does not tell which of the two carries it.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"--device", "/dev/ttyCorvaneAbsent9"}, 2, "/dev/ttyCorvaneAbsent9 is not a serial device here"},
        {{"--device", "/etc/hostname"}, 2, "is not a serial device here"},
        {{"--baud", "1200"}, 2, "--baud must be one of"},
        {{"--data"}, 2, "--data needs a value"},
        {{"--scale", "5"}, 2, "--scale must be a number from 0.5 to 4"},
        {{"--scale", "big"}, 2, "--scale must be a number from 0.5 to 4"},
        {{"--scale"}, 2, "--scale needs a value"},
        {{"--help"}, 0, "--data DIR"},
        {{"--help"}, 0, "--scale N"},
        {{"--device", "list"}, 0, "Com 1  "},
    };
    for (const auto& c : cases) {
        const CommandLine line = read(c.arguments);
        // Stops the test when there is no status, since the next line dereferences the optional.
        ASSERT_TRUE(line.exitStatus.has_value()) << c.says;
        EXPECT_EQ(*line.exitStatus, c.status) << c.says;
        EXPECT_TRUE((line.output + line.complaint).contains(QString::fromLatin1(c.says)))
            << (line.output + line.complaint).toStdString();
    }
    // Reading the options writes nothing, not even for a wrong device; only applyFolderOptions
    // touches the choice file.
    EXPECT_FALSE(folder.exists(kDeviceChoiceFileName));
}
