#include "ui/VerticalBar.h"

#include <QEvent>
#include <QPainter>

namespace corvane {

namespace {
constexpr int kEdge = 2;
const QColor kBlockColour(0, 0, 128);
} // namespace

VerticalBar::VerticalBar(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Vertical);
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int VerticalBar::filledRows(int value) const
{
    const int span = maximum() - minimum();
    const int inside = height() - 2 * kEdge;
    if (span <= 0 || inside <= 0)
        return 0;
    return int(qint64(value - minimum()) * inside / span);
}

void VerticalBar::setLevel(int value)
{
    value = qBound(minimum(), value, maximum());
    if (value == this->value())
        return;
    const int oldRows = filledRows(this->value());
    // Updates held off around setValue only, which would otherwise repaint the bar at once;
    // setUpdatesEnabled(true) would mark the whole bar for the next paint.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setValue(value);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    const int newRows = filledRows(value);
    if (newRows == oldRows)
        return;
    const int bottom = height() - kEdge;
    update(QRect(0, bottom - qMax(oldRows, newRows), width(), qAbs(newRows - oldRows)));
}

void VerticalBar::paintBar(QPainter& p, bool full) const
{
    const QRect outer = rect();
    // Sunken edge: dark above and left, light below and right.
    p.fillRect(outer, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(outer.topLeft(), outer.topRight());
    p.drawLine(outer.topLeft(), outer.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(outer.bottomLeft(), outer.bottomRight());
    p.drawLine(outer.topRight(), outer.bottomRight());
    if (!full)
        return;
    // Blocks as tall as the bar is wide (less a gap), from the bottom up; the fill line cuts
    // the top one.
    const QRect inside = outer.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    const int block = qMax(3, inside.width() * 2 / 3);
    for (int bottom = inside.bottom(); bottom >= inside.top(); bottom -= block + 2) {
        const int top = qMax(bottom - block + 1, inside.top());
        p.fillRect(QRect(QPoint(inside.left(), top), QPoint(inside.right(), bottom)), kBlockColour);
    }
}

void VerticalBar::ensurePictures()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_full.isNull() && m_full.devicePixelRatio() == ratio && m_full.deviceIndependentSize() == QSizeF(size()))
        return;
    for (bool full : {false, true}) {
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        QPainter p(&picture);
        paintBar(p, full);
        p.end();
        (full ? m_full : m_empty) = picture;
    }
}

bool VerticalBar::event(QEvent* event)
{
    const bool handled = QProgressBar::event(event);
    // The style's polish of a progress bar takes its opaque painting away; without it each
    // change of the bar repaints the window behind it, and every control over that.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void VerticalBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_full = QPixmap();
    QProgressBar::changeEvent(event);
}

void VerticalBar::paintEvent(QPaintEvent*)
{
    ensurePictures();
    QPainter p(this);
    const int fillTop = height() - kEdge - filledRows(value()); // first filled row
    const qreal ratio = m_full.devicePixelRatio();
    const auto part = [&](int top, int bottom) { return QRectF(0, top * ratio, width() * ratio, (bottom - top) * ratio); };
    p.drawPixmap(QRectF(0, 0, width(), fillTop), m_empty, part(0, fillTop));
    p.drawPixmap(QRectF(0, fillTop, width(), height() - fillTop), m_full, part(fillTop, height()));
}

} // namespace corvane
