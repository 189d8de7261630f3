#pragma once
// A vertical bar that fills from the bottom in blocks, as the common-controls progress bar
// of the desktop did. Fifteen of them repaint many times a second while readings stream in,
// so each keeps its empty and its full picture and paints as two copies split at the fill.
#include <QPixmap>
#include <QProgressBar>

namespace corvane {

class VerticalBar : public QProgressBar {
    Q_OBJECT
public:
    explicit VerticalBar(QWidget* parent);

    // Sets the value, limited to the range, and repaints only the rows between the old fill
    // line and the new one, with the next frame. (setValue repaints the whole bar at once.)
    void setLevel(int value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The sunken edge, and the blocks up to the top when `full`.
    void paintBar(QPainter& p, bool full) const;
    // The two pictures, made again when the size, the screen's ratio or the palette changed.
    void ensurePictures();
    // How many rows of the inside are filled at a value.
    int filledRows(int value) const;

    QPixmap m_empty;
    QPixmap m_full;
};

} // namespace corvane
