#include "ui/TraceBox.h"

#include "core/AliasedLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace corvane {

static constexpr int kBorder = 2;

TraceBox::TraceBox(double userWidth, double userHeight, bool bordered, QWidget* parent)
    : QWidget(parent), m_userWidth(userWidth), m_userHeight(userHeight), m_bordered(bordered)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TraceBox::takeImageScale()
{
    m_imageXPerUser = m_image.width() / m_userWidth;
    m_imageYPerUser = m_image.height() / m_userHeight;
}

void TraceBox::setUserScale(double userWidth, double userHeight)
{
    m_userWidth = userWidth;
    m_userHeight = userHeight;
    takeImageScale();
    update();
}

void TraceBox::setBackground(const QColor& colour)
{
    m_background = colour;
    clear();
}

QRect TraceBox::inside() const
{
    return m_bordered ? rect().adjusted(kBorder, kBorder, -kBorder, -kBorder) : rect();
}

TraceBox::~TraceBox() = default;

void TraceBox::ensureImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize logical = inside().size().expandedTo(QSize(1, 1));
    const QSize size(qMax(1, qRound(logical.width() * ratio)), qMax(1, qRound(logical.height() * ratio)));
    if (m_image.size() == size && m_image.devicePixelRatio() == ratio)
        return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(m_background);
    if (!m_image.isNull()) {
        // A resize keeps the drawing where it stands; a move to a screen of another ratio
        // keeps it too, scaled to the new pixels (its lines thicken or thin until redrawn).
        const qreal scale = ratio / m_image.devicePixelRatio();
        QPainter p(&grown);
        p.drawImage(QRectF(0, 0, m_image.width() * scale, m_image.height() * scale), m_image,
                    QRectF(m_image.rect()));
    }
    grown.setDevicePixelRatio(ratio);
    m_image = grown;
    takeImageScale();
    m_canvas = LineCanvas{nullptr, m_image.bytesPerLine(), m_image.width(), m_image.height()};
    m_dirtyLeft = 0;
    m_dirtyRight = -1;
    update();
}

void TraceBox::clear()
{
    ensureImage();
    m_image.fill(m_background); // may move the pixels, when a copy shared them
    m_canvas.bits = nullptr;
    m_lines = 0;
    m_dirtyLeft = 0;
    m_dirtyRight = -1;
    update();
}

QPointF TraceBox::toPixel(QPointF user) const
{
    const QRect in = inside();
    return QPointF(user.x() * in.width() / m_userWidth, user.y() * in.height() / m_userHeight);
}

QPointF TraceBox::toUser(QPointF pixel) const
{
    const QRect in = inside();
    const QPointF local = pixel - QPointF(in.topLeft());
    return QPointF(local.x() * m_userWidth / qMax(1, in.width()), local.y() * m_userHeight / qMax(1, in.height()));
}

// GCC would scale each end's x and y as a pair, storing the ends one coordinate at a time and
// reading them back two at a time: a read that waits for both stores, longer than the line's
// whole drawing takes.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void TraceBox::drawRgbLine(QPointF from, QPointF to, QRgb colour)
{
    if (m_canvas.width == 0)
        ensureImage(); // a line before the box was first sized: the image and its scale
    const double x1 = from.x() * m_imageXPerUser, x2 = to.x() * m_imageXPerUser;
    const double y1 = from.y() * m_imageYPerUser, y2 = to.y() * m_imageYPerUser;
    // bits() (which detaches, and marks the image changed) once after each flush, and again
    // whenever someone has taken a copy of the drawing since, so the copy is never drawn on.
    if (!m_canvas.bits || !m_image.isDetached())
        m_canvas.bits = m_image.bits();
    ++m_lines;
    if (!drawAliasedLineWellInside(m_canvas, x1, y1, x2, y2, colour)) {
        drawAliasedLine(m_canvas, QPointF(x1, y1), QPointF(x2, y2), colour);
        if (!std::isfinite(x1 + y1 + x2 + y2))
            return; // nothing was drawn
    }
    if (m_dirtyRight < m_dirtyLeft) {
        m_dirtyLeft = m_dirtyRight = x1;
        m_dirtyTop = m_dirtyBottom = y1;
    }
    m_dirtyLeft = std::min(m_dirtyLeft, std::min(x1, x2));
    m_dirtyRight = std::max(m_dirtyRight, std::max(x1, x2));
    m_dirtyTop = std::min(m_dirtyTop, std::min(y1, y2));
    m_dirtyBottom = std::max(m_dirtyBottom, std::max(y1, y2));
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &TraceBox::flushDrawing, Qt::QueuedConnection);
    }
}

void TraceBox::flushDrawing()
{
    m_flushPosted = false;
    m_canvas.bits = nullptr; // the next line takes bits() afresh, after any paint of these
    if (m_dirtyRight < m_dirtyLeft)
        return;
    // A pixel of slack each way covers the rounding of the ends.
    const QRectF device = QRectF(QPointF(std::floor(m_dirtyLeft) - 1, std::floor(m_dirtyTop) - 1),
                                 QPointF(std::ceil(m_dirtyRight) + 2, std::ceil(m_dirtyBottom) + 2))
                              .intersected(QRectF(m_image.rect()));
    m_dirtyLeft = 0;
    m_dirtyRight = -1;
    const qreal ratio = m_image.devicePixelRatio();
    const QRectF logical(device.topLeft() / ratio, device.size() / ratio);
    update(logical.toAlignedRect().translated(inside().topLeft()));
}

void TraceBox::setMarker(const QLineF& userLine, const QColor& colour, int widthPixels)
{
    if (userLine == m_marker && colour == m_markerColour && widthPixels == m_markerWidth)
        return;
    m_marker = userLine;
    m_markerColour = colour;
    m_markerWidth = widthPixels;
    if (m_markerVisible)
        update();
}

void TraceBox::setMarkerVisible(bool visible)
{
    if (visible == m_markerVisible)
        return;
    m_markerVisible = visible;
    update();
}

void TraceBox::resizeEvent(QResizeEvent*) { ensureImage(); }

bool TraceBox::event(QEvent* event)
{
    // The window has moved to another screen, whose pixel ratio may differ.
    if (event->type() == QEvent::ScreenChangeInternal)
        ensureImage();
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange)
        ensureImage();
#endif
    return QWidget::event(event);
}

void TraceBox::paintEvent(QPaintEvent*)
{
    ensureImage();
    QPainter p(this);
    const QRect in = inside();
    if (m_bordered) {
        // The box paints every pixel itself, its edge included.
        p.fillRect(rect(), palette().color(QPalette::Window));
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = kBorder;
        frame.frameShape = QFrame::Panel;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    }
    p.drawImage(in.topLeft(), m_image);
    if (m_markerVisible) {
        p.setClipRect(in);
        p.translate(in.topLeft());
        p.setPen(QPen(m_markerColour, m_markerWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(toPixel(m_marker.p1()), toPixel(m_marker.p2()));
    }
}

void TraceBox::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(toUser(event->position()));
    QWidget::mouseMoveEvent(event);
}

} // namespace corvane
