#include "ui/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace corvane {

// The window's controls ask for painting through one update request to the window, which
// stays outstanding (no second one is sent) until the window has painted. Holding that
// request back until the frame is due paces every control of the window at once.
FramePacer::FramePacer(QWidget* window, int frameMs) : QObject(window), m_window(window), m_frameMs(frameMs)
{
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, &FramePacer::paintNow);
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_painting)
        return false;
    if (m_nextFrame.isActive())
        return true; // already due at the next frame
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : m_frameMs;
    if (since >= m_frameMs) {
        m_sinceFrame.start();
        ++m_frames;
        return false; // a frame is due: paint now
    }
    m_nextFrame.start(int(m_frameMs - since));
    return true;
}

void FramePacer::paintNow()
{
    m_painting = true;
    m_sinceFrame.start();
    ++m_frames;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}

} // namespace corvane
