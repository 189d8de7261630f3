#include "ui/CaptionButton.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvane {

CaptionButton::CaptionButton(const QString& text, const QColor& colour, QWidget* parent) : QPushButton(text, parent)
{
    QPalette p = palette();
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::ButtonText, Qt::black);
    setPalette(p);
    setFocusPolicy(Qt::TabFocus);
}

QRect CaptionButton::captionReach(const QRect& textRect, const QString& caption, int flags)
{
    if (caption != m_reachCaption || !(font() == m_reachFont) || textRect != m_reachTextRect || m_reach.isNull()) {
        const QFontMetrics metrics(font());
        // Glyphs may reach past their advances (italics, a wide first or last letter).
        const int overhang = metrics.height() / 2 + 2;
        m_reach = metrics.boundingRect(textRect, flags, caption).adjusted(-overhang, -overhang, overhang, overhang);
        m_reachCaption = caption;
        m_reachFont = font();
        m_reachTextRect = textRect;
    }
    return m_reach;
}

void CaptionButton::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    QRect textRect = rect().adjusted(2, 1, -2, -1);
    if (isDown())
        textRect.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (!event->region().intersects(captionReach(textRect, caption, flags)))
        return;
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, flags, caption);
}

} // namespace corvane
