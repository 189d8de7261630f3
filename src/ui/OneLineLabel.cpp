#include "ui/OneLineLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace corvane {

namespace {

constexpr int kSmallestPixelSize = 8;

int widthOf(const QString& text, const QFont& font) { return QFontMetrics(font).horizontalAdvance(text); }

} // namespace

LineFit fitOnOneLine(const QString& text, const QFont& font, int width)
{
    if (widthOf(text, font) <= width || font.pixelSize() <= 0)
        return {font, text};
    QFont smaller = font;
    for (int size = font.pixelSize() - 1; size >= kSmallestPixelSize; --size) {
        smaller.setPixelSize(size);
        if (widthOf(text, smaller) <= width)
            return {smaller, text};
    }
    return {smaller, QFontMetrics(smaller).elidedText(text, Qt::ElideMiddle, width)};
}

void OneLineLabel::paintEvent(QPaintEvent* event)
{
    const QRect box = contentsRect();
    if (wordWrap() || textFormat() == Qt::RichText || Qt::mightBeRichText(text())
        || widthOf(text(), font()) <= box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    const LineFit fit = fitOnOneLine(text(), font(), box.width());
    QPainter painter(this);
    painter.setFont(fit.font);
    style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), fit.text, foregroundRole());
}

} // namespace corvane
