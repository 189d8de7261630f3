#include "ui/TitledPicture.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace corvane {

namespace {

constexpr int kMargin = 4; // around the title and between a swatch and its text
constexpr int kGap = 14;   // between two units of the legend

struct Placed {
    QRect swatch;
    QPoint textAt; // baseline start
    const PictureTitle::Entry* entry;
};

} // namespace

QImage titledPicture(const QImage& picture, const PictureTitle& title, const TitleStyle& style)
{
    const qreal ratio = picture.devicePixelRatio();
    const int width = int(std::lround(picture.width() / ratio));
    const QFontMetrics metrics(style.font);
    const int line = metrics.height();

    // The legend flows from the line under the heading, a unit wrapped whole to the next line.
    std::vector<Placed> placed;
    int x = kMargin;
    int top = kMargin + line;
    for (const PictureTitle::Entry& entry : title.legend) {
        const int side = metrics.ascent();
        const int entryWidth = side + kMargin + metrics.horizontalAdvance(entry.text);
        if (x > kMargin && x + entryWidth > width - kMargin) {
            x = kMargin;
            top += line;
        }
        placed.push_back({QRect(x, top + (line - side) / 2, side, side), QPoint(x + side + kMargin, top + metrics.ascent()), &entry});
        x += entryWidth + kGap;
    }
    const int band = (title.legend.empty() ? top : top + line) + kMargin;
    // Whole device pixels, so the picture below keeps its own pixels.
    const int bandPixels = int(std::ceil(band * ratio));

    QImage titled(picture.width(), bandPixels + picture.height(), QImage::Format_RGB32);
    titled.fill(style.background);
    QPainter painter(&titled);
    painter.scale(ratio, ratio);
    painter.setFont(style.font);
    painter.setPen(style.text);
    painter.drawText(QPoint(kMargin, kMargin + metrics.ascent()), title.heading);
    for (const Placed& p : placed) {
        painter.fillRect(p.swatch, style.unitColour ? style.unitColour(p.entry->unit) : style.text);
        painter.drawRect(p.swatch.adjusted(0, 0, -1, -1));
        painter.drawText(p.textAt, p.entry->text);
    }
    painter.resetTransform();
    QImage pixels = picture;
    pixels.setDevicePixelRatio(1);
    painter.drawImage(QPoint(0, bandPixels), pixels);
    painter.end();
    titled.setDevicePixelRatio(ratio);
    return titled;
}

} // namespace corvane
