/*
 * Runs the real serial link against pseudo terminals, so that opening, line settings, reading and
 * loss of the line are tried on a device the test controls. A resolver turns the Com number into
 * the slave's path, the link opens it, and the test writes to or closes the master side, waiting
 * for the effect to reach the link. A failure to open is thrown by setOpen(true); a failure while
 * open comes through the failed signal. The later tests need no device: they compare the texts of
 * port errors and the device paths picked for Com 1 and Com 2.
 */
#include "device/QtSerialLink.h"
#include "device/SerialPortErrors.h"
#include "device/SerialPortMap.h"

#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>
#include <termios.h>

using namespace corvane;
using corvane::test::PseudoTerminal;
using corvane::test::waitFor;

namespace {

// A link wired to its own pseudo terminal, counting readyRead and keeping each reported failure.
// The terminal is declared before the link, so it is destroyed after it and the slave does not
// vanish under an open port. The link is left closed, so a test can set it up before opening.
struct OpenedLink {
    PseudoTerminal pty;
    QtSerialLink link;
    int announced = 0;
    QList<RuntimeError> failures;

    OpenedLink()
    {
        // Only Com 1 leads to the terminal; other numbers get an empty path, which names no port.
        link.setDeviceResolver([this](int comPort) { return comPort == 1 ? pty.slavePath() : QString(); });
        QObject::connect(&link, &SerialLink::readyRead, [this] { ++announced; });
        QObject::connect(&link, &SerialLink::failed,
                         [this](const RuntimeError& error) { failures.append(error); });
    }
};

// Opens the link and returns the error thrown. An open that succeeds gives number 0, so a test
// expecting a failure then fails on the number and not by an exception.
RuntimeError openError(QtSerialLink& link)
{
    try {
        link.setOpen(true);
    } catch (const RuntimeError& e) {
        return e;
    }
    return RuntimeError(0, "opened");
}

} // namespace

TEST(QtSerialLink, ReadsWhatArrivesInPiecesOfTheReadLength)
{
    OpenedLink t;
    ASSERT_TRUE(t.pty.isValid());
    t.link.setPortNumber(1);
    t.link.setOpen(true);
    ASSERT_TRUE(t.link.isOpen());
    t.link.setOpen(true);      // an open port accepts another open
    t.link.setPortNumber(1);   // and the same number again
    EXPECT_TRUE(t.link.isOpen());
    EXPECT_EQ(t.link.deviceName(), t.pty.slavePath());

    t.link.setReadLength(1);
    EXPECT_EQ(t.link.read(), QByteArray()); // nothing waiting: "" at once

    QByteArray sent;
    // This includes the codes a terminal in its usual mode would act on or change, such as 3, 13,
    // 17 and 19.
    for (int code = 0; code < 256; ++code)
        sent.append(char(code)); // every code passes unchanged: the line is raw
    ASSERT_TRUE(t.pty.write(sent));
    // The read in this condition takes the first byte off the line, which is why got starts with
    // one byte of sent. The announcement is tested first, so nothing is read before readyRead has
    // come.
    ASSERT_TRUE(waitFor([&] { return t.announced > 0 && t.link.read().size() == 1; }));
    QByteArray got = sent.left(1);
    t.link.setReadLength(16);
    // Each try reads one piece of at most 16 bytes, possibly empty, and adds it, so the pieces may
    // be cut anywhere as long as together they give the 256 codes in order.
    ASSERT_TRUE(waitFor([&] {
        const QByteArray piece = t.link.read();
        EXPECT_LE(piece.size(), 16);
        got += piece;
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
    t.link.setOpen(false);
    EXPECT_FALSE(t.link.isOpen());
    EXPECT_EQ(t.link.read(), QByteArray());
}

TEST(QtSerialLink, LineIsSetTo8N1WithoutFlowControlAtATableRate)
{
    OpenedLink t;
    ASSERT_TRUE(t.pty.isValid());
    t.link.setBaudRate(1200); // not in the table: the rate in use stays
    EXPECT_EQ(t.link.baudRate(), 2400);
    t.link.setOpen(true);
    termios line{};
    // On Linux the master side reports the settings of the pair, so this sees what the link set on
    // the slave.
    ASSERT_EQ(::tcgetattr(t.pty.masterFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B2400));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    // No parity, one stop bit and no hardware flow control: each of these flags must be clear.
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    // With software flow control on, codes 17 and 19 in the data would be taken as start and stop
    // signals.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), tcflag_t(0));

    t.link.setBaudRate(115200); // applies to the open port at once
    ASSERT_EQ(::tcgetattr(t.pty.masterFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B115200));
}

TEST(QtSerialLink, AnotherPortNumberWhileOpenClosesAndTheNextOpenUsesIt)
{
    PseudoTerminal first;
    PseudoTerminal second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    QtSerialLink link;
    // No port number has been set yet, so the first open also shows that a new link starts at Com
    // 1.
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? first.slavePath() : second.slavePath(); });
    link.setOpen(true);
    EXPECT_EQ(link.deviceName(), first.slavePath());
    // The link closes and stays closed: changing the number does not open the new device by
    // itself.
    link.setPortNumber(2);
    EXPECT_FALSE(link.isOpen());
    link.setOpen(true);
    EXPECT_EQ(link.deviceName(), second.slavePath());
    link.setReadLength(8);
    ASSERT_TRUE(second.write("COM2"));
    QByteArray got;
    // The four bytes may come in more than one read, so they are collected until all are there.
    ASSERT_TRUE(waitFor([&] { got += link.read(); return got.size() >= 4; }));
    EXPECT_EQ(got, QByteArray("COM2"));
}

TEST(QtSerialLink, UnpluggedDeviceClosesThePortAndReportsIt)
{
    OpenedLink t;
    ASSERT_TRUE(t.pty.isValid());
    t.link.setOpen(true);
    const QString device = t.pty.slavePath();
    t.pty.closeMaster(); // the slave now reads EIO, as a vanished USB adapter does
    ASSERT_TRUE(waitFor([&] { return !t.failures.isEmpty(); }));
    // One loss gives one report, although the wait may have let the link notice the dead line more
    // than once.
    EXPECT_EQ(t.failures.size(), 1);
    const RuntimeError& lost = t.failures.front();
    // The link has closed itself by now, yet the error still names the port and its device.
    EXPECT_EQ(lost.number(), ErrorNumber::DeviceIO);
    EXPECT_EQ(lost.description().toStdString(), "Com 1: serial line lost");
    EXPECT_TRUE(lost.explanation().startsWith(device + " stopped answering")) << lost.explanation().toStdString();
    EXPECT_FALSE(t.link.isOpen());
    EXPECT_EQ(t.link.read(), QByteArray());
}

TEST(QtSerialLink, AbsentDeviceGives68NamingIt)
{
    QtSerialLink link;
    link.setDeviceResolver([](int) { return QStringLiteral("/dev/ttyCorvaneAbsent7"); });
    // No number was set, so the text speaks of Com 1, while the path comes from the resolver.
    const RuntimeError e = openError(link);
    EXPECT_EQ(e.number(), ErrorNumber::DeviceUnavailable);
    EXPECT_EQ(e.description().toStdString(), "Com 1: serial port not found");
    EXPECT_TRUE(e.explanation().startsWith("Com 1 is /dev/ttyCorvaneAbsent7, which is not on this computer"))
        << e.explanation().toStdString();
    EXPECT_FALSE(link.isOpen());

    // An empty path gives the same number as a path that does not exist.
    link.setDeviceResolver([](int) { return QString(); }); // the number names no port
    EXPECT_EQ(openError(link).number(), ErrorNumber::DeviceUnavailable);
}

TEST(QtSerialLink, PortHeldByAnotherLinkGives75)
{
    OpenedLink t;
    ASSERT_TRUE(t.pty.isValid());
    t.link.setOpen(true);
    QtSerialLink other;
    other.setDeviceResolver([&](int) { return t.pty.slavePath(); });
    // Both links resolve to the same slave, and the first still holds it. The refused open must
    // leave that first link open.
    const RuntimeError e = openError(other);
    EXPECT_EQ(e.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(e.description().contains("busy"));
    EXPECT_TRUE(e.explanation().contains(t.pty.slavePath()));
    EXPECT_TRUE(t.link.isOpen());
}

TEST(SerialPortErrors, EachFailureNamesThePortAndItsDeviceAndSaysWhatToDo)
{
    const PortIdentity com2{"Com 2", "/dev/ttyS1"};
    // The third field marks a port chosen by its path. The texts then name the path or "the chosen
    // serial port" and leave out the Com number.
    const PortIdentity chosen{"The chosen port", "/dev/serial/by-id/usb-FTDI-if00", true};
    struct Case {
        const char* name;
        RuntimeError error;
        int number;
        const char* description;
        const char* explanation;
    };
    // The bool tells whether the device file can be read: with PermissionError, false gives 70 and
    // true gives 75. The system's own text is shown only where the device cannot be used as a
    // serial port, as "(not a tty)"; "No such file" and "locked" do not appear. An empty device
    // path turns "not found" into "no such serial port".
    const Case cases[] = {
        {"absent", portOpenError(com2, QSerialPort::DeviceNotFoundError, true, "No such file"), 68,
         "Com 2: serial port not found",
         "Com 2 is /dev/ttyS1, which is not on this computer. Plug in the cable and logging starts by itself, or "
         "press Stop and choose the other port."},
        {"chosen and absent", portOpenError(chosen, QSerialPort::DeviceNotFoundError, true, ""), 68,
         "The chosen serial port is not plugged in",
         "/dev/serial/by-id/usb-FTDI-if00 is not plugged in; logging starts by itself when it is. To use another "
         "port, right-click Com 1 or Com 2."},
        // Permission is told apart from a busy port by whether the device file can be read at all.
        {"forbidden", portOpenError(com2, QSerialPort::PermissionError, false, "Permission denied"), 70,
         "Com 2: permission denied",
         "You may not open /dev/ttyS1. Add your user to the dialout group (sudo adduser $USER dialout), log in "
         "again, then press Start."},
        {"busy", portOpenError(com2, QSerialPort::PermissionError, true, "locked"), 75, "Com 2: serial port busy",
         "Another program is using /dev/ttyS1. Close that program: logging then starts by itself."},
        {"not a serial port", portOpenError(com2, QSerialPort::UnsupportedOperationError, true, "not a tty"), 57,
         "Com 2: cannot open the serial port",
         "/dev/ttyS1 cannot be used as a serial port (not a tty). Press Stop and choose the other port."},
        {"no such number", portOpenError({"Com 3", ""}, QSerialPort::DeviceNotFoundError, true, ""), 68,
         "Com 3: no such serial port", "No serial port has that number. Press Stop, choose Com 1 or Com 2, then press Start."},
        {"lost", portLostError(com2), 57, "Com 2: serial line lost",
         "/dev/ttyS1 stopped answering (cable pulled or line hung up) and was closed. Check the cable: logging goes "
         "on by itself once the device answers again."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.number(), c.number) << c.name;
        EXPECT_EQ(c.error.description().toStdString(), c.description) << c.name;
        EXPECT_EQ(c.error.explanation().toStdString(), c.explanation) << c.name;
    }
}

// A program without buttons says what to run, and names a port one way: "Com 2 (/dev/ttyS1)"
// or the path chosen, never "Com 2 is ..." and never a button to press.
TEST(SerialPortErrors, AProgramWithoutButtonsSaysWhatToRunAndNamesThePortOneWay)
{
    const PortIdentity com2{"Com 2", "/dev/ttyS1"};
    const PortIdentity chosen{"The chosen port", "/dev/serial/by-id/usb-FTDI-if00", true};
    struct Case {
        const char* name;
        RuntimeError error;
        const char* description;
        const char* says; // a part of the explanation
    };
    const auto service = PortAdvice::Service;
    // The same failures as for the program with buttons, but with the service's advice.
    // Descriptions are compared whole and explanations only by a part, so other wording may change
    // freely.
    const Case cases[] = {
        {"absent", portOpenError(com2, QSerialPort::DeviceNotFoundError, true, "", service),
         "Com 2 (/dev/ttyS1): serial port not found", "run corvane-logger --device PATH"},
        {"chosen and absent", portOpenError(chosen, QSerialPort::DeviceNotFoundError, true, "", service),
         "The chosen serial port is not plugged in",
         "/dev/serial/by-id/usb-FTDI-if00 is not plugged in; logging starts by itself when it is."},
        {"forbidden", portOpenError(com2, QSerialPort::PermissionError, false, "", service),
         "Com 2 (/dev/ttyS1): permission denied", "systemctl --user restart corvane-logger"},
        {"busy", portOpenError(chosen, QSerialPort::PermissionError, true, "", service),
         "/dev/serial/by-id/usb-FTDI-if00: serial port busy", "Close that program"},
        {"not a serial port", portOpenError(com2, QSerialPort::UnsupportedOperationError, true, "not a tty", service),
         "Com 2 (/dev/ttyS1): cannot open the serial port", "--device PATH"},
        {"no such number", portOpenError({"Com 3", ""}, QSerialPort::DeviceNotFoundError, true, "", service),
         "Com 3: no such serial port", "--port 1, --port 2 or --device PATH"},
        {"lost", portLostError(com2, service), "Com 2 (/dev/ttyS1): serial line lost", "logging goes on by itself"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.description().toStdString(), c.description) << c.name;
        const QString text = c.error.explanation();
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << c.name << ": " << text.toStdString();
        // The comparison minds upper and lower case, so "logging starts" and "restart" pass while
        // the button name "Start" does not. The last entry catches "Com 2 is /dev/ttyS1" but lets
        // "is not plugged in" through.
        for (const char* button : {"Stop", "Start", "right-click", "choose the other port", " is /dev/"})
            EXPECT_FALSE(text.contains(QLatin1String(button))) << c.name << ": " << text.toStdString();
    }
}

TEST(SerialPortMap, Com1AndCom2AreTheFirstTwoUsablePortsElseTtyS0AndTtyS1)
{
    // Builds a port list from bare names, each located directly under /dev, with the remaining
    // fields empty.
    auto entries = [](std::initializer_list<const char*> names) {
        std::vector<SerialPortEntry> out;
        for (const char* n : names)
            out.push_back({QString::fromLatin1(n), QStringLiteral("/dev/") + QString::fromLatin1(n), {}, {}, {}});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<SerialPortEntry> listed;
        const char* com1;
        const char* com2;
    };
    // Usable ports are ordered ttyS, then ttyUSB, then ttyACM, each by number, so ttyS2 comes
    // before ttyS10 although it sorts after it as text. A missing place falls back by position:
    // with ttyUSB0 alone, Com 2 is still /dev/ttyS1 and not ttyS0. ttyAMA0 and rfcomm0 are passed
    // over even when a place is free.
    const Case cases[] = {
        {"nothing listed", {}, "/dev/ttyS0", "/dev/ttyS1"},
        {"one adapter only", entries({"ttyUSB0"}), "/dev/ttyUSB0", "/dev/ttyS1"},
        {"on-board ports come first", entries({"ttyUSB0", "ttyS1", "ttyS0"}), "/dev/ttyS0", "/dev/ttyS1"},
        {"numbers compare as numbers", entries({"ttyS10", "ttyS2"}), "/dev/ttyS2", "/dev/ttyS10"},
        {"USB adapters before ACM ones", entries({"ttyACM0", "ttyUSB1", "ttyUSB0"}), "/dev/ttyUSB0", "/dev/ttyUSB1"},
        {"then ACM", entries({"ttyACM1", "ttyS4", "ttyACM0"}), "/dev/ttyS4", "/dev/ttyACM0"},
        {"other kinds are left out", entries({"ttyAMA0", "rfcomm0", "ttyUSB3"}), "/dev/ttyUSB3", "/dev/ttyS1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serialDevicePath(1, c.listed), QString::fromLatin1(c.com1)) << c.name;
        EXPECT_EQ(serialDevicePath(2, c.listed), QString::fromLatin1(c.com2)) << c.name;
    }
    // The location differs from /dev plus the name, so a path built from the name would show up
    // here.
    std::vector<SerialPortEntry> located = {{"ttyUSB0", "/dev/serial/ttyUSB0", {}, {}, {}}};
    EXPECT_EQ(serialDevicePath(1, located), QString("/dev/serial/ttyUSB0")); // the system's location is used
    // Numbers start at 1; 0 gives an empty path even though a port is listed.
    EXPECT_EQ(serialDevicePath(0, located), QString());
}
