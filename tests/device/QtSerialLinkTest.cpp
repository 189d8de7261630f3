#include "device/QtSerialLink.h"
#include "device/SerialPortErrors.h"
#include "device/SerialPortMap.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>
#include <termios.h>

using namespace corvane;
using corvane::test::PseudoTerminal;
using corvane::test::waitFor;

namespace {

struct OpenedLink {
    PseudoTerminal pty;
    QtSerialLink link;
    int announced = 0;
    QList<std::pair<int, QString>> failures;

    OpenedLink()
    {
        link.setDeviceResolver([this](int comPort) { return comPort == 1 ? pty.slavePath() : QString(); });
        QObject::connect(&link, &SerialLink::readyRead, [this] { ++announced; });
        QObject::connect(&link, &SerialLink::failed,
                         [this](int number, const QString& text) { failures.append({number, text}); });
    }
};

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
    for (int code = 0; code < 256; ++code)
        sent.append(char(code)); // every code passes unchanged: the line is raw
    ASSERT_TRUE(t.pty.write(sent));
    ASSERT_TRUE(waitFor([&] { return t.announced > 0 && t.link.read().size() == 1; }));
    QByteArray got = sent.left(1);
    t.link.setReadLength(16);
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
    ASSERT_EQ(::tcgetattr(t.pty.masterFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B2400));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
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
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? first.slavePath() : second.slavePath(); });
    link.setOpen(true);
    EXPECT_EQ(link.deviceName(), first.slavePath());
    link.setPortNumber(2);
    EXPECT_FALSE(link.isOpen());
    link.setOpen(true);
    EXPECT_EQ(link.deviceName(), second.slavePath());
    link.setReadLength(8);
    ASSERT_TRUE(second.write("COM2"));
    QByteArray got;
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
    EXPECT_EQ(t.failures.size(), 1);
    EXPECT_EQ(t.failures.front().first, ErrorNumber::DeviceIO);
    EXPECT_TRUE(t.failures.front().second.contains(device)) << t.failures.front().second.toStdString();
    EXPECT_FALSE(t.link.isOpen());
    EXPECT_EQ(t.link.read(), QByteArray());
}

TEST(QtSerialLink, AbsentDeviceGives68NamingIt)
{
    QtSerialLink link;
    link.setDeviceResolver([](int) { return QStringLiteral("/dev/ttyCorvaneAbsent7"); });
    const RuntimeError e = openError(link);
    EXPECT_EQ(e.number(), ErrorNumber::DeviceUnavailable);
    EXPECT_TRUE(e.description().contains("/dev/ttyCorvaneAbsent7")) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains("device unavailable"));
    EXPECT_FALSE(link.isOpen());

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
    const RuntimeError e = openError(other);
    EXPECT_EQ(e.number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(e.description().contains(t.pty.slavePath()));
    EXPECT_TRUE(e.description().contains("busy"));
    EXPECT_TRUE(t.link.isOpen());
}

TEST(SerialPortErrors, OpenFailuresMapToNumbersWithAHint)
{
    const QString dev = QStringLiteral("/dev/ttyUSB0");
    const RuntimeError absent = portOpenError(1, dev, QSerialPort::DeviceNotFoundError, true, "No such file");
    EXPECT_EQ(absent.number(), 68);
    EXPECT_TRUE(absent.description().startsWith("COM1 (/dev/ttyUSB0): device unavailable"));

    // Permission is told apart from a busy port by whether the device file can be read at all.
    const RuntimeError denied = portOpenError(2, dev, QSerialPort::PermissionError, false, "Permission denied");
    EXPECT_EQ(denied.number(), 70);
    EXPECT_TRUE(denied.description().contains("COM2 (/dev/ttyUSB0)"));
    EXPECT_TRUE(denied.description().contains(
        "add your user to the dialout group: sudo adduser $USER dialout, then log in again"));
    const RuntimeError busy = portOpenError(1, dev, QSerialPort::PermissionError, true, "locked");
    EXPECT_EQ(busy.number(), 75);
    EXPECT_FALSE(busy.description().contains("dialout"));

    const RuntimeError other = portOpenError(1, dev, QSerialPort::UnsupportedOperationError, true, "not a tty");
    EXPECT_EQ(other.number(), 57);
    EXPECT_TRUE(other.description().contains("not a tty"));
    EXPECT_EQ(portLostError(1, dev, "Input/output error").number(), 57);
}

TEST(SerialPortMap, Com1AndCom2AreTheFirstTwoUsablePortsElseTtyS0AndTtyS1)
{
    auto entries = [](std::initializer_list<const char*> names) {
        std::vector<SerialPortEntry> out;
        for (const char* n : names)
            out.push_back({QString::fromLatin1(n), QStringLiteral("/dev/") + QString::fromLatin1(n)});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<SerialPortEntry> listed;
        const char* com1;
        const char* com2;
    };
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
    std::vector<SerialPortEntry> located = {{"ttyUSB0", "/dev/serial/ttyUSB0"}};
    EXPECT_EQ(serialDevicePath(1, located), QString("/dev/serial/ttyUSB0")); // the system's location is used
    EXPECT_EQ(serialDevicePath(0, located), QString());
}
