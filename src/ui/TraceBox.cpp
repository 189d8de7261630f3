#include "ui/TraceBox.h"

#include "raster/AliasedLine.h"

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
    m_dirty.clear();
    m_dirtyPixels = QRect();
    update();
}

void TraceBox::clear()
{
    ensureImage();
    m_image.fill(m_background); // may move the pixels, when a copy shared them
    m_canvas.bits = nullptr;
    m_lines = 0;
    m_dirty.clear();
    m_dirtyPixels = QRect();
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

// Each end's x and y are scaled one at a time: scaled as a pair, the ends are stored one
// coordinate at a time and read back two at a time, and that read waits for both stores,
// longer than the line's whole drawing takes. Vectorising across statements pairs them.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void TraceBox::drawRgbLine(QPointF from, QPointF to, QRgb colour)
{
    if (m_canvas.width == 0)
        ensureImage(); // a line before the box was first sized: the image and its scale
    ++m_lines;
    PixelEnds ends;
    if (!drawUserLine(writableCanvas(), m_imageXPerUser, m_imageYPerUser, from, to, colour, ends))
        return; // nothing was drawn
    m_dirty.add(ends);
    postFlush();
}

void TraceBox::postFlush()
{
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &TraceBox::flushDrawing, Qt::QueuedConnection);
    }
}

LayerGeometry TraceBox::layerGeometry()
{
    ensureImage();
    return LayerGeometry{m_image.width(), m_image.height(), m_image.bytesPerLine() / qsizetype(sizeof(QRgb)),
                         m_imageXPerUser, m_imageYPerUser};
}

void TraceBox::layDown(const LaidPixels& laid)
{
    m_lines += laid.lines;
    if (laid.pixels.empty())
        return;
    layDownPixels(writableCanvas(), laid);
    m_dirtyPixels |= laid.touched;
    postFlush();
}

void TraceBox::flushDrawing()
{
    m_flushPosted = false;
    m_canvas.bits = nullptr; // the next line takes bits() afresh, after any paint of these
    const QRect device = (m_dirty.pixels(m_image.rect()) | m_dirtyPixels) & m_image.rect();
    m_dirty.clear();
    m_dirtyPixels = QRect();
    if (device.isEmpty())
        return;
    const qreal ratio = m_image.devicePixelRatio();
    const QRectF logical(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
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
