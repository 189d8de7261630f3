#include "ui/OneLineLabel.h"

#include "ui/UiFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace corvane {

namespace {

int widthOf(const QString& text, const QFont& font) { return QFontMetrics(font).horizontalAdvance(text); }

} // namespace

LineFit fitOnOneLine(const QString& text, const QFont& font, int width)
{
    if (widthOf(text, font) <= width || font.pixelSize() <= 0)
        return {font, text};
    QFont smaller = font;
    for (int size = font.pixelSize() - 1; size >= kSmallestFittedPixelSize; --size) {
        smaller.setPixelSize(size);
        if (widthOf(text, smaller) <= width)
            return {smaller, text};
    }
    return {smaller, QFontMetrics(smaller).elidedText(text, Qt::ElideMiddle, width)};
}

const OneLineLabel::DrawnFit& OneLineLabel::fitFor(const QString& text, const QFont& font, int width)
{
    if (width == m_drawn.width && text == m_drawn.text && font == m_drawn.font)
        return m_drawn;
    m_drawn.text = text;
    m_drawn.font = font;
    m_drawn.width = width;
    m_drawn.asLabel = Qt::mightBeRichText(text) || widthOf(text, font) <= width;
    m_drawn.fit = m_drawn.asLabel ? LineFit{} : fitOnOneLine(text, font, width);
    return m_drawn;
}

void OneLineLabel::paintEvent(QPaintEvent* event)
{
    const QRect box = contentsRect();
    if (wordWrap() || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    const DrawnFit& drawn = fitFor(text(), font(), box.width());
    if (drawn.asLabel) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(drawn.fit.font);
    style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), drawn.fit.text, foregroundRole());
}

} // namespace corvane
