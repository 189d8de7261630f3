// The program and corvane-dump read the line with one packet reader: fed the same bytes with
// the same pauses, the program logs and shows exactly the packets the tool prints, a block
// given up in a long pause included.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "live/Acquisition.h"
#include "ui/MainWindow.h"

#include <QLabel>
#include <QProcess>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

struct Piece {
    QByteArray bytes;
    int pauseMs; // before the next piece
};

QByteArray noise() { return QByteArray("\x01\x30\xF0", 3); }

// Pauses well under the block wait at 2400 baud (283 ms) keep a block; the long one gives
// one up in both.
std::vector<Piece> stream()
{
    const QByteArray a = encodeReadingPacket(2, 500 * 100, 100);
    const QByteArray b = encodeReadingPacket(7, 300 * 100, 100);
    const QByteArray lost = encodeReadingPacket(7, 999 * 150, 150);
    const QByteArray c = encodeReadingPacket(7, 310 * 200, 200);
    const QByteArray t = encodeTimePacket(4, 21, 30, 5);
    const QByteArray d = encodeReadingPacket(2, 510 * 200, 200);
    return {
        {encodeTimePacket(3, 12, 34, 56) + a.left(5), 60},
        {a.mid(5) + noise() + b.left(9), 60},
        {b.mid(9) + lost.left(9), 800},
        {lost.mid(9, 4) + c + t.left(3), 80},
        {t.mid(3) + d, 0},
    };
}

} // namespace

TEST(SameStream, TheProgramLogsAndShowsThePacketsCorvaneDumpPrints)
{
    TestFolder folder;
    PseudoTerminal programLine;
    PseudoTerminal dumpLine;
    ASSERT_TRUE(programLine.isValid() && dumpLine.isValid());

    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? programLine.slavePath() : QString(); });
    // A clock of the test's, so a run near midnight does not split the log over two days.
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)));
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());

    QProcess dump;
    dump.start(QStringLiteral(CORVANE_DUMP_PATH), {"--device", dumpLine.slavePath(), "--baud", "2400"});
    ASSERT_TRUE(dump.waitForStarted(5000));
    QByteArray err;
    ASSERT_TRUE(waitUntil([&] { err += dump.readAllStandardError(); return err.contains("listening on"); }))
        << err.toStdString();

    for (const Piece& piece : stream()) {
        ASSERT_TRUE(programLine.write(piece.bytes));
        ASSERT_TRUE(dumpLine.write(piece.bytes));
        runEventLoopFor(piece.pauseMs);
    }

    // What the tool printed: four readings and two times kept, one block given up.
    QByteArray printed;
    ASSERT_TRUE(waitUntil([&] { printed += dump.readAllStandardOutput(); return printed.count('\n') >= 7; }))
        << printed.toStdString();
    QList<QByteArray> readings;
    QList<QByteArray> times;
    int givenUp = 0;
    for (const QByteArray& line : printed.split('\n')) {
        if (line.startsWith("reading "))
            readings.append(line);
        else if (line.startsWith("time "))
            times.append(line);
        else if (line == "rejected reason=short-block")
            ++givenUp;
    }
    EXPECT_EQ(readings.size(), 4);
    EXPECT_EQ(times.size(), 2);
    EXPECT_EQ(givenUp, 1);

    // What the program logged and showed of the same bytes.
    const QString logName = h.program.module().LogFileName;
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(logName)).size() >= readings.size(); }));
    QList<QByteArray> logged;
    for (const QByteArray& record : crlfLines(folder.read(logName))) {
        const QList<QByteArray> fields = record.split('\\');
        ASSERT_GE(fields.size(), 5) << record.toStdString();
        logged.append("reading unit=" + fields[4] + " total=" + fields[2] + " samples=" + fields[3]);
    }
    EXPECT_EQ(asText(logged), asText(readings));
    for (const QByteArray& time : times) {
        // "time unit=U caption=C": the legend label of unit U shows C.
        const QByteArray unit = time.mid(10, time.indexOf(' ', 10) - 10);
        const QByteArray caption = time.mid(time.indexOf("caption=") + 8);
        const auto* label = h.program.mainWindow().findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(QString::fromLatin1(unit)));
        ASSERT_NE(label, nullptr) << unit.toStdString();
        EXPECT_EQ(label->text().toStdString(), caption.toStdString());
    }

    h.clickMain(QStringLiteral("StopIt"));
    dump.kill();
    dump.waitForFinished(5000);
}
