// A changed caption drawn from glyph tables is pixel for pixel what the style draws with text
// layout, for the main window's live labels' fonts, alignments and boxes, at the pixel ratios
// the design scales give; and whatever it cannot be sure of is left to the usual way.
#include "ui/CaptionGlyphs.h"

#include "core/CorvaneModule.h"
#include "ui/MainWindow.h"
#include "ui/UiFonts.h"
#include "support/DifferingPixels.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvane;
using corvane::test::differingPixels;

namespace {

// The labels whose captions change at every reading or every second.
const char* const kLiveLabels[] = {"Label5",  "Label4",   "Label8",    "Label12",    "Label11",    "Label13",
                                   "Label10", "Label9",   "ADCLabel",  "AmpsLabel",  "WattsLabel", "Label3",
                                   "BiasVal", "Multiplier", "Label1(3)", "Label1(21)", "valt(3)"};

// 1 and the design scales' steps that a screen's work area makes likely.
const qreal kPixelRatios[] = {1, 1.25, 1.75, 2};

// The shapes the window writes, with digits that kern ("11", "1-"), signs, blanks and letters.
std::vector<QString> liveCaptions()
{
    std::vector<QString> captions;
    const char* const numbers[] = {"0",       "1",    "11",    "111",   "1111",  "-0.2",  "-11",  "7",     "10",
                                   "125954",  "499",  "2498",  "500",   "1023",  "6.7",   "11.1", "4.5833", "1642",
                                   "16777",   "845",  "-410",  "0.01",  "71",    "17",    "41",   "14",     "-1.1"};
    const char* const prefixes[] = {"Total = ", "SubAv = ", "Samples = ", "Average = ", "SubTot = ", "SubSmpl = ",
                                    "Minutes ", "Bias ",    "Mult x ",    "Watts ",     "Amps ",     ""};
    // The last prefix is empty, so the bare numbers are among the captions too.
    for (const char* prefix : prefixes) {
        for (const char* number : numbers)
            captions.push_back(QString::fromLatin1(prefix) + QString::fromLatin1(number));
    }
    // Every pair of digits in six forms. For 4 and 7 they are "47", "Total = 47", "ADC   47",
    // "Amps 4.7A", "Watts 47W" and "4 17:47:34", so each digit also stands next to a blank, a
    // point, a colon and a letter.
    for (int tens = 0; tens <= 9; ++tens) {
        for (int units = 0; units <= 9; ++units) {
            const QString digits = QString::number(tens) + QString::number(units);
            captions.push_back(digits);
            captions.push_back(QStringLiteral("Total = ") + digits);
            captions.push_back(QStringLiteral("ADC   ") + digits);
            captions.push_back(QStringLiteral("Amps ") + digits.left(1) + QLatin1Char('.') + digits.right(1)
                               + QLatin1Char('A'));
            captions.push_back(QStringLiteral("Watts ") + digits + QLatin1Char('W'));
            captions.push_back(QString::number(tens) + QStringLiteral(" 1") + digits.right(1) + QLatin1Char(':')
                               + digits + QStringLiteral(":3") + digits.left(1));
        }
    }
    // Odd shapes beside the everyday ones: letter pairs that kern strongly, blanks at either end,
    // single characters, and texts that a narrow label cannot hold.
    const char* const others[] = {"ADC   0",     "ADC   500",  "ADC 1023",     "Amps 6.7A",    "Watts 1642W",
                                  "5 14:05:33",  "11 11:11:11", "Minutes 845", "AV",           "Wa",
                                  "To",          "WAVA Ty",    "LT Yo P. F, r.", "Tue 12-18-2007 14:05:33",
                                  "Mon 01-01-2024 00:00:00",   "Wed 11-11-2011 11:11:11",    "Sat 07-04-1999 17:47:17",
                                  " 5",          "5 ",         "  Total = 1  ", "1 ",          " AV ",
                                  "ADC   ",      "x",          "-",            "11",          "1",
                                  "Demo: simulated monitor",   "Resumed at 14:05:12 after 3 min 20 s"};
    for (const char* text : others)
        captions.push_back(QString::fromLatin1(text));
    return captions;
}

// Every ordered pair of ASCII characters, in short runs: letters and all (shaped as Latin), and
// of the characters other than letters alone (shaped as Common).
std::vector<QString> pairCaptions()
{
    QString all, nonLetters;
    for (char16_t c = 0x20; c <= 0x7e; ++c) {
        all.append(QChar(c));
        if (!QChar(c).isLetter())
            nonLetters.append(QChar(c));
    }
    std::vector<QString> captions;
    for (const QString& set : {all, nonLetters}) {
        QString run;
        for (const QChar a : set) {
            for (const QChar b : set) {
                run.append(a);
                run.append(b);
                // A run is cut after five pairs, and the next begins with the last character so
                // that the neighbours at the cut are still met. The first run is 10 characters and
                // later full ones are 11. They must stay this short: the kerning test asserts that
                // each one fits its 151 px box.
                if (run.size() >= 10) {
                    captions.push_back(run);
                    run = QString(b);
                }
            }
        }
        // The rest after the last cut. The 95 characters make 9025 pairs, which divide evenly by
        // five, so only the carried character is left; the 43 that are not letters make 1849,
        // which leaves four pairs still to be tested.
        captions.push_back(run);
    }
    return captions;
}

// All that a label's look depends on here apart from its text. The box is in the label's own
// coordinates, and drawn() moves it.
struct Target {
    QFont font;
    QRect box;
    int flags;
    QPalette palette;
};

// The caption drawn on a plain background, by the style as a label draws it or from glyphs.
QImage drawn(const Target& t, const QString& text, qreal ratio, bool fromGlyphs, bool* usedGlyphs = nullptr)
{
    // Two pixels are left free on each side of the box, so ink that one way of drawing puts
    // outside it is compared too.
    const QSize size = t.box.size() + QSize(4, 4);
    // The size is rounded to whole device pixels: a 151 by 19 box gives 155 by 23, which at ratio
    // 1.75 is 271.25 by 40.25 and becomes 271 by 40. Both ways of drawing go through this line, so
    // their images always match in size.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(t.palette.color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(QFont(t.font, &image));
    painter.setPen(QPen(t.palette.brush(QPalette::WindowText), 1));
    // Puts the corner of the box at (2, 2) wherever it lay in the label.
    const QRect box = t.box.translated(2 - t.box.x(), 2 - t.box.y());
    bool glyphs = false;
    if (fromGlyphs)
        glyphs = CaptionGlyphs::draw(painter, box, t.flags, text);
    else
        QApplication::style()->drawItemText(&painter, box, t.flags, t.palette, true, text, QPalette::WindowText);
    // When the glyph tables refuse the caption, the image returned holds nothing but the
    // background. A caller that asks for glyphs must look at this flag before comparing pictures.
    if (usedGlyphs)
        *usedGlyphs = glyphs;
    return image;
}

// Collects the distinct looks of the live labels. A missing label is reported and skipped, since a
// gtest ASSERT cannot be used in a function that returns a value.
std::vector<Target> liveTargets(const MainWindow& main)
{
    std::vector<Target> targets;
    for (const char* name : kLiveLabels) {
        const auto* label = main.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        if (!label)
            continue;
        // The same flags a QLabel hands to its style for left-to-right text; with others the
        // comparison would be of a drawing the window never makes.
        const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, label->alignment())) | Qt::TextForceLeftToRight;
        const Target target{label->font(), label->contentsRect(), flags, label->palette()};
        // Labels of the same font, width and alignment draw alike; one of them stands for all.
        const bool known = std::any_of(targets.begin(), targets.end(), [&](const Target& t) {
            // Colours are not compared, so labels that differ only in their palette are tested
            // with the palette of the first one found.
            return t.font == target.font && t.box.size() == target.box.size() && t.flags == target.flags;
        });
        if (!known)
            targets.push_back(target);
    }
    return targets;
}

} // namespace

TEST(CaptionGlyphs, ALiveCaptionIsDrawnPixelForPixelAsTheStyleDrawsIt)
{
    CorvaneModule module;
    MainWindow main(module);
    const std::vector<Target> targets = liveTargets(main);
    // Without a target the loops below would run no comparison and the test would pass.
    ASSERT_FALSE(targets.empty());
    const std::vector<QString> captions = liveCaptions();
    for (const Target& t : targets) {
        for (const qreal ratio : kPixelRatios) {
            for (const QString& text : captions) {
                bool usedGlyphs = false;
                const QImage fast = drawn(t, text, ratio, true, &usedGlyphs);
                const QImage usual = drawn(t, text, ratio, false);
                // The 3 px are slack for the box. In a box 100 px wide a caption 97 px long must
                // be drawn from the tables, while one of 98 px may be left to the style.
                if (!usedGlyphs) {
                    // Only a caption the box cannot hold whole is left to the style.
                    EXPECT_GT(QFontMetricsF(t.font).horizontalAdvance(text) + 3, t.box.width())
                        << text.toStdString() << " in " << t.box.width() << " px at " << ratio;
                    continue;
                }
                EXPECT_EQ(differingPixels(fast, usual), 0)
                    << text.toStdString() << " in " << t.box.width() << " px, flags " << t.flags << " at " << ratio;
            }
        }
    }
}

TEST(CaptionGlyphs, EveryPairOfCharactersIsKernedAsQtKernsIt)
{
    // Fixed colours keep this test apart from the window's palette, and only these two roles are
    // read by drawn().
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    const int left = Qt::AlignLeft | Qt::AlignTop | Qt::TextForceLeftToRight;
    const int centred = Qt::AlignHCenter | Qt::AlignTop | Qt::TextForceLeftToRight;
    struct Setting {
        QFont font;
        int flags;
        qreal ratio;
    };
    const Setting settings[] = {
        {boldFont(), left, 1},     {boldFont(), centred, 1},    {boldFont(), centred, 1.75}, {boldFont(), left, 2},
        {plainFont(), centred, 1}, {largeFont(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextForceLeftToRight, 1.5},
    };
    const std::vector<QString> captions = pairCaptions();
    for (const Setting& s : settings) {
        const Target t{s.font, QRect(0, 0, 151, 19), s.flags, palette};
        for (const QString& text : captions) {
            bool usedGlyphs = false;
            const QImage fast = drawn(t, text, s.ratio, true, &usedGlyphs);
            // No refusal is allowed here, unlike in the live caption test: each run has to be
            // drawn from the tables, or its pairs would go unchecked. The assert ends the test at
            // the first refusal, before a bare background is compared with text.
            ASSERT_TRUE(usedGlyphs) << text.toStdString() << " at " << s.ratio;
            EXPECT_EQ(differingPixels(fast, drawn(t, text, s.ratio, false)), 0)
                << text.toStdString() << " in " << s.font.pixelSize() << " px, flags " << s.flags << " at " << s.ratio;
        }
    }
}

// What the tables cannot vouch for is not drawn: the caller draws it the usual way.
TEST(CaptionGlyphs, WhatItCannotBeSureOfIsLeftToTheUsualWay)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The copy shares its pixels with the image only until something paints on the image, so it
    // stays white and shows afterwards whether a refused call left a mark.
    const QImage blank = image;
    const QRect box(0, 0, 150, 19);
    const int left = Qt::AlignLeft | Qt::AlignTop | Qt::TextForceLeftToRight;
    QFont spaced = boldFont();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    QFont capitals = boldFont();
    capitals.setCapitalization(QFont::AllUppercase);
    QFont underlined = boldFont();
    underlined.setUnderline(true);
    QFont points = boldFont();
    // Setting a point size takes the pixel size away: pixelSize() then gives -1.
    points.setPointSize(10);
    struct Case {
        const char* why;
        QString text;
        QFont font;
        int flags;
        QTransform world;
    };
    // Each case departs from a caption the tables do draw, through its text, font, flags or
    // transform, so a refusal can be put down to that departure.
    const Case cases[] = {
        {"beyond ASCII", QStringLiteral("Waiting …"), boldFont(), left, {}},
        {"a tab", QStringLiteral("a\tb"), boldFont(), left, {}},
        {"blanks only", QStringLiteral("   "), boldFont(), left, {}},
        {"wider than the box", QStringLiteral("Wednesday 12-18-2007 14:05:33"), boldFont(), left, {}},
        {"letter spacing", QStringLiteral("0 6 12"), spaced, left, {}},
        {"capitals", QStringLiteral("Total = 1"), capitals, left, {}},
        {"underline", QStringLiteral("Total = 1"), underlined, left, {}},
        {"a point size", QStringLiteral("Total = 1"), points, left, {}},
        {"right aligned", QStringLiteral("Total = 1"), boldFont(), Qt::AlignRight | Qt::TextForceLeftToRight, {}},
        {"bottom aligned", QStringLiteral("Total = 1"), boldFont(), Qt::AlignBottom | Qt::TextForceLeftToRight, {}},
        {"right to left", QStringLiteral("Total = 1"), boldFont(), Qt::AlignLeft | Qt::TextForceRightToLeft, {}},
        {"mnemonic", QStringLiteral("&Total"), boldFont(), left | Qt::TextShowMnemonic, {}},
        {"rotated", QStringLiteral("Total = 1"), boldFont(), left, QTransform().rotate(10)},
        {"scaled", QStringLiteral("Total = 1"), boldFont(), left, QTransform::fromScale(2, 2)},
    };
    // The image is not cleared between cases, so a mark left by one makes the later comparisons
    // fail as well; the first failure is the one to look at.
    for (const Case& c : cases) {
        QPainter painter(&image);
        painter.setFont(c.font);
        painter.setTransform(c.world);
        EXPECT_FALSE(CaptionGlyphs::draw(painter, box, c.flags, c.text)) << c.why;
        // The painting has to be finished before the image is read, and an image can have only one
        // active painter at a time.
        painter.end();
        EXPECT_EQ(image, blank) << c.why << ": drawn although refused";
    }
    // And a plain caption on the same painter is drawn.
    QPainter painter(&image);
    painter.setFont(boldFont());
    // The counterpart to the table above: a draw() that refused everything would pass all those
    // cases and fail here.
    EXPECT_TRUE(CaptionGlyphs::draw(painter, box, left, QStringLiteral("Total = 1")));
    painter.end();
    EXPECT_NE(image, blank);
}

// Through the window's own labels: each live caption, drawn as the label draws a changed text,
// is the same picture with the glyph tables and without them.
TEST(CaptionGlyphs, TheWindowsLabelsDrawTheSameWithAndWithoutTheTables)
{
    CorvaneModule module;
    MainWindow main(module);
    const std::vector<QString> captions = liveCaptions();
    for (const char* name : kLiveLabels) {
        auto* label = main.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        // Every seventh caption, 137 of the 953. Seven has no factor in common with the 27 numbers
        // or the six digit forms, so each number, prefix and form is still met. A step of 9 would
        // keep meeting the same three numbers.
        for (std::size_t i = 0; i < captions.size(); i += 7) {
            QImage pictures[2];
            // The flag is also the index: pictures[1] is drawn with the tables and pictures[0]
            // without them.
            for (const bool tables : {true, false}) {
                CaptionGlyphs::setEnabled(tables);
                // Emptied first, so that the next call is a change of text in both rounds. In the
                // second round the label already holds this caption, and setting it again would
                // change nothing.
                label->setText(QString());
                label->setText(captions[i]);
                // Read just before the grab, which paints the label at once, so the difference
                // counts this one painting. Exactly one more is expected when the caption fits;
                // one too wide may go to the style, and only its pixels are compared.
                const qint64 before = CaptionGlyphs::captionsDrawn();
                pictures[tables] = label->grab().toImage();
                if (tables && QFontMetricsF(label->font()).horizontalAdvance(captions[i]) + 3 <= label->width()) {
                    EXPECT_EQ(CaptionGlyphs::captionsDrawn(), before + 1)
                        << name << ": " << captions[i].toStdString() << " was laid out";
                }
            }
            // The switch is shared by the whole process, so it must be on again for the next
            // caption and for later tests. Nothing between switching it off and this line may
            // leave the test early, which is why the check above is an EXPECT.
            CaptionGlyphs::setEnabled(true);
            EXPECT_EQ(differingPixels(pictures[true], pictures[false]), 0) << name << ": " << captions[i].toStdString();
        }
    }
}
