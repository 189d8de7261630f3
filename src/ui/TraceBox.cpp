#include "ui/TraceBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvane {

static constexpr int kBorder = 2;

TraceBox::TraceBox(double userWidth, double userHeight, bool bordered, QWidget* parent)
    : QWidget(parent), m_userWidth(userWidth), m_userHeight(userHeight), m_bordered(bordered)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TraceBox::setUserScale(double userWidth, double userHeight)
{
    m_userWidth = userWidth;
    m_userHeight = userHeight;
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
    const QSize size = inside().size().expandedTo(QSize(1, 1));
    if (m_image.size() == size)
        return;
    endPainting();
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(m_background);
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    m_image = grown;
}

void TraceBox::clear()
{
    ensureImage();
    endPainting();
    m_image.fill(m_background);
    m_lines = 0;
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

QPainter& TraceBox::painter()
{
    ensureImage();
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_image);
    return *m_painter;
}

void TraceBox::endPainting() const { m_painter.reset(); }

const QImage& TraceBox::drawing() const
{
    endPainting();
    return m_image;
}

void TraceBox::drawLine(QPointF from, QPointF to, const QColor& colour)
{
    QPainter& p = painter();
    p.setPen(QPen(colour, 1));
    p.drawLine(toPixel(from), toPixel(to));
    ++m_lines;
    m_dirty |= QRectF(toPixel(from), toPixel(to)).normalized().adjusted(-2, -2, 2, 2).toAlignedRect();
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &TraceBox::flushDrawing, Qt::QueuedConnection);
    }
}

void TraceBox::flushDrawing()
{
    m_flushPosted = false;
    endPainting();
    update(m_dirty.translated(inside().topLeft()));
    m_dirty = QRect();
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

void TraceBox::paintEvent(QPaintEvent*)
{
    ensureImage();
    endPainting();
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
