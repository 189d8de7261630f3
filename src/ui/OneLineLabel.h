#pragma once
// A label of one line that shows the whole of whatever text the program writes into it. The
// boxes are fixed, and some texts can be longer than the box meant for them (a long weekday
// with the date and time, a reading with fifteen digits); such a text is drawn in a smaller
// type, down to 8 pixels, and only what even that cannot hold loses its middle, marked "…".
// The label's text, font and size stay as they are; only the drawing changes.
#include <QFont>
#include <QLabel>
#include <QString>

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

    DrawnFit m_drawn;
};

} // namespace corvane
