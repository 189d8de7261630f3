// The cost of painting a live caption whose text changed, as figures measured in one run: four
// main-window labels (bold face, their own boxes and alignments) given a new reading each time,
// N times with the text laid out by Qt and N times drawn from the glyph tables (CaptionGlyphs),
// alternating in rounds so both ways see the same machine. Two figures a label: its picture of
// itself drawn (background and text, what a changed text costs; also without the text, to show
// the text's own share), and the label rendered whole through QWidget::render.
#include "core/CorvaneModule.h"
#include "ui/CaptionGlyphs.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <cstdio>
#include <sys/resource.h>

using namespace corvane;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The caption of the given reading as the window writes it for the label.
QString caption(const QString& label, int reading)
{
    if (label == QLatin1String("Label4"))
        return QStringLiteral("Total = %1").arg(125954 + 37 * reading);
    if (label == QLatin1String("ADCLabel"))
        return QStringLiteral("ADC   %1").arg(reading % 1024);
    if (label == QLatin1String("WattsLabel"))
        return QStringLiteral("Watts %1W").arg(1000 + reading % 2000);
    return QStringLiteral("Tue 12-18-2007 14:%1:%2")
        .arg(reading / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(reading % 60, 2, 10, QLatin1Char('0'));
}

// CPU seconds for `paints` changed captions on the label, each rendered whole (its paint event
// through QWidget::render, which adds its own fixed cost).
double renderChanged(QLabel* label, QImage& target, int first, int paints)
{
    const double start = cpuSeconds();
    for (int i = 0; i < paints; ++i) {
        label->setText(caption(label->objectName(), first + i));
        QPainter painter(&target);
        label->render(&painter);
    }
    return cpuSeconds() - start;
}

enum class TextWay { None, LaidOut, Tables };

// CPU seconds for drawing `paints` changed captions as the label draws its picture of itself:
// its background, then the text in its font, colour and alignment, by the style or the tables
// (or no text, for what the rest costs).
double drawChanged(const QLabel* label, TextWay way, int first, int paints)
{
    QPixmap picture(label->size());
    const int flags = int(label->alignment()) | Qt::TextForceLeftToRight;
    const double start = cpuSeconds();
    for (int i = 0; i < paints; ++i) {
        const QString text = caption(label->objectName(), first + i);
        QPainter painter(&picture);
        painter.fillRect(label->rect(), label->palette().brush(label->backgroundRole()));
        painter.setFont(QFont(label->font(), &picture));
        painter.setPen(QPen(label->palette().brush(label->foregroundRole()), 1));
        if (way == TextWay::None)
            continue;
        if (way == TextWay::LaidOut || !CaptionGlyphs::draw(painter, label->contentsRect(), flags, text))
            label->style()->drawItemText(&painter, label->contentsRect(), flags, label->palette(), true, text,
                                         label->foregroundRole());
    }
    return cpuSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CorvaneModule module;
    MainWindow main(module);
    constexpr int kRounds = 10;
    constexpr int kPaintsPerRound = 2000;
    const double paints = double(kRounds) * kPaintsPerRound;
    std::printf("a changed caption painted %.0f times each way, alternating in %d rounds\n", paints, kRounds);
    double totals[3] = {0, 0, 0}, renderTotals[2] = {0, 0};
    for (const char* name : {"Label4", "ADCLabel", "WattsLabel", "Label10"}) {
        auto* label = main.findChild<QLabel*>(QString::fromLatin1(name));
        if (!label) {
            std::fprintf(stderr, "no label %s\n", name);
            return 1;
        }
        QImage target(label->size(), QImage::Format_ARGB32_Premultiplied);
        const TextWay ways[] = {TextWay::None, TextWay::LaidOut, TextWay::Tables};
        // Warm every way: fonts, glyph caches, the tables' pairs.
        for (const TextWay way : ways)
            drawChanged(label, way, 0, 500);
        for (const bool tables : {false, true}) {
            CaptionGlyphs::setEnabled(tables);
            renderChanged(label, target, 0, 500);
        }
        double drawn[3] = {0, 0, 0}, rendered[2] = {0, 0};
        for (int round = 0; round < kRounds; ++round) {
            const int first = 1000 + round * kPaintsPerRound;
            for (const TextWay way : ways)
                drawn[int(way)] += drawChanged(label, way, first, kPaintsPerRound);
            for (const bool tables : {false, true}) {
                CaptionGlyphs::setEnabled(tables);
                rendered[tables] += renderChanged(label, target, first, kPaintsPerRound);
            }
        }
        CaptionGlyphs::setEnabled(true);
        const double us = 1e6 / paints;
        std::printf("  %-10s \"%s\"\n", name, qPrintable(caption(QString::fromLatin1(name), 1000)));
        std::printf("    picture drawn: laid out %.2f us, from tables %.2f us, background alone %.2f us;"
                    " ratio %.2f, of the text alone %.2f\n",
                    drawn[1] * us, drawn[2] * us, drawn[0] * us, drawn[1] / drawn[2],
                    (drawn[1] - drawn[0]) / (drawn[2] - drawn[0]));
        std::printf("    label rendered: laid out %.2f us, from tables %.2f us; ratio %.2f\n", rendered[0] * us,
                    rendered[1] * us, rendered[0] / rendered[1]);
        for (int i = 0; i < 3; ++i)
            totals[i] += drawn[i];
        renderTotals[0] += rendered[0];
        renderTotals[1] += rendered[1];
    }
    std::printf("all four labels, CPU laid out / from tables: picture drawn %.2f (text alone %.2f),"
                " label rendered %.2f\n",
                totals[1] / totals[2], (totals[1] - totals[0]) / (totals[2] - totals[0]),
                renderTotals[0] / renderTotals[1]);
    return 0;
}
