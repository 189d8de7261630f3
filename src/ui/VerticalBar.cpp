#include "ui/VerticalBar.h"

#include <QPainter>

namespace corvane {

VerticalBar::VerticalBar(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Vertical);
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VerticalBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect outer = rect();
    // Sunken edge: dark above and left, light below and right.
    p.fillRect(outer, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(outer.topLeft(), outer.topRight());
    p.drawLine(outer.topLeft(), outer.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(outer.bottomLeft(), outer.bottomRight());
    p.drawLine(outer.topRight(), outer.bottomRight());

    const QRect inside = outer.adjusted(2, 2, -2, -2);
    const int span = maximum() - minimum();
    if (span <= 0 || inside.height() <= 0)
        return;
    const int filled = int(qint64(value() - minimum()) * inside.height() / span);
    // Blocks as tall as the bar is wide (less a gap), from the bottom up.
    const int block = qMax(3, inside.width() * 2 / 3);
    const QColor colour(0, 0, 128);
    for (int bottom = inside.bottom(); bottom > inside.bottom() - filled; bottom -= block + 2) {
        const int top = qMax(bottom - block + 1, inside.bottom() - filled + 1);
        p.fillRect(QRect(QPoint(inside.left(), top), QPoint(inside.right(), bottom)), colour);
    }
}

} // namespace corvane
