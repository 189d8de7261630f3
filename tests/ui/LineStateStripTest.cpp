// The main window's empty cyan strip, Label3, as the line keeper writes it.
#include "live/LineWatch.h"
#include "ui/MainWindow.h"
#include "ui/OneLineLabel.h"

#include "core/CorvaneModule.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QString kLongDevice = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0");

struct StripCase {
    QString brief;
    QString whole;
};

std::vector<StripCase> stripCases()
{
    const QDateTime resumedAt(QDate(2007, 12, 18), QTime(14, 5, 12));
    return {
        {briefWaitingText(QStringLiteral("/dev/ttyUSB0")), waitingText(QStringLiteral("/dev/ttyUSB0"))},
        {briefWaitingText(kLongDevice), waitingText(kLongDevice)},
        {briefWaitingToOpenText(QStringLiteral("/dev/ttyS1")), waitingToOpenText(QStringLiteral("/dev/ttyS1"))},
        {briefWaitingToOpenText(kLongDevice), waitingToOpenText(kLongDevice)},
        {briefSilentText(QStringLiteral("COM1 (/dev/ttyS0)"), 3, 2400), silentText(QStringLiteral("COM1 (/dev/ttyS0)"), 3, 2400)},
        {briefSilentText(QStringLiteral("COM2 (/dev/ttyUSB1)"), 125, 115200),
         silentText(QStringLiteral("COM2 (/dev/ttyUSB1)"), 125, 115200)},
        {briefSilentText(kLongDevice, 59, 2400), silentText(kLongDevice, 59, 2400)},
        {resumedText(resumedAt, 200), resumedText(resumedAt, 200)},
        {resumedText(resumedAt, 90000 + 3540), resumedText(resumedAt, 90000 + 3540)},
        {demoRunningText(), demoRunningText()},
    };
}

} // namespace

TEST(LineStateStrip, DrawsTheShortTextAtItsOwnTypeWithTheWholeSentenceAsItsTooltip)
{
    CorvaneModule module;
    MainWindow window(module);
    QLabel& strip = *window.label(QStringLiteral("Label3"));
    ASSERT_EQ(strip.text(), "") << "the strip is empty until the line has something to say";

    const int width = strip.contentsRect().width();
    for (const StripCase& c : stripCases()) {
        window.showLineState(c.brief, c.whole);
        EXPECT_EQ(strip.text(), c.brief);
        EXPECT_EQ(strip.toolTip(), c.whole);
        // Drawn whole in the strip's own font: neither smaller nor shortened.
        const LineFit drawn = fitOnOneLine(c.brief, strip.font(), width);
        EXPECT_EQ(drawn.text, c.brief) << c.brief.toStdString();
        EXPECT_EQ(drawn.font.pixelSize(), strip.font().pixelSize()) << c.brief.toStdString();
        EXPECT_LE(QFontMetrics(strip.font()).horizontalAdvance(c.brief), width) << c.brief.toStdString();
    }

    window.showLineState(QString(), QString());
    EXPECT_EQ(strip.text(), "");
    EXPECT_EQ(strip.toolTip(), "");
}
