#pragma once
// Paints a window at most once a frame (about 60 times a second), however often its controls
// change. A fast serial stream changes captions, bars and the trace hundreds of times a second;
// each change is made at once (anything that reads a caption sees it), but the painting of
// all that changed waits for the next frame. A window where nothing changed is not painted.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace corvane {

class FramePacer : public QObject {
    Q_OBJECT
public:
    // Paces the top-level window `window`, of which the pacer becomes a child.
    explicit FramePacer(QWidget* window, int frameMs = 16);

    // How many times the window has been painted (for the benchmarks).
    long framesPainted() const { return m_frames; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintNow();

    QWidget* m_window;
    int m_frameMs;
    QElapsedTimer m_sinceFrame;
    QTimer m_nextFrame;
    bool m_painting = false;
    long m_frames = 0;
};

} // namespace corvane
