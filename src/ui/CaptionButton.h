#pragma once
// A command button drawn in its own background colour whose caption wraps onto a
// second line when it is wider than the button, as the desktop buttons of the layout did.
//
// A neighbour that overlaps the button's edge and changes at every reading repaints that edge
// many times a second, and drawing the whole button for it is costly (the style's bevel and
// the caption's layout). So the button keeps a picture of itself, on a clear background, and
// paints that until anything it is drawn from changes; drawn over the window it gives the
// same pixels as drawing the button there.
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStyle>

class QPainter;

namespace corvane {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& text, const QColor& colour, QWidget* parent);

    // The button as the style draws it, bevel and caption, straight onto painter.
    void drawButton(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the picture was drawn from.
    struct Look {
        QStyle::State state;
        int features = 0; // default, flat, menu
        QSize size;
        qreal pixelRatio = 0;
        QString caption;
        QFont font;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        bool operator==(const Look& other) const;
    };
    Look lookNow(qreal pixelRatio) const;

    QPixmap m_picture;
    Look m_pictureLook;
};

} // namespace corvane
