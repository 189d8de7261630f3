// Texts longer than their fixed one-line boxes are drawn whole, in a smaller type.
#include "ui/OneLineLabel.h"

#include "core/CorvaneModule.h"
#include "ui/MainWindow.h"
#include "ui/RecallWindow.h"

#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// What the program writes that its design boxes are too narrow for.
struct LongText {
    const char* window;
    const char* label;
    const char* text;
    bool whole; // drawn whole, not shortened
};

const LongText kLongTexts[] = {
    {"main", "Label10", "Wednesday 12-18-2007 14:05:33", true},
    {"main", "Label5", "Samples = 16777215", true},
    {"main", "Label12", "SubSmpl = 16777215", true},
    {"main", "Label13", "SubAv = -4294967295", true},
    {"main", "AmpsLabel", "Amps 4.58333333333333A", false},
    {"recall", "Label2", "File = Mains12-18-2007.txt", true},
    {"recall", "AmpsLabel", "Amps 4.58333333333333A", false},
};

// What a plain label in the fitted type draws for the given label's text, font and box.
QImage fittedDrawing(const QLabel& label)
{
    const LineFit fit = fitOnOneLine(label.text(), label.font(), label.contentsRect().width());
    QLabel reference(fit.text);
    reference.setFont(fit.font);
    reference.setAlignment(label.alignment());
    reference.setPalette(label.palette());
    reference.setAutoFillBackground(label.autoFillBackground());
    reference.setFixedSize(label.size());
    return reference.grab().toImage();
}

} // namespace

TEST(OneLineLabel, ALongTextIsDrawnWholeInASmallerTypeAndOnlyBeyondThatShortenedInItsMiddle)
{
    CorvaneModule module;
    MainWindow main(module);
    RecallWindow recall(module);
    for (const LongText& t : kLongTexts) {
        QWidget& window = std::string(t.window) == "main" ? static_cast<QWidget&>(main) : recall;
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(t.label));
        ASSERT_NE(label, nullptr) << t.label;
        const QString text = QString::fromLatin1(t.text);
        const int width = label->contentsRect().width();
        ASSERT_GT(QFontMetrics(label->font()).horizontalAdvance(text), width) << t.label << " fits as it is";

        const LineFit fit = fitOnOneLine(text, label->font(), width);
        EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(fit.text), width) << t.label;
        EXPECT_GE(fit.font.pixelSize(), 8) << t.label;
        EXPECT_EQ(fit.font.bold(), label->font().bold()) << t.label;
        if (t.whole) {
            EXPECT_EQ(fit.text, text) << t.label;
        } else {
            EXPECT_TRUE(fit.text.startsWith(QLatin1String("Amps 4.")) && fit.text.endsWith(QLatin1String("A"))
                        && fit.text.contains(QChar(0x2026)))
                << t.label << ": " << fit.text.toStdString();
        }
    }
    // A text that fits is drawn as it is.
    const LineFit same = fitOnOneLine(QStringLiteral("Amps 11A"), main.findChild<QLabel*>("AmpsLabel")->font(), 89);
    EXPECT_EQ(same.text, QStringLiteral("Amps 11A"));
    EXPECT_EQ(same.font.pixelSize(), main.findChild<QLabel*>("AmpsLabel")->font().pixelSize());
}

TEST(OneLineLabel, TheWindowsLabelsDrawTheFittedTextAndKeepTheirOwn)
{
    CorvaneModule module;
    MainWindow main(module);
    auto* label = main.findChild<QLabel*>(QStringLiteral("Label10"));
    ASSERT_NE(label, nullptr);
    const QString text = QStringLiteral("Wednesday 12-18-2007 14:05:33");
    label->setText(text);
    EXPECT_EQ(label->text(), text) << "the caption stays what the program wrote";

    // Drawn exactly as a label in the smaller type would draw it.
    EXPECT_EQ(label->grab().toImage(), fittedDrawing(*label));
}

// The fit is kept between paints; every change of text, font or width must fit afresh, and a
// text that comes back after others must not be drawn in the fit of the one before it.
TEST(OneLineLabel, EachChangeOfTextFontOrWidthIsFittedAfresh)
{
    OneLineLabel label;
    QFont font = label.font();
    font.setPixelSize(14);
    label.setFont(font);
    label.setFixedSize(120, 20);
    label.setAutoFillBackground(true);

    struct Step {
        const char* text;
        int pixelSize;
        int width;
    };
    const Step steps[] = {
        {"Wednesday 12-18-2007 14:05:33", 14, 120}, // smaller type
        {"Wednesday 12-18-2007 14:05:34", 14, 120}, // same length, new text
        {"Thu 14:05", 14, 120},                     // fits as it is
        {"Amps 4.58333333333333333333333A", 14, 120}, // shortened in its middle
        {"Wednesday 12-18-2007 14:05:33", 14, 120}, // an earlier text again
        {"Wednesday 12-18-2007 14:05:33", 14, 300}, // wider: fits now
        {"Wednesday 12-18-2007 14:05:33", 11, 300}, // another font, same text and width
        {"Wednesday 12-18-2007 14:05:33", 11, 90},  // narrower
        {"Thu 14:05", 11, 90},
    };
    QImage before;
    for (const Step& step : steps) {
        label.setText(QString::fromLatin1(step.text));
        font.setPixelSize(step.pixelSize);
        label.setFont(font);
        label.setFixedWidth(step.width);
        const QImage drawn = label.grab().toImage();
        EXPECT_EQ(drawn, fittedDrawing(label)) << step.text << " at " << step.pixelSize << " px in " << step.width;
        EXPECT_NE(drawn, before) << step.text << " at " << step.pixelSize << " px in " << step.width << ": the drawing did not change";
        EXPECT_EQ(label.grab().toImage(), drawn) << step.text << ": drawn again from the kept fit";
        before = drawn;
    }
}

// A label drawn from its kept picture looks exactly as a plain label with the same text,
// font, colours and box draws itself, on every kind of surface a window is painted on, and
// the picture follows each change of what it shows.
TEST(OneLineLabel, ItsKeptPictureIsExactlyWhatAPlainLabelDraws)
{
    CorvaneModule module;
    MainWindow main(module);
    struct Case {
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {"Label4", "Total = 125954"},   {"Label11", "SubTot = 2498"}, {"Label10", "Tue 12-18-2007 14:05:33"},
        {"Label9", "Minutes 845"},      {"ADCLabel", "ADC   500"},    {"AmpsLabel", "Amps 6.7A"},
        {"WattsLabel", "Watts 1642W"},  {"Label1(21)", "5 14:05:33"}, {"Label1(3)", "3  12.34:56"},
        {"BiasVal", "Bias -410"},       {"valt(3)", "900"},           {"Label18", ""},
        {"Label3", "Waiting for /dev/ttyUSB0 to come back …"},
        {"Label4", "Total = WAVA Ty"}, // kerned pairs
    };
    for (const Case& c : cases) {
        auto* label = main.findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        if (std::string(c.text) != "")
            label->setText(QString::fromUtf8(c.text));
        QLabel reference(label->text());
        reference.setFont(label->font());
        reference.setAlignment(label->alignment());
        reference.setPalette(label->palette());
        reference.setAutoFillBackground(label->autoFillBackground());
        reference.setTextFormat(label->textFormat());
        reference.setFixedSize(label->size());
        EXPECT_EQ(label->grab().toImage(), reference.grab().toImage()) << c.label;
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage drawn(label->size(), format), expected(label->size(), format);
            drawn.fill(Qt::magenta);
            expected.fill(Qt::magenta);
            label->render(&drawn);
            reference.render(&expected);
            EXPECT_EQ(drawn, expected) << c.label << " on format " << int(format);
        }
    }
    // A new text, colour or alignment is drawn afresh.
    auto* label = main.findChild<QLabel*>(QStringLiteral("Label4"));
    const QImage before = label->grab().toImage();
    label->setText(QStringLiteral("Total = 125955"));
    const QImage newText = label->grab().toImage();
    EXPECT_NE(newText, before);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    EXPECT_NE(label->grab().toImage(), newText);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QLabel reference(label->text());
    reference.setFont(label->font());
    reference.setAlignment(label->alignment());
    reference.setPalette(label->palette());
    reference.setAutoFillBackground(true);
    reference.setTextFormat(Qt::PlainText);
    reference.setFixedSize(label->size());
    EXPECT_EQ(label->grab().toImage(), reference.grab().toImage());
}
