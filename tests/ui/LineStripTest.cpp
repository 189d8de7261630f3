#include "live/LineState.h"
#include "ui/LineStrip.h"
#include "ui/MainWindow.h"

#include "core/CorvaneModule.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct Strip {
    CorvaneModule module;
    MainWindow window{module};
    QLabel& label = *window.label(QStringLiteral("Label3"));
    const QFont own = label.font();

    // Drawn whole within the strip (one line), or cut short with an ellipsis.
    bool drawnWithin() const { return QFontMetrics(label.font()).horizontalAdvance(label.text()) <= label.width(); }
};

} // namespace

TEST(LineStrip, ShortTextsKeepTheStripsOwnBoldFont)
{
    Strip strip;
    ASSERT_TRUE(strip.own.bold());
    for (const QString& text : {waitingText(QStringLiteral("/dev/ttyUSB0")),
                                resumedText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 12)), 200)}) {
        showLineState(strip.label, text);
        EXPECT_EQ(strip.label.text(), text);
        EXPECT_EQ(strip.label.font(), strip.own) << text.toStdString();
        EXPECT_EQ(strip.label.toolTip(), text);
    }
}

TEST(LineStrip, LongTextsAreSetSmallerToFitAndTheWholeTextIsInTheTooltip)
{
    Strip strip;
    const QString silent = silentText(QStringLiteral("COM1 (/dev/ttyS0)"), 2, 2400);
    showLineState(strip.label, silent);
    EXPECT_EQ(strip.label.text(), silent) << "the usual warning is drawn whole";
    EXPECT_TRUE(strip.drawnWithin());
    EXPECT_LT(QFontInfo(strip.label.font()).pixelSize(), QFontInfo(strip.own).pixelSize());
    EXPECT_EQ(strip.label.toolTip(), silent);

    // A by-id name is longer than any font can fit: cut short, whole in the tooltip.
    const QString byId = silentText(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0"), 2, 2400);
    showLineState(strip.label, byId);
    EXPECT_TRUE(strip.label.text().endsWith(QChar(0x2026))) << strip.label.text().toStdString();
    EXPECT_TRUE(strip.drawnWithin());
    EXPECT_EQ(strip.label.toolTip(), byId);

    // A short text afterwards gets the strip's own font back; the empty strip is empty.
    showLineState(strip.label, waitingText(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_EQ(strip.label.font(), strip.own);
    showLineState(strip.label, QString());
    EXPECT_EQ(strip.label.text(), "");
    EXPECT_EQ(strip.label.toolTip(), "");
}
