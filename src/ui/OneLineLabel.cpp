#include "ui/OneLineLabel.h"

#include "ui/CaptionGlyphs.h"
#include "ui/UiFonts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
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

bool OneLineLabel::surelyFits(const QString& text, const QFont& font, int width)
{
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase)
        return false;
    if (!(font == m_advancesFont)) {
        m_advancesFont = font;
        m_advances.fill(0);
    }
    const QFontMetricsF metrics(font);
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code >= 0x7f)
            return false; // beyond plain ASCII, shaping may join or reorder characters
        float& advance = m_advances[code];
        if (advance == 0)
            advance = float(metrics.horizontalAdvance(c)) + 1e-3f;
        sum += advance;
    }
    // A pixel a character more than the characters' own widths: kerning never adds that much.
    return sum + text.size() + 1 <= width;
}

const OneLineLabel::DrawnFit& OneLineLabel::fitFor(const QString& text, const QFont& font, int width)
{
    if (width == m_drawn.width && text == m_drawn.text && font == m_drawn.font)
        return m_drawn;
    m_drawn.text = text;
    m_drawn.font = font;
    m_drawn.width = width;
    m_drawn.asLabel = Qt::mightBeRichText(text) || surelyFits(text, font, width) || widthOf(text, font) <= width;
    m_drawn.fit = m_drawn.asLabel ? LineFit{} : fitOnOneLine(text, font, width);
    return m_drawn;
}

bool OneLineLabel::drawsFromPicture() const
{
    if (wordWrap() || textFormat() != Qt::PlainText || !autoFillBackground() || frameShape() != QFrame::NoFrame
        || margin() != 0 || indent() > 0 || buddy() || !pixmap().isNull() || testAttribute(Qt::WA_StyleSheet))
        return false;
    const QBrush background = palette().brush(backgroundRole());
    return background.style() == Qt::SolidPattern && background.color().alpha() == 255;
}

void OneLineLabel::drawLabel(QPainter& painter)
{
    const QRect box = contentsRect();
    const QString content = text();
    const DrawnFit& drawn = fitFor(content, font(), box.width());
    if (drawn.asLabel) {
        // What QLabel draws for a plain line: the text in the style's way, aligned for its
        // direction.
        const Qt::LayoutDirection direction = content.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(QStyle::visualAlignment(direction, alignment()))
            | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        if (drawsPlainCaption(painter, box, flags, content))
            return;
        style()->drawItemText(&painter, box, flags, palette(), isEnabled(), content, foregroundRole());
        return;
    }
    painter.setFont(drawn.fit.font);
    style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), drawn.fit.text, foregroundRole());
}

bool OneLineLabel::drawsPlainCaption(QPainter& painter, const QRect& box, int flags, const QString& content) const
{
    // The styles the program uses draw an item's text as QStyle does: in the role's colour, with
    // the painter's pen width, by drawText. A disabled label may be etched or dithered instead.
    static const QStringList plainStyles{QStringLiteral("fusion"), QStringLiteral("windows")};
    if (!isEnabled() || !plainStyles.contains(style()->name(), Qt::CaseInsensitive))
        return false;
    const QPen pen = painter.pen();
    painter.setPen(QPen(palette().brush(foregroundRole()), pen.widthF()));
    const bool drawn = CaptionGlyphs::draw(painter, box, flags, content);
    painter.setPen(pen);
    return drawn;
}

void OneLineLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
        m_pictureValid = false;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void OneLineLabel::resizeEvent(QResizeEvent* event)
{
    m_pictureValid = false;
    QLabel::resizeEvent(event);
}

void OneLineLabel::paintEvent(QPaintEvent* event)
{
    const bool fromPicture = drawsFromPicture();
    // A label drawn from its picture covers its whole box, so nothing beneath it need be
    // painted first (the window's background, a label it hides).
    const bool paintedOpaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (paintedOpaque != fromPicture)
        setAttribute(Qt::WA_OpaquePaintEvent, fromPicture);
    if (!fromPicture) {
        if (paintedOpaque) {
            // Nothing was painted beneath this time: the label's own background, or, for a
            // label without one, what lies beneath at the next frame.
            if (!autoFillBackground()) {
                update();
                return;
            }
            QPainter(this).fillRect(rect(), palette().brush(backgroundRole()));
        }
        if (wordWrap() || textFormat() == Qt::RichText) {
            QLabel::paintEvent(event);
            return;
        }
        const DrawnFit& drawn = fitFor(text(), font(), contentsRect().width());
        if (drawn.asLabel) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawLabel(painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (!m_pictureValid || m_picture.devicePixelRatio() != ratio || m_pictureText != text()
        || m_pictureAlignment != alignment()) {
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_picture.size() != pixels)
            m_picture = QPixmap(pixels);
        m_picture.setDevicePixelRatio(ratio);
        // Painted as the window paints the label: its background, then its text with the
        // painter a widget starts with (its pen, font and direction).
        QPainter painter(&m_picture);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
        painter.setPen(QPen(palette().brush(foregroundRole()), 1));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setFont(QFont(font(), this));
        painter.setLayoutDirection(layoutDirection());
        drawLabel(painter);
        painter.end();
        m_pictureText = text();
        m_pictureAlignment = alignment();
        m_pictureValid = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace corvane
