#pragma once
// A command button drawn in its own background colour whose caption wraps onto a
// second line when it is wider than the button, as the desktop buttons of the layout did.
#include <QPushButton>

namespace corvane {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& text, const QColor& colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane
