#pragma once
// A vertical bar that fills from the bottom in blocks, as the common-controls progress bar
// of the desktop did. Painted plainly: fifteen of them repaint with every batch of readings.
#include <QProgressBar>

namespace corvane {

class VerticalBar : public QProgressBar {
    Q_OBJECT
public:
    explicit VerticalBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane
