#pragma once
// A command button drawn in its own background colour whose caption wraps onto a
// second line when it is wider than the button, as the desktop buttons of the layout did.
#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace corvane {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& text, const QColor& colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the caption's glyphs can fall within textRect, with room for their overhang. Laying
    // the caption out is most of a paint's cost, and a neighbour repainted over the button's
    // edge repaints that edge many times a second; so the place is kept until the caption,
    // font or box changes, and a paint that does not reach it leaves the caption out.
    QRect captionReach(const QRect& textRect, const QString& caption, int flags);

    QString m_reachCaption;
    QFont m_reachFont;
    QRect m_reachTextRect;
    QRect m_reach;
};

} // namespace corvane
