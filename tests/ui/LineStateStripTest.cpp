// The main window's empty cyan strip, Label3, as the line keeper writes it.
#include "live/LineWatch.h"
#include "ui/MainWindow.h"
#include "ui/OneLineLabel.h"

#include "core/CorvaneModule.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

using namespace corvane;

TEST(LineStateStrip, HoldsTheWholeTextAndItsTooltipAndIsDrawnWithinItsBox)
{
    CorvaneModule module;
    MainWindow window(module);
    QLabel& strip = *window.label(QStringLiteral("Label3"));
    ASSERT_EQ(strip.text(), "") << "the strip is empty until the line has something to say";

    const QString texts[] = {
        waitingText(QStringLiteral("/dev/ttyUSB0")),
        silentText(QStringLiteral("COM1 (/dev/ttyS0)"), 2, 2400),
        silentText(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0"), 2, 2400),
        resumedText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 12)), 200),
    };
    for (const QString& text : texts) {
        window.showLineState(text);
        // The label keeps the full text even when the drawn form has to be shortened, so reading
        // the caption back gives the whole message.
        EXPECT_EQ(strip.text(), text);
        EXPECT_EQ(strip.toolTip(), text);
        // Works out the fit from the same text, font and width as the strip has. The width is then
        // measured in the font of the result, which may be smaller than the strip's own.
        const LineFit drawn = fitOnOneLine(text, strip.font(), strip.contentsRect().width());
        EXPECT_LE(QFontMetrics(drawn.font).horizontalAdvance(drawn.text), strip.contentsRect().width())
            << text.toStdString();
    }
    // The usual texts are drawn whole, not shortened.
    EXPECT_EQ(fitOnOneLine(texts[1], strip.font(), strip.contentsRect().width()).text, texts[1]);

    // A null string clears the tooltip along with the text, so no earlier warning lingers behind
    // an empty strip.
    window.showLineState(QString());
    EXPECT_EQ(strip.text(), "");
    EXPECT_EQ(strip.toolTip(), "");
}
