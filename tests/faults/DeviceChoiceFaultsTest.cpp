// The device-choice file in the working folder: a chosen adapter is listened to in place of
// Com 1; one that is not plugged in at Start is said once and waited for, never stood in for by
// Com 1, and logged from the moment it appears.
#include "support/HostileFiles.h"
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "live/LineWatch.h"

#include "device/DeviceChoice.h"
#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "live/Acquisition.h"
#include "ui/MainWindow.h"
#include "ui/PortChoiceMenu.h"

#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));
const QString kTodaysLog = QStringLiteral("Mains12-18-2007.txt");

// Sends one reading of unit 4 and waits for the log to hold it.
bool readingLogged(PseudoTerminal& line, TestFolder& folder, quint32 samples)
{
    if (!line.write(encodeReadingPacket(4, samples * 600, samples)))
        return false;
    const QByteArray wanted = "\\" + QByteArray::number(samples * 600) + "\\" + QByteArray::number(samples) + "\\4\\";
    // Well past what a reading takes to arrive, for a loaded machine; met, it returns at once.
    return waitUntil([&] { return folder.read(kTodaysLog).contains(wanted); }, 15000);
}

// Com 1 set to answer at a pseudo-terminal before the program is built on the link.
QtSerialLink& com1At(QtSerialLink& link, PseudoTerminal& com1)
{
    link.setDeviceResolver([&com1](int comPort) { return comPort == 1 ? com1.slavePath() : QString(); });
    return link;
}

// The window program on a link whose Com 1 is a pseudo-terminal, its clock at kAfternoon.
struct ProgramOnCom1 {
    PseudoTerminal com1;
    QtSerialLink link;
    ManualClock clock{kAfternoon};
    ProgramHarness h{com1At(link, com1), clock};

    // The program started with the port choice on offer; null when Com 1 or the start failed.
    PortChoiceMenu* startUp() { return com1.isValid() && h.startUp() ? h.program.offerPortChoice(link) : nullptr; }
};

} // namespace

TEST(DeviceChoiceFaults, AChosenAdapterAbsentAtStartIsSaidOnceWaitedForAndLoggedWhenItAppears)
{
    TestFolder folder;
    const QString chosen = folder.path() + QStringLiteral("/usb-Orbel_Monitor-if00-port0");
    ASSERT_TRUE(pointLink(chosen, folder.path() + QStringLiteral("/unplugged")));
    folder.write(kDeviceChoiceFileName, (chosen + "\n").toUtf8());
    ProgramOnCom1 started;
    PseudoTerminal& com1 = started.com1;
    QtSerialLink& link = started.link;
    ProgramHarness& h = started.h;
    ASSERT_TRUE(started.startUp());
    EXPECT_TRUE(h.reports.empty()) << "nothing to say before Start";

    h.quickRetries();
    h.clickMain(QStringLiteral("StartIt"));
    auto strip = [&]() -> QString { return h.program.mainWindow().label(QStringLiteral("Label3"))->toolTip(); };
    ASSERT_TRUE(waitUntil([&] { return strip() == waitingToOpenText(chosen); })) << strip().toStdString();
    ASSERT_EQ(h.reports.size(), 1u) << "the absent device is said once";
    EXPECT_EQ(h.reports.front().description.toStdString(), "The chosen serial port is not plugged in");
    EXPECT_TRUE(h.reports.front().explanation.startsWith(chosen + " is not plugged in; logging starts by itself when it is"))
        << h.reports.front().explanation.toStdString();
    EXPECT_TRUE(h.reports.front().cutOff.isEmpty()) << h.reports.front().cutOff.join(u' ').toStdString();
    EXPECT_TRUE(h.mainShows(QStringLiteral("StopIt")));
    runEventLoopFor(100);
    EXPECT_FALSE(com1.openedAsPort()) << "Com 1 never stands in for the chosen device";

    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    ASSERT_TRUE(pointLink(chosen, adapter.slavePath()));
    ASSERT_TRUE(waitUntil([&] { return adapter.openedAsPort(); }, 8000));
    EXPECT_TRUE(readingLogged(adapter, folder, 1000));
    EXPECT_EQ(h.reports.size(), 1u);
    EXPECT_FALSE(com1.openedAsPort());
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
    EXPECT_EQ(folder.read(kDeviceChoiceFileName), (chosen + "\n").toUtf8()) << "the choice is kept";
}

// While the chosen adapter is away, another device at the numbered port (a modem, another
// instrument) is never opened, and nothing it sends reaches the log.
TEST(DeviceChoiceFaults, AnotherDeviceAtTheNumberedPortIsNeverOpenedWhileTheChosenOneIsAway)
{
    TestFolder folder;
    folder.write(kDeviceChoiceFileName, "/dev/serial/by-id/usb-Orbel_Monitor_absent-if00-port0\n");
    QtSerialLink link;
    std::unique_ptr<PseudoTerminal> com1;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 && com1 ? com1->slavePath() : QStringLiteral("/dev/ttyCorvaneAbsent0"); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.program.offerPortChoice(link);
    h.quickRetries();
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return h.reports.size() == 1; }));

    com1 = std::make_unique<PseudoTerminal>(); // plugged in at ttyS0 meanwhile
    ASSERT_TRUE(com1->isValid());
    ASSERT_TRUE(com1->write(encodeReadingPacket(4, 600000, 1000)));
    runEventLoopFor(1500); // more than a look of the device watch
    EXPECT_FALSE(com1->openedAsPort());
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(folder.read(kTodaysLog).contains("\\600000\\1000\\4\\"));
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
}

TEST(DeviceChoiceFaults, AChosenAdapterIsListenedToInPlaceOfCom1UntilTheNumberedPortsAreChosenAgain)
{
    TestFolder folder;
    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    folder.write(kDeviceChoiceFileName, (adapter.slavePath() + "\n").toUtf8());
    ProgramOnCom1 started;
    PseudoTerminal& com1 = started.com1;
    QtSerialLink& link = started.link;
    ProgramHarness& h = started.h;
    ManualClock& clock = started.clock;
    PortChoiceMenu* menu = started.startUp();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(menu->tooltipText(0).contains("Opens " + adapter.slavePath())) << menu->tooltipText(0).toStdString();

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    EXPECT_EQ(link.deviceName(), adapter.slavePath());
    EXPECT_TRUE(readingLogged(adapter, folder, 1000));
    // The strip names the chosen device by its path, as it was chosen.
    clock.advanceMs(121'000);
    auto strip = [&]() -> QString { return h.program.mainWindow().label(QStringLiteral("Label3"))->toolTip(); };
    EXPECT_TRUE(waitUntil([&] { return strip().startsWith("No data from " + adapter.slavePath() + " for 2 minutes"); }))
        << strip().toStdString();
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));

    menu->choose({});
    EXPECT_FALSE(folder.exists(kDeviceChoiceFileName));
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    EXPECT_EQ(link.deviceName(), com1.slavePath());
    EXPECT_TRUE(readingLogged(com1, folder, 2000));
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
    EXPECT_TRUE(h.reports.empty());
}

// A device-choice file that is a pipe, a device or far too big is no choice, and it is said
// once at start-up rather than passed over in silence; the file stays as it is.
TEST(DeviceChoiceFaults, AChoiceFileThatIsNoFileOfChoicesIsSaidOnceAtStartUp)
{
    TestFolder folder;
    ASSERT_TRUE(makeSparseFile(kDeviceChoiceFileName, qint64(64) << 20, "/dev/ttyUSB0\n", "x"));
    ProgramOnCom1 started;
    PseudoTerminal& com1 = started.com1;
    QtSerialLink& link = started.link;
    ProgramHarness& h = started.h;
    ASSERT_TRUE(started.startUp());
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_TRUE(h.reports.front().description.startsWith("CorvaneDevice.txt is passed over (larger than 4096 bytes)"))
        << h.reports.front().description.toStdString();
    EXPECT_EQ(h.reports.front().context.toStdString(), "CorvaneDevice.txt");
    EXPECT_TRUE(link.deviceChoice().isEmpty());
    h.clickMain(QStringLiteral("StartIt"));
    EXPECT_TRUE(readingLogged(com1, folder, 1000)) << "the numbered port serves, as without the file";
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_EQ(QFileInfo(kDeviceChoiceFileName).size(), qint64(64) << 20) << "left as it is";
}
