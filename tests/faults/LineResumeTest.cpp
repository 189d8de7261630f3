// The monitor's cable is pulled while the program logs, and the program carries on by itself
// once the device is back: a pseudo-terminal behind a link stands in for the device, and a new
// one behind the same link for the device plugged back in.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "core/Clock.h"
#include "device/DeviceChoice.h"
#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "live/Acquisition.h"
#include "live/LineKeeper.h"
#include "live/LineWatch.h"
#include "ui/MainWindow.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));
const QString kTodaysLog = QStringLiteral("Mains12-18-2007.txt");

// A reading of unit 4 and one of unit 9, at counts that grow with round; what each logs at
// the time given.
QByteArray readings(int round, const QDateTime& when, QList<QByteArray>& expected)
{
    QByteArray bytes;
    for (int unit : {4, 9}) {
        const quint32 samples = quint32(1000 * round);
        const quint32 total = samples * quint32(500 + unit);
        bytes += encodeReadingPacket(unit, total, samples);
        expected.append((dateText(when) + QLatin1Char('\\') + timeText(when) + QLatin1Char('\\')).toLatin1() + QByteArray::number(total)
                        + '\\' + QByteArray::number(samples) + '\\' + QByteArray::number(unit) + '\\');
    }
    return bytes;
}

// The whole program on COM1, which is a link in the test's folder to a pseudo-terminal.
class LineResume : public ::testing::Test {
protected:
    LineResume()
    {
        linkPath = folder.path() + QStringLiteral("/monitor");
        device = std::make_unique<PseudoTerminal>();
        pointLink(linkPath, device->slavePath());
        link.setDeviceResolver([this](int comPort) { return comPort == 1 ? linkPath : QString(); });
        LineKeeperTiming timing;
        timing.tickMs = 20;
        timing.lookMs = 50;
        h.program.lineKeeper().setTiming(timing);
    }

    void SetUp() override
    {
        ASSERT_TRUE(device->isValid());
        ASSERT_TRUE(h.startUp());
        h.clickMain(QStringLiteral("StartIt"));
        ASSERT_TRUE(link.isOpen());
    }

    QLabel& strip() { return *h.program.mainWindow().label(QStringLiteral("Label3")); }
    // The strip's whole text (it may be drawn cut short to fit).
    QString stripText() { return strip().text().isEmpty() ? QString() : strip().toolTip(); }

    QList<QByteArray> logged() { return crlfLines(folder.read(kTodaysLog)); }

    // Logs what is sent and waits until the log has it all.
    void sendAndWait(const QByteArray& bytes, const QList<QByteArray>& expected)
    {
        ASSERT_TRUE(device->write(bytes));
        ASSERT_TRUE(waitUntil([&] { return logged().size() >= expected.size(); })) << "not logged";
        runEventLoopFor(30);
        EXPECT_EQ(asText(logged()), asText(expected));
    }

    // The cable is pulled: the link dangles, as a by-id link does, and the line hangs up.
    void unplug()
    {
        pointLink(linkPath, folder.path() + QStringLiteral("/gone"));
        device->closeMaster();
        ASSERT_TRUE(waitUntil([&] { return !h.reports.empty(); })) << "the lost line was never reported";
    }

    // A new device at the same path, opened by the program.
    void plugIn()
    {
        device = std::make_unique<PseudoTerminal>();
        ASSERT_TRUE(device->isValid());
        ASSERT_TRUE(pointLink(linkPath, device->slavePath()));
        ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); })) << "the device back was not opened";
    }

    TestFolder folder;
    QString linkPath;
    std::unique_ptr<PseudoTerminal> device;
    QtSerialLink link;
    ManualClock clock{kAfternoon};
    ProgramHarness h{link, clock};
};

} // namespace

TEST_F(LineResume, ReportsTheLossOnceWaitsAndLogsOnWhenTheDeviceAnswersAgain)
{
    QList<QByteArray> expected;
    sendAndWait(readings(1, kAfternoon, expected), expected);
    EXPECT_EQ(stripText(), "");

    unplug();
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].number, "Error number 57");
    EXPECT_TRUE(h.mainShows(QStringLiteral("StopIt")));
    EXPECT_EQ(stripText(), waitingText(linkPath));
    runEventLoopFor(200); // a few looks at the dangling link
    EXPECT_EQ(h.reports.size(), 1u);

    clock.advanceMs(200 * 1000);
    plugIn();
    // Open, but the device has not said anything yet: still waiting.
    EXPECT_EQ(stripText(), waitingText(linkPath));
    const QDateTime back = clock.now();
    sendAndWait(readings(2, back, expected), expected);
    EXPECT_TRUE(h.program.acquisition().isRunning());
    EXPECT_EQ(stripText(), "Resumed at 14:08:53 after 3 min 20 s");
    EXPECT_EQ(h.reports.size(), 1u) << "one outage, one message";
    // The per-unit tables started afresh: the first reading after the gap is an interval of
    // its own, not one reaching back across the outage.
    EXPECT_EQ(h.program.module().Live.PrevSamples[4], 2000);

    // Still logging, each reading once.
    sendAndWait(readings(3, back, expected), expected);

    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));
    EXPECT_EQ(stripText(), "");
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
}

TEST_F(LineResume, StopWhileWaitingReturnsToIdleAndNothingReopens)
{
    QList<QByteArray> expected;
    sendAndWait(readings(1, kAfternoon, expected), expected);
    unplug();
    EXPECT_EQ(stripText(), waitingText(linkPath));

    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));
    EXPECT_EQ(stripText(), "");

    device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(pointLink(linkPath, device->slavePath()));
    ASSERT_TRUE(device->write(readings(2, kAfternoon, expected)));
    runEventLoopFor(300);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(h.program.acquisition().isRunning());
    EXPECT_EQ(logged().size(), 2); // only the readings from before the unplug
    EXPECT_EQ(h.reports.size(), 1u);
}

TEST_F(LineResume, StopAfterTheReopenButBeforeTheDeviceSpeaksClosesThePort)
{
    unplug();
    plugIn();
    ASSERT_TRUE(link.isOpen());
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(stripText(), "");
}

TEST_F(LineResume, ADeviceThatDiesAgainBeforeItSpeaksIsTheSameOutage)
{
    QList<QByteArray> expected;
    sendAndWait(readings(1, kAfternoon, expected), expected);
    unplug();

    plugIn();         // opened...
    unplug();         // ...and gone again before a word: no new message
    runEventLoopFor(200);
    EXPECT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(stripText(), waitingText(linkPath));

    clock.advanceMs(45 * 1000);
    plugIn();
    sendAndWait(readings(2, clock.now(), expected), expected);
    EXPECT_EQ(stripText(), "Resumed at 14:06:18 after 45 s");
    EXPECT_EQ(h.reports.size(), 1u);
}

TEST_F(LineResume, ASilentLineIsNamedAfterTwoMinutesAndQuietAgainWithData)
{
    const QString said = silentText(QStringLiteral("COM1 (") + linkPath + QLatin1Char(')'), 2, 2400);
    EXPECT_EQ(said, QStringLiteral("No data from COM1 (%1) for 2 minutes \u2014 check the cable and the speed (2400 baud)")
                        .arg(linkPath));
    clock.advanceMs(119 * 1000);
    runEventLoopFor(100);
    EXPECT_EQ(stripText(), "");
    clock.advanceMs(1000);
    ASSERT_TRUE(waitUntil([&] { return stripText() == said; })) << stripText().toStdString();
    EXPECT_EQ(h.reports.size(), 0u) << "silence is no failure";

    QList<QByteArray> expected;
    sendAndWait(readings(1, clock.now(), expected), expected);
    EXPECT_EQ(stripText(), "");

    h.clickMain(QStringLiteral("StopIt"));
    clock.advanceMs(600 * 1000);
    runEventLoopFor(100);
    EXPECT_EQ(stripText(), "") << "Idle says nothing";
}

TEST(LineResumeByChosenName, TheChosenDevicesStableNameIsWaitedForAndReopenedNotTheNumberedPort)
{
    // The device-choice file names the adapter by a stable link (as /dev/serial/by-id names
    // are); COM1 is another device altogether, which must not be taken for it.
    TestFolder folder;
    const QString byId = folder.path() + QStringLiteral("/usb-Monitor_A600XYZ-if00-port0");
    auto adapter = std::make_unique<PseudoTerminal>();
    PseudoTerminal com1;
    ASSERT_TRUE(adapter->isValid() && com1.isValid());
    ASSERT_TRUE(pointLink(byId, adapter->slavePath()));
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? com1.slavePath() : QString(); });
    DeviceChoice choice;
    choice.device = byId;
    link.setDeviceChoice(choice);
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    LineKeeperTiming timing;
    timing.lookMs = 50;
    h.program.lineKeeper().setTiming(timing);
    ASSERT_TRUE(h.startUp());
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return adapter->openedAsPort(); }));

    QList<QByteArray> expected;
    ASSERT_TRUE(adapter->write(readings(1, kAfternoon, expected)));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(kTodaysLog)).size() == 2; }));

    ASSERT_TRUE(pointLink(byId, folder.path() + QStringLiteral("/unplugged")));
    adapter->closeMaster();
    ASSERT_TRUE(waitUntil([&] { return !h.reports.empty(); }));
    runEventLoopFor(300);
    EXPECT_FALSE(com1.openedAsPort()) << "the numbered port was opened in the adapter's place";
    EXPECT_FALSE(link.isOpen());

    adapter = std::make_unique<PseudoTerminal>(); // plugged in again, maybe as another ttyUSB
    ASSERT_TRUE(adapter->isValid());
    ASSERT_TRUE(pointLink(byId, adapter->slavePath()));
    ASSERT_TRUE(waitUntil([&] { return adapter->openedAsPort(); })) << "the adapter back was not opened";
    ASSERT_TRUE(adapter->write(readings(2, kAfternoon, expected)));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(kTodaysLog)).size() == 4; }));
    EXPECT_EQ(asText(crlfLines(folder.read(kTodaysLog))), asText(expected));
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
}

TEST(LineResumeAfterStart, AStartWithoutTheDeviceIsToldOnceAndLogsByItselfOnceTheDeviceIsPluggedIn)
{
    // The cable is not in when Start is pressed: the report says logging begins by itself, and
    // it does, with no second message and no further click.
    TestFolder folder;
    const QString linkPath = folder.path() + QStringLiteral("/monitor");
    ASSERT_TRUE(pointLink(linkPath, folder.path() + QStringLiteral("/not-plugged-in")));
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? linkPath : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    LineKeeperTiming timing;
    timing.lookMs = 50;
    h.program.lineKeeper().setTiming(timing);
    h.quickRetries();
    ASSERT_TRUE(h.startUp());

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return !h.reports.empty(); })) << "the absent device was never reported";
    EXPECT_EQ(h.reports[0].number, "Error number 68");
    EXPECT_TRUE(h.reports[0].explanation.contains(QLatin1String("logging starts by itself")))
        << h.reports[0].explanation.toStdString();
    EXPECT_FALSE(h.reports[0].explanation.contains(QLatin1String("press Start")))
        << "Start is not shown while the program waits: " << h.reports[0].explanation.toStdString();
    EXPECT_TRUE(h.mainShows(QStringLiteral("StopIt")));
    QLabel& strip = *h.program.mainWindow().label(QStringLiteral("Label3"));
    // The keeper starts waiting once the report's turn of the event loop is over.
    EXPECT_TRUE(waitUntil([&] { return strip.toolTip() == waitingToOpenText(linkPath); }))
        << strip.toolTip().toStdString();

    auto device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    ASSERT_TRUE(pointLink(linkPath, device->slavePath()));
    ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); })) << "the device plugged in was not opened";
    QList<QByteArray> expected;
    ASSERT_TRUE(device->write(readings(1, kAfternoon, expected)));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(kTodaysLog)).size() >= expected.size(); }))
        << "nothing logged once the device was plugged in";
    EXPECT_EQ(asText(crlfLines(folder.read(kTodaysLog))), asText(expected));
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));
}
