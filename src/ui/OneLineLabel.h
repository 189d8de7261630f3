#pragma once
// A label of one line that shows the whole of whatever text the program writes into it. The
// boxes are fixed, and some texts can be longer than the box meant for them (a long weekday
// with the date and time, a reading with fifteen digits); such a text is drawn in a smaller
// type, down to 8 pixels, and only what even that cannot hold loses its middle, marked "…".
// The label's text, font and size stay as they are; only the drawing changes.
//
// A live caption is painted many times a second, also when only a neighbour that overlaps it
// changed; laying its text out is most of the cost of a paint. So a label with a plain
// background keeps its last drawing, background and text as the label draws them, and paints
// that picture until its text, font, colours, size or pixel ratio change.
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <array>

namespace corvane {

struct LineFit {
    QFont font;
    QString text;
};

// How text is drawn on one line of the given width: as it is when it fits in font, else in the
// largest smaller size that holds it, else at the smallest size shortened in its middle.
LineFit fitOnOneLine(const QString& text, const QFont& font, int width);

class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Measuring a text is most of the cost of drawing it, and a live caption is drawn many
    // times a second; so the fit is kept until the text, the font or the width changes.
    struct DrawnFit {
        QString text;
        QFont font;
        int width = -1;
        bool asLabel = true; // drawn by QLabel itself: rich text, or it fits
        LineFit fit;
    };
    const DrawnFit& fitFor(const QString& text, const QFont& font, int width);
    // Whether text surely fits width in font, from the widths of its characters alone (with
    // room for kerning), so most captions need no layout just to be measured.
    bool surelyFits(const QString& text, const QFont& font, int width);
    // Whether the label can be drawn from a picture of itself: one plain line on a plain,
    // opaque background, with nothing QLabel would add (frame, margin, indent, mnemonic).
    bool drawsFromPicture() const;
    // The text as QLabel draws it, or in its fitted type, on the label's background.
    void drawLabel(QPainter& painter);
    // A changed caption that fits, drawn as QLabel draws it but from glyph tables rather than by
    // laying its text out (CaptionGlyphs); false, with nothing drawn, where that cannot be sure.
    bool drawsPlainCaption(QPainter& painter, const QRect& box, int flags, const QString& content) const;

    DrawnFit m_drawn;
    QFont m_advancesFont;                 // the font the character widths below belong to
    std::array<float, 128> m_advances{};  // widths of ASCII characters, 0: not yet measured
    QPixmap m_picture;                    // the label's last drawing
    QString m_pictureText;                // its text; null with no picture
    Qt::Alignment m_pictureAlignment;
    bool m_pictureValid = false;
};

} // namespace corvane
