// The logger and the window program, fed the same stream at the same clock, write the same
// daily logs byte for byte: across midnight, with readings that are logged and not displayed,
// readings that are not logged, time packets and rejected packets among them.
#include "support/FakeDesktop.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "live/Weekday.h"
#include "logger/HeadlessLogger.h"
#include "settings/Startup.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace corvane;
using namespace corvane::test;

namespace {

struct Step {
    QDateTime at;
    QByteArray bytes;
};

// A December evening into the next day.
std::vector<Step> stream()
{
    const QDate day(2007, 12, 18);
    auto at = [&](int dayOffset, int h, int m, int s) { return QDateTime(day.addDays(dayOffset), QTime(h, m, s)); };
    std::vector<Step> steps;
    steps.push_back({at(0, 23, 59, 30), encodeReadingPacket(3, 500000, 1000) + encodeReadingPacket(11, 300000, 1000)});
    steps.push_back({at(0, 23, 59, 40), encodeTimePacket(3, 23, 59, 40) + QByteArray("\x01\x7f", 2)});
    steps.push_back({at(0, 23, 59, 50), encodeReadingPacket(3, 500000, 1000)});      // SubSmpl 0: logged, not shown
    steps.push_back({at(0, 23, 59, 59), encodeReadingPacket(11, 290000, 900)});      // negative: not logged
    steps.push_back({at(1, 0, 0, 0), encodeReadingPacket(3, 1012000, 2000)});        // the new day
    steps.push_back({at(1, 0, 0, 30), encodeReadingPacket(11, 700000, 2000) + encodeReadingPacket(3, 1520000, 3000)});
    steps.push_back({at(1, 0, 1, 10), encodeReadingPacket(3, 2990000, 4000)});       // average above 1023: logged
    steps.push_back({at(1, 0, 2, 0), encodeReadingPacket(7, 123456, 1000)});
    return steps;
}

std::map<QString, QByteArray> dailyLogs(const QString& folder)
{
    std::map<QString, QByteArray> logs;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("Mains*.txt")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            logs[name] = file.readAll();
    }
    return logs;
}

qsizetype lineCount(const std::map<QString, QByteArray>& logs)
{
    qsizetype lines = 0;
    for (const auto& [name, bytes] : logs)
        lines += bytes.count('\n');
    return lines;
}

// Feeds the steps, each at its time, waiting until the routine has read what was sent.
void feed(ScriptedSerialLink& link, ManualClock& clock, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        clock.set(step.at);
        runEventLoopFor(30); // a pass or two at the new time with nothing waiting
        link.deliver(step.bytes);
        ASSERT_TRUE(waitUntil([&] { return link.waiting() == 0; }));
        runEventLoopFor(30);
    }
}

std::map<QString, QByteArray> loggedByTheWindowProgram()
{
    TestFolder folder;
    ScriptedSerialLink link;
    ManualClock clock(stream().front().at.addSecs(-5));
    FakeDesktop desktop;
    Program program(link, clock, desktop);
    EXPECT_TRUE(program.startUp());
    program.mainWindow().showMaximisedFixed();
    program.mainWindow().findChild<QAbstractButton*>(QStringLiteral("StartIt"))->click();
    EXPECT_TRUE(program.acquisition().isRunning());
    feed(link, clock, stream());
    return dailyLogs(folder.path());
}

std::map<QString, QByteArray> loggedByTheLogger(QStringList& lines)
{
    TestFolder folder;
    ScriptedSerialLink link;
    ManualClock clock(stream().front().at.addSecs(-5));
    CorvaneModule module;
    prepareErrorTexts(module);
    module.DayNames = standardDayNames();
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; });
    logger.start();
    EXPECT_TRUE(logger.acquisition().isRunning());
    feed(link, clock, stream());
    int status = -1;
    QObject::connect(&logger, &HeadlessLogger::finished, [&](int s) { status = s; });
    logger.finish();
    EXPECT_TRUE(waitUntil([&] { return status >= 0; }));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(link.isOpen());
    return dailyLogs(folder.path());
}

} // namespace

TEST(SameRecords, TheLoggerWritesWhatTheWindowProgramWritesByteForByte)
{
    const auto window = loggedByTheWindowProgram();
    QStringList lines;
    const auto logger = loggedByTheLogger(lines);

    ASSERT_EQ(window.size(), 2u) << "both days";
    EXPECT_EQ(lineCount(window), 8);
    ASSERT_EQ(logger.size(), window.size());
    for (const auto& [name, bytes] : window) {
        ASSERT_TRUE(logger.count(name)) << name.toStdString();
        EXPECT_EQ(logger.at(name).toStdString(), bytes.toStdString()) << name.toStdString();
    }
    // The day file's change is one of the logger's event lines.
    EXPECT_EQ(lines.filter(QStringLiteral("Day file changed to Mains12-19-2007.txt")).size(), 1) << lines.join('\n').toStdString();
}
