#pragma once
// A picture box with a user coordinate system (origin top left, width x height user
// units over its inside) that keeps what is drawn on it when covered or hidden.
// The drawing is kept in device pixels at the ratio of the screen the box is on, so its
// lines are one device pixel wide and sharp at every scale.
#include "raster/AliasedLine.h"
#include "raster/TraceLayer.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QWidget>

namespace corvane {

class TraceBox : public QWidget {
    Q_OBJECT
public:
    TraceBox(double userWidth, double userHeight, bool bordered, QWidget* parent);
    ~TraceBox() override;

    void setUserScale(double userWidth, double userHeight);
    double userWidth() const { return m_userWidth; }
    double userHeight() const { return m_userHeight; }
    void setBackground(const QColor& colour);

    // Empties the drawing to the background colour.
    void clear();
    void drawLine(QPointF from, QPointF to, const QColor& colour) { drawRgbLine(from, to, colour.rgb()); }
    // The same in an opaque colour given as its QRgb, for callers that draw millions of lines
    // in a few colours and convert each colour once.
    void drawRgbLine(QPointF from, QPointF to, QRgb colour);
    // The drawing's pixels and scale, for lines drawn into layers elsewhere (sizing the
    // drawing first when it has not been yet).
    LayerGeometry layerGeometry();
    // Lays down what lines drawn into a layer of layerGeometry() left, as drawing them here
    // would have; counted among linesSinceClear().
    void layDown(const LaidPixels& laid);

    // A line shape laid over the drawing (not part of it), for the time marker.
    void setMarker(const QLineF& userLine, const QColor& colour, int widthPixels);
    void setMarkerVisible(bool visible);
    bool markerVisible() const { return m_markerVisible; }
    QLineF marker() const { return m_marker; }

    // Widget pixels (logical) to user coordinates and back.
    QPointF toUser(QPointF pixel) const;
    QPointF toPixel(QPointF user) const;
    // User coordinates to the pixels of the drawing, which are device pixels.
    QPointF toImagePixel(QPointF user) const { return QPointF(user.x() * m_imageXPerUser, user.y() * m_imageYPerUser); }
    // The drawing as it stands, for tests and screenshots; its device pixel ratio is the screen's.
    const QImage& drawing() const { return m_image; }
    // How many lines have been drawn since the last clear.
    int linesSinceClear() const { return m_lines; }

signals:
    // The pointer moved over the box (or was dragged out of it), in user coordinates.
    void pointerMoved(QPointF user);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect inside() const;
    // Gives the drawing the box's size and the screen's pixel ratio, keeping what it holds.
    void ensureImage();
    void takeImageScale();
    // Lines come in bursts (a recall draws thousands per slice): they share one repaint of
    // the area they touched, settled when the event loop next turns.
    void flushDrawing();
    void postFlush();
    // The drawing's scanlines, ready to write: bits() (which detaches, and marks the image
    // changed) once after each flush, and again whenever someone has taken a copy of the
    // drawing since, so the copy is never drawn on.
    const LineCanvas& writableCanvas()
    {
        if (!m_canvas.bits || !m_image.isDetached())
            m_canvas.bits = m_image.bits();
        return m_canvas;
    }

    double m_userWidth;
    double m_userHeight;
    bool m_bordered;
    QColor m_background = QColor(192, 192, 192);
    QImage m_image;
    // The drawing's pixels per user unit, asked for at every line (a multiplication costs a
    // record far less than a division).
    double m_imageXPerUser = 0;
    double m_imageYPerUser = 0;
    LineCanvas m_canvas; // its scanlines; bits taken afresh after each flush and each copy
    // What the lines since the last repaint touched, in the drawing's pixels (empty: left > right).
    DrawnExtent m_dirty;
    QRect m_dirtyPixels; // and what the layers laid down since touched
    bool m_flushPosted = false;
    QLineF m_marker;
    QColor m_markerColour = Qt::red;
    int m_markerWidth = 10;
    bool m_markerVisible = false;
    int m_lines = 0;
};

} // namespace corvane
