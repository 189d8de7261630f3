// The monitor's cable is pulled while the program is logging, then plugged back in.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "live/Acquisition.h"
#include "ui/MessageWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));
const QString kTodaysLog = QStringLiteral("Mains12-18-2007.txt");

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Readings of units 2 and 7, their counts growing from `round` on; what each logs.
QByteArray readings(int round, QList<QByteArray>& expectedLines)
{
    QByteArray bytes;
    for (int unit : {2, 7}) {
        const quint32 samples = quint32(1000 * round);
        const quint32 total = samples * quint32(500 + unit);
        bytes += encodeReadingPacket(unit, total, samples);
        expectedLines.append("12-18-2007\\14:05:33\\" + QByteArray::number(total) + '\\' + QByteArray::number(samples)
                             + '\\' + QByteArray::number(unit) + '\\');
    }
    return bytes;
}

} // namespace

// What the device had sent when its cable was pulled.
struct BeforeTheUnplug {
    const char* name;
    int wholeRounds;   // rounds of readings of both units, each logged
    bool halfAPacket;  // and then the first half of a reading packet
};

void PrintTo(const BeforeTheUnplug& before, std::ostream* out) { *out << before.name; }

class DeviceUnplugged : public ::testing::TestWithParam<BeforeTheUnplug> {};

TEST_P(DeviceUnplugged, WhileRunningItIsReportedWithoutSpinningAndAStartAfterReplugLogsAgain)
{
    const BeforeTheUnplug& before = GetParam();
    TestFolder folder;
    auto device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    // The port is reached through a link, as /dev/serial/by-id names an adapter: unplugging
    // removes the link, so the freed pseudo-terminal number, which another program may take
    // at once, is never opened in its place.
    QTemporaryDir byId;
    ASSERT_TRUE(byId.isValid());
    const QString devicePath = byId.filePath(QStringLiteral("usb-Orbel_Monitor-if00"));
    auto plugIn = [&] { ASSERT_TRUE(QFile::link(device->slavePath(), devicePath)); };
    plugIn();
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? devicePath : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    ASSERT_TRUE(link.isOpen());
    QList<QByteArray> expected;
    QByteArray sent;
    for (int round = 1; round <= before.wholeRounds; ++round)
        sent += readings(round, expected);
    if (before.halfAPacket)
        sent += encodeReadingPacket(4, 123456, 1000).left(9);
    ASSERT_TRUE(device->write(sent));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(kTodaysLog)).size() >= expected.size(); }));
    runEventLoopFor(30); // the rest is read too

    device->closeMaster(); // the slave now reads EIO, as an unplugged USB adapter does
    QFile::remove(devicePath);
    ASSERT_TRUE(waitUntil([&] { return !h.reports.empty(); }, 3000)) << "the unplug was never reported";
    const ShownReport& lost = h.reports.front();
    EXPECT_TRUE(lost.windowVisible);
    EXPECT_EQ(lost.number.toStdString(), "Error number 57");
    EXPECT_EQ(lost.description.toStdString(), "Com 1: serial line lost");
    EXPECT_TRUE(lost.cutOff.isEmpty()) << lost.cutOff.join(u' ').toStdString();
    EXPECT_FALSE(lost.explanation.contains(QLatin1String("disk"))) << lost.explanation.toStdString();
    EXPECT_TRUE(lost.explanation.startsWith(devicePath + QLatin1String(" stopped answering")))
        << lost.explanation.toStdString();
    EXPECT_TRUE(lost.context.startsWith(QLatin1String("Problem"))) << lost.context.toStdString();
    EXPECT_FALSE(h.program.acquisition().isRunning());
    EXPECT_FALSE(link.isOpen());
    // A failure reported while running leaves the buttons as they were: Stop still shown.
    EXPECT_TRUE(h.mainShows(QStringLiteral("StopIt")));

    // The dead line must leave the window thread idle, not polling a descriptor that always reads.
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    runEventLoopFor(1000);
    const double cpuUsed = processCpuSeconds() - cpuBefore;
    const double wallUsed = double(wall.elapsed()) / 1000.0;
    EXPECT_LT(cpuUsed, 0.2 * wallUsed) << "CPU " << cpuUsed << " s in " << wallUsed << " s after the unplug";
    EXPECT_EQ(h.reports.size(), 1u) << "the one failure was reported again and again";
    EXPECT_EQ(asText(crlfLines(folder.read(kTodaysLog))), asText(expected));

    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));

    // Start again before the cable is back: the open is retried, then reported.
    h.quickRetries();
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return h.reports.size() == 2u; })) << "Start without a device was never reported";
    EXPECT_EQ(h.reports[1].number.toStdString(), "Error number 68");
    EXPECT_EQ(h.reports[1].description.toStdString(), "Com 1: serial port not found");
    EXPECT_TRUE(h.reports[1].cutOff.isEmpty()) << h.reports[1].cutOff.join(u' ').toStdString();
    EXPECT_TRUE(h.reports[1].explanation.contains(devicePath)) << h.reports[1].explanation.toStdString();
    EXPECT_FALSE(h.program.acquisition().isRunning());
    h.clickMain(QStringLiteral("StopIt"));

    device = std::make_unique<PseudoTerminal>(); // plugged back in: a new device file
    ASSERT_TRUE(device->isValid());
    plugIn();
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.deviceName(), devicePath);
    // Start clears the previous figures, so any counts are taken afresh; a half packet from
    // before the unplug must not swallow the first characters of the new line.
    ASSERT_TRUE(device->write(readings(before.wholeRounds + 1, expected)));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(kTodaysLog)).size() >= expected.size(); }))
        << "no reading logged after the replug";
    EXPECT_EQ(asText(crlfLines(folder.read(kTodaysLog))), asText(expected));
    EXPECT_EQ(h.reports.size(), 2u);

    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
    EXPECT_EQ(h.ends, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceUnplugged,
                         ::testing::Values(BeforeTheUnplug{"AfterReadingsWereLogged", 2, false},
                                           BeforeTheUnplug{"BeforeAnyReadingInTheMiddleOfAPacket", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });
