// The device-choice file beside the settings, and the serial line that follows it.
#include "device/DeviceChoice.h"
#include "device/QtSerialLink.h"
#include "device/SerialPortMap.h"

#include "support/PseudoTerminal.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>

using namespace corvane;
using namespace corvane::test;

namespace corvane {
// Sits in the namespace of DeviceChoice because GoogleTest finds PrintTo by argument-dependent
// lookup. Without it a failed comparison would show the raw bytes of the struct instead of a line
// such as "/dev/ttyUSB0" at 9600.
void PrintTo(const DeviceChoice& choice, std::ostream* out)
{
    *out << '"' << choice.device.toStdString() << "\" at " << choice.baudRate;
}
} // namespace corvane

TEST(DeviceChoice, FileTextCarriesThePathAndAnOptionalTableSpeed)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* device;
        // 0 means no speed was given. A missing second line and a refused one both end up here, so
        // a caller cannot tell them apart.
        qint32 baud;
    } cases[] = {
        {"path alone", "/dev/serial/by-id/usb-FTDI-if00\n", "/dev/serial/by-id/usb-FTDI-if00", 0},
        {"path and speed, CR LF", "/dev/ttyUSB0\r\n9600\r\n", "/dev/ttyUSB0", 9600},
        {"no line end", "/dev/ttyACM0", "/dev/ttyACM0", 0},
        {"speed alone: the numbered port at another speed", "\n19200\n", "", 19200},
        {"a speed outside the table counts as none", "/dev/ttyUSB0\n1200\n", "/dev/ttyUSB0", 0},
        {"a speed with more after it counts as none", "/dev/ttyUSB0\n9600 baud\n", "/dev/ttyUSB0", 0},
        {"blanks around the path", "  /dev/ttyUSB1  \n", "/dev/ttyUSB1", 0},
        {"empty", "", "", 0},
    };
    for (const auto& c : cases) {
        const DeviceChoice choice = parseDeviceChoice(c.bytes);
        EXPECT_EQ(choice.device.toStdString(), c.device) << c.name;
        EXPECT_EQ(choice.baudRate, c.baud) << c.name;
        // The round trip holds for refused speeds too: "1200" is read as 0, written as the path
        // alone, and read back as the same choice. For a speed without a path the empty first line
        // has to be written, or 19200 would come back as the path.
        EXPECT_EQ(parseDeviceChoice(deviceChoiceText(choice)), choice) << c.name << ": written as read";
    }
    // The exact bytes matter here, since the round trip above would not notice a stray "0" on a
    // second line: it lies outside the table and would be read as no speed.
    EXPECT_EQ(deviceChoiceText({"/dev/ttyUSB0", 0}), QByteArray("/dev/ttyUSB0\n"));
    EXPECT_EQ(deviceChoiceText({"/dev/ttyUSB0", 57600}), QByteArray("/dev/ttyUSB0\n57600\n"));
}

TEST(DeviceChoice, WrittenWholeBesideTheSettingsAndRemovedWhenEmpty)
{
    // The read and write functions take no path, so the folder has to be set up before the first
    // call to either of them.
    TestFolder folder;
    EXPECT_FALSE(readDeviceChoice().has_value()) << "no file: Com 1 and Com 2 as always";
    writeDeviceChoice({"/dev/serial/by-id/usb-Orbel-if00", 9600});
    EXPECT_EQ(folder.read(kDeviceChoiceFileName), QByteArray("/dev/serial/by-id/usb-Orbel-if00\n9600\n"));
    const auto read = readDeviceChoice();
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (DeviceChoice{"/dev/serial/by-id/usb-Orbel-if00", 9600}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kDeviceChoiceFileName}) << "no scratch file left";

    // A choice with neither path nor speed is stored as no file at all, so the next read gives
    // nullopt and not an empty choice.
    writeDeviceChoice({});
    EXPECT_FALSE(folder.exists(kDeviceChoiceFileName));
    writeDeviceChoice({}); // nothing to remove is no failure
}

TEST(DeviceChoice, AHostileFileIsNeverWaitedOnNorReadWhole)
{
    HangGuard guard(60); // a pipe opened the ordinary way would wait here for ever
    TestFolder folder;
    // A pipe in the file's place: reading must not wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path() + "/" + kDeviceChoiceFileName).constData(), 0600), 0);
    // The answer is nullopt, the same as for no file, and not an exception: a bad object in the
    // file's place leaves the numbered ports in use.
    EXPECT_FALSE(readDeviceChoice().has_value());
    QFile::remove(folder.path() + "/" + kDeviceChoiceFileName);

    // A folder of that name.
    ASSERT_TRUE(QDir(folder.path()).mkdir(kDeviceChoiceFileName));
    EXPECT_FALSE(readDeviceChoice().has_value());
    // Reading tolerates the folder but writing reports it, because a choice that was silently not
    // kept would look saved.
    EXPECT_THROW(writeDeviceChoice({"/dev/ttyUSB0", 0}), RuntimeError);
    QDir(folder.path()).rmdir(kDeviceChoiceFileName);

    // Files the program never wrote: too big to be a choice, or a first line that is no
    // file name (zeros of a sparse file, control characters, broken bytes). None names a
    // device; a speed on a good second line still counts.
    const struct {
        const char* what;
        // The NUL case passes its length, 14, because QByteArray built from a bare C string would
        // end at the NUL and the test would see only "/dev/tty".
        QByteArray bytes;
        // Two kinds of nothing are told apart: nullopt means the file was refused as a whole,
        // DeviceChoice{} that it was read but named no device and no speed. So 4000 zeros give an
        // empty choice, while 5000 letters in one line give nullopt. The 8 MB file is refused
        // although its first line is a good path.
        std::optional<DeviceChoice> choice;
    } files[] = {
        {"a well-formed choice", "/dev/ttyUSB3\n9600\n", DeviceChoice{"/dev/ttyUSB3", 9600}},
        {"a huge file", QByteArray("/dev/ttyUSB3\n") + QByteArray(8 << 20, 'x'), std::nullopt},
        {"one enormous line", QByteArray(5000, 'a'), std::nullopt},
        {"zeros", QByteArray(4000, '\0'), DeviceChoice{}},
        {"a NUL in the path", QByteArray("/dev/tty\0USB0\n", 14), DeviceChoice{}},
        {"a control character", "/dev/tty\x1b[2JUSB0\n9600\n", DeviceChoice{"", 9600}},
        {"broken UTF-8", "/dev/tty\xff\xfeUSB0\n", DeviceChoice{}},
        {"Windows-1252 bytes", "/dev/caf\xe9\n", DeviceChoice{}},
        {"a UTF-8 path", "/dev/serial/by-id/usb-Caf\xc3\xa9-if00\n", DeviceChoice{QStringLiteral("/dev/serial/by-id/usb-Caf\u00e9-if00"), 0}},
    };
    for (const auto& f : files) {
        folder.write(kDeviceChoiceFileName, f.bytes);
        // Compares optionals, so an empty choice where nullopt is expected, or the reverse, fails.
        EXPECT_EQ(readDeviceChoice(), f.choice) << f.what;
    }
    QFile::remove(folder.path() + "/" + kDeviceChoiceFileName);

    // A sparse file of 1 GB is refused by its size, not read.
    ASSERT_TRUE(test::makeSparseFile(kDeviceChoiceFileName, qint64(1) << 30, "/dev/ttyUSB3\n", "\n"));
    EXPECT_FALSE(readDeviceChoice().has_value());
    QFile::remove(folder.path() + "/" + kDeviceChoiceFileName);

    // Things that are not files, or links to them, are neither read nor written through.
    for (const test::Hostile kind : test::allHostileKinds()) {
        ASSERT_TRUE(test::makeHostile(kDeviceChoiceFileName, kind)) << test::hostileName(kind);
        EXPECT_FALSE(readDeviceChoice().has_value()) << test::hostileName(kind);
        // Frees the name for the next kind. QFile::remove takes away a link itself and not what it
        // points to.
        QFile::remove(folder.path() + "/" + kDeviceChoiceFileName);
    }
    // A choice written in their place fails and leaves them alone. Tried on a pipe and a
    // link to one in the test's folder, never on a link to a real device: the fault this
    // catches replaced /dev/zero with a file when the tests ran as root.
    ASSERT_TRUE(test::makeHostile(QStringLiteral("pipe"), test::Hostile::Fifo));
    for (const test::Hostile kind : {test::Hostile::Fifo, test::Hostile::Socket}) {
        ASSERT_TRUE(test::makeHostile(kDeviceChoiceFileName, kind)) << test::hostileName(kind);
        EXPECT_THROW(writeDeviceChoice({"/dev/ttyUSB0", 0}), RuntimeError) << test::hostileName(kind);
        // isFile is false for a pipe or a socket, so true here would mean the write had put a
        // plain file in its place.
        EXPECT_FALSE(QFileInfo(kDeviceChoiceFileName).isFile()) << test::hostileName(kind);
        QFile::remove(kDeviceChoiceFileName);
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), kDeviceChoiceFileName));
    EXPECT_THROW(writeDeviceChoice({"/dev/ttyUSB0", 0}), RuntimeError);
    // Looks at the target by its own name: a write that followed the link and replaced the pipe
    // would show up here as a plain file.
    EXPECT_FALSE(QFileInfo(QStringLiteral("pipe")).isFile()) << "the pipe a link points to is left alone";
    QFile::remove(kDeviceChoiceFileName);
    // The folder has to exist for the dangling link to prove anything. Without it no file could be
    // made at elsewhere/gone.txt, and the check below would pass whatever the write did.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/gone.txt"), kDeviceChoiceFileName));
    EXPECT_FALSE(readDeviceChoice().has_value());
    EXPECT_THROW(writeDeviceChoice({"/dev/ttyUSB0", 0}), RuntimeError);
    EXPECT_FALSE(QFile::exists(QStringLiteral("elsewhere/gone.txt"))) << "nothing made where a dangling link points";
    QFile::remove(kDeviceChoiceFileName);

    // A link to a plain file is followed both ways: the choice may be kept on another disk.
    folder.write(QStringLiteral("elsewhere/choice.txt"), "/dev/ttyUSB1\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/choice.txt"), kDeviceChoiceFileName));
    EXPECT_EQ(readDeviceChoice(), (DeviceChoice{"/dev/ttyUSB1", 0}));
    writeDeviceChoice({"/dev/ttyUSB2", 0});
    EXPECT_EQ(folder.read(QStringLiteral("elsewhere/choice.txt")), QByteArray("/dev/ttyUSB2\n"));
    // Together with the content check above this shows that the write went to the target. Renaming
    // a new file over the link's name would leave the old text in choice.txt and a plain file
    // here.
    EXPECT_TRUE(QFileInfo(kDeviceChoiceFileName).isSymLink());
}

TEST(SerialPortNames, AStableLinkAndWhatTheSystemKnowsNameAPort)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    // The folder to search is an argument of stableDevicePath, so the links can be made here and
    // the result does not depend on what is plugged into the computer.
    QTemporaryDir byId;
    ASSERT_TRUE(byId.isValid());
    const QString link = byId.filePath("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));
    // A second link to another device: the search has to compare where the links lead, not take
    // the first one it finds.
    ASSERT_TRUE(QFile::link("/dev/null", byId.filePath("usb-Other-if00")));

    EXPECT_EQ(stableDevicePath(pty.slavePath(), byId.path()), link);
    // No link in the folder leads to this device, so the path comes back unchanged.
    EXPECT_EQ(stableDevicePath("/dev/ttyS0", byId.path()), QString("/dev/ttyS0")) << "on-board: its own name";
    EXPECT_EQ(stableDevicePath("/dev/ttyCorvaneAbsent", byId.path()), QString("/dev/ttyCorvaneAbsent"));

    // The first entry has no details and the second has all three. section('/', -1) keeps what
    // follows the last slash, so /dev/pts/7 is listed as "7".
    const std::vector<SerialPortEntry> listed = {
        {"ttyS0", "/dev/ttyS0", "", "", ""},
        {pty.slavePath().section('/', -1), pty.slavePath(), "FT232R USB UART", "FTDI", "A50285BI"},
    };
    EXPECT_EQ(serialPortDetails(pty.slavePath(), listed), QString("FT232R USB UART, FTDI, serial A50285BI"));
    // The list holds only the pseudo-terminal's own path, so the link has to be resolved before
    // the entry can match.
    EXPECT_EQ(serialPortDetails(link, listed), QString("FT232R USB UART, FTDI, serial A50285BI")) << "through the link";
    // The details come from the resolved device, but the path shown is the one passed in.
    EXPECT_EQ(portWithDetails(link, listed), link + " (FT232R USB UART, FTDI, serial A50285BI)");
    EXPECT_EQ(portWithDetails("/dev/ttyS0", listed), QString("/dev/ttyS0")) << "nothing known, nothing added";
    EXPECT_EQ(numberedPortName(2), QString("Com 2"));
}

TEST(QtSerialLinkChoice, TheChosenDeviceOpensInPlaceOfTheNumberedPortAtItsSpeed)
{
    PseudoTerminal com1, adapter;
    ASSERT_TRUE(com1.isValid() && adapter.isValid());
    QtSerialLink link;
    // Only port 1 has a device. Any other number gives an empty path, so a link that asked for the
    // wrong port could not open com1 by accident.
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? com1.slavePath() : QString(); });

    link.setDeviceChoice({adapter.slavePath(), 9600});
    // Comes after the choice on purpose: a later call with the settings' rate must not displace
    // the 9600 of the choice.
    link.setBaudRate(2400); // what OpenPort passes: the settings' 2400
    EXPECT_EQ(link.lineSpeed(), 9600);
    EXPECT_EQ(link.portInUse().name.toStdString(), "The chosen port");
    link.setOpen(true);
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.deviceName(), adapter.slavePath());
    termios line{};
    // On Linux the master end of a pseudo-terminal reports the settings made on the slave end, so
    // this reads what the link really applied and not what it says it applied.
    ASSERT_EQ(::tcgetattr(adapter.masterFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B9600));
    ASSERT_TRUE(adapter.write("#"));
    QByteArray got;
    // The character may not have arrived at the first read, so the reads are repeated and gathered
    // until something is there.
    ASSERT_TRUE(waitFor([&] { got += link.read(); return !got.isEmpty(); }));
    EXPECT_EQ(got, QByteArray("#"));
    link.setOpen(false);

    // The chosen device is gone: it is still the port, and its open fails; the numbered port
    // (which may be anything) is left alone.
    link.setDeviceChoice({"/dev/serial/by-id/usb-Corvane-absent-if00", 19200});
    EXPECT_EQ(link.portInUse().name.toStdString(), "The chosen port");
    EXPECT_EQ(link.deviceName().toStdString(), "/dev/serial/by-id/usb-Corvane-absent-if00");
    // A plain try block rather than EXPECT_THROW, because the number and the description of the
    // error are checked as well.
    try {
        link.setOpen(true);
        ADD_FAILURE() << "an absent chosen device opened";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::DeviceUnavailable);
        EXPECT_EQ(e.description().toStdString(), "The chosen serial port is not plugged in");
    }
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(com1.openedAsPort()) << "Com 1 is never opened in the chosen device's place";

    // No choice: the numbered port at the rate given, as without the file.
    link.setDeviceChoice({});
    link.setOpen(true);
    // No port number was set in this test, so the link asks the resolver for port 1 by default.
    EXPECT_EQ(link.deviceName(), com1.slavePath());
    // line still holds the 9600 settings from the first open, so a failed call has to stop the
    // test before the old values are compared.
    ASSERT_EQ(::tcgetattr(com1.masterFd(), &line), 0);
    // The 2400 was set once, before the first open. The link kept it while the choice's speed was
    // in force and uses it again now.
    EXPECT_EQ(cfgetispeed(&line), speed_t(B2400));
}

TEST(QtSerialLinkChoice, AChosenDeviceThatFailsIsReportedUnderItsOwnName)
{
    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    // Keeps the adapter open for the rest of the test, which is what makes the second open fail as
    // busy.
    QtSerialLink holder;
    holder.setDeviceResolver([&](int) { return adapter.slavePath(); });
    holder.setOpen(true);

    QtSerialLink link;
    // If the link fell back to the numbered port it would meet an absent device and report a
    // different error from the busy one expected below.
    link.setDeviceResolver([](int) { return QStringLiteral("/dev/ttyCorvaneAbsent0"); });
    link.setDeviceChoice({adapter.slavePath(), 0});
    try {
        link.setOpen(true);
        ADD_FAILURE() << "a port held by another program opened";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.description().toStdString(), "The chosen port: serial port busy");
        // The description names the port only in general terms, so the path has to be found in the
        // explanation.
        EXPECT_TRUE(e.explanation().contains(adapter.slavePath())) << e.explanation().toStdString();
    }
}

TEST(SerialPortNames, TheListingNumbersTheFirstTwoAndNamesTheRestAndTheChoice)
{
    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    PseudoTerminal onBoard;
    ASSERT_TRUE(onBoard.isValid());
    // The two ttyS entries become Com 1 and Com 2 although they stand second and fourth, so the
    // numbers do not follow the order of the list.
    const std::vector<SerialPortEntry> listed = {
        {"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"},
        {"ttyS0", onBoard.slavePath(), {}, {}, {}},
        {"ttyACM0", "/dev/ttyACM0", "Monitor", {}, {}},
        {"ttyS1", "/dev/ttyCorvaneAbsent1", {}, {}, {}},
    };
    const QStringList lines = portListing(listed, {adapter.slavePath(), 9600});
    // Guards the indexing below: reading past the end of a QStringList is not allowed.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0].toStdString(), ("Com 1  " + onBoard.slavePath()).toStdString());
    EXPECT_EQ(lines[1].toStdString(), "Com 2  /dev/ttyCorvaneAbsent1, not on this computer")
        << "a numbered port with no device behind it is not listed as if it were there";
    // Seven blanks are the width of "Com 1  ", so the paths of unnumbered ports line up with those
    // of numbered ones.
    EXPECT_TRUE(lines.contains("       /dev/ttyUSB0 (FT232R USB UART, FTDI, serial A50285BI)")) << lines.join('\n').toStdString();
    // Missing details leave no empty commas behind.
    EXPECT_TRUE(lines.contains("       /dev/ttyACM0 (Monitor)")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Chosen in CorvaneDevice.txt: " + adapter.slavePath() + ", opened by Com 1 and Com 2"));
    EXPECT_EQ(lines.back().toStdString(), "Line speed from CorvaneDevice.txt: 9600 baud");

    // With speed 0 and a path that does not exist, the choice is still listed, with a note that
    // both numbers wait for it.
    const QStringList absent = portListing(listed, {"/dev/serial/by-id/usb-Corvane-absent-if00", 0});
    EXPECT_TRUE(absent.contains("Chosen in CorvaneDevice.txt: /dev/serial/by-id/usb-Corvane-absent-if00, not plugged "
                                "in: Com 1 and Com 2 wait for it"))
        << absent.join('\n').toStdString();
}
