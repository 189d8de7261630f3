#include "ui/CaptionButton.h"

#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionButton>

namespace corvane {

CaptionButton::CaptionButton(const QString& text, const QColor& colour, QWidget* parent) : QPushButton(text, parent)
{
    QPalette p = palette();
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::ButtonText, Qt::black);
    setPalette(p);
    setFocusPolicy(Qt::TabFocus);
}

bool CaptionButton::Look::operator==(const Look& other) const
{
    return state == other.state && features == other.features && size == other.size && pixelRatio == other.pixelRatio && caption == other.caption
        && font == other.font && palette == other.palette && style == other.style;
}

CaptionButton::Look CaptionButton::lookNow(qreal pixelRatio) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return Look{option.state, int(option.features), size(), pixelRatio, text(), font(), palette().cacheKey(), style()};
}

void CaptionButton::drawButton(QPainter& painter) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    QRect textRect = rect().adjusted(2, 1, -2, -1);
    if (isDown())
        textRect.translate(1, 1);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (hasFocus()) {
        // The focus frame is drawn over the bevel's soft edge: drawn in place, as it is.
        drawButton(painter);
        return;
    }
    // At the ratio of what is painted on: the window's backing store, or a picture taken of
    // the window (which the painter is redirected to).
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const Look look = lookNow(target->devicePixelRatioF());
    if (m_picture.isNull() || !(look == m_pictureLook)) {
        m_picture = QPixmap((QSizeF(size()) * look.pixelRatio).toSize());
        m_picture.setDevicePixelRatio(look.pixelRatio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        // The painter a widget's paint event starts with.
        picture.setPen(QPen(palette().brush(foregroundRole()), 1));
        picture.setBackground(palette().brush(backgroundRole()));
        picture.setFont(font());
        picture.setLayoutDirection(layoutDirection());
        drawButton(picture);
        picture.end();
        m_pictureLook = look;
    }
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace corvane
