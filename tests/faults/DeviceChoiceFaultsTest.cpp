// The device-choice file in the working folder: a chosen adapter that is there is listened to in
// place of Com 1; one that is not plugged in is said once and Com 1 serves meanwhile.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "device/DeviceChoice.h"
#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "live/Acquisition.h"
#include "ui/PortChoiceMenu.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(DeviceChoiceFaults, AChosenAdapterThatIsAbsentIsSaidOnceAndCom1ServesMeanwhile)
{
    TestFolder folder;
    folder.write(kDeviceChoiceFileName, "/dev/serial/by-id/usb-Orbel_Monitor_absent-if00-port0\n");
    PseudoTerminal com1;
    ASSERT_TRUE(com1.isValid());
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? com1.slavePath() : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.program.offerPortChoice(link);

    ASSERT_EQ(h.reports.size(), 1u) << "the absent choice is said at start-up";
    const ShownReport& said = h.reports.front();
    EXPECT_EQ(said.number.toStdString(), "Error number 68");
    EXPECT_EQ(said.description.toStdString(), "The chosen serial port is not plugged in");
    EXPECT_TRUE(said.explanation.contains("CorvaneDevice.txt names /dev/serial/by-id/")) << said.explanation.toStdString();
    EXPECT_TRUE(said.explanation.contains("Com 1 (" + com1.slavePath() + ") is used")) << said.explanation.toStdString();
    EXPECT_TRUE(said.cutOff.isEmpty()) << said.cutOff.join(u' ').toStdString();

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    EXPECT_EQ(link.deviceName(), com1.slavePath());
    EXPECT_TRUE(readingLogged(com1, folder, 1000));
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
    EXPECT_EQ(folder.read(kDeviceChoiceFileName), QByteArray("/dev/serial/by-id/usb-Orbel_Monitor_absent-if00-port0\n"))
        << "the choice is kept for when the adapter is back";
}

TEST(DeviceChoiceFaults, AChosenAdapterIsListenedToInPlaceOfCom1UntilTheNumberedPortsAreChosenAgain)
{
    TestFolder folder;
    PseudoTerminal com1, adapter;
    ASSERT_TRUE(com1.isValid() && adapter.isValid());
    folder.write(kDeviceChoiceFileName, (adapter.slavePath() + "\n").toUtf8());
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? com1.slavePath() : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    PortChoiceMenu* menu = h.program.offerPortChoice(link);
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(menu->tooltipText(0).contains("Opens " + adapter.slavePath())) << menu->tooltipText(0).toStdString();

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    EXPECT_EQ(link.deviceName(), adapter.slavePath());
    EXPECT_TRUE(readingLogged(adapter, folder, 1000));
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
