#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace corvane {

namespace {

enum class Placement { Fill, Centre };

const QString kKeeperName = QStringLiteral("PlacementKeeper");

QRect workAreaOf(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Under a scale factor the frame's edges fall between two of the window's own pixels and come
// back rounded: a pixel either way is where it should be.
bool standsAt(const QRect& frame, const QRect& wanted, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1)
        return frame == wanted;
    const QMargins off(frame.left() - wanted.left(), frame.top() - wanted.top(), frame.right() - wanted.right(),
                       frame.bottom() - wanted.bottom());
    return std::abs(off.left()) <= 1 && std::abs(off.top()) <= 1 && std::abs(off.right()) <= 1
        && std::abs(off.bottom()) <= 1;
}

QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Keeps one window's placement while its frame is being made: at the showing, and at each
// move and resize until the frame has margins and stands where it should. A window manager
// that draws no frame never reports margins, so a bounded number of placements ends it.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget* window, Placement placement) : QObject(window), m_window(window), m_placement(placement)
    {
        setObjectName(kKeeperName);
        window->installEventFilter(this);
        // A panel that appears after the window (or a screen set to another size) changes the
        // work area: a window that covers it follows.
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, &PlacementKeeper::watchScreen);
    }

    void restart(Placement placement)
    {
        m_placement = placement;
        m_placementsLeft = kMostPlacements;
        m_settled = false;
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && !m_settled) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kMostPlacements = 8;

    void watchScreen(QScreen* screen)
    {
        connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] {
            if (m_window && m_placement == Placement::Fill && m_window->isVisible() && m_window->screen() == screen)
                restart(m_placement);
        });
    }

    void place()
    {
        const QRect area = workAreaOf(m_window);
        if (area.isEmpty())
            return;
        const QMargins margins = frameMarginsOf(m_window);
        const bool framed = !margins.isNull();
        QRect wanted;
        if (m_placement == Placement::Fill) {
            wanted = fillingFrame(area);
            const QSize client = wanted.size().shrunkBy(margins);
            if (m_window->size() != client || m_window->minimumSize() != client || m_window->maximumSize() != client)
                m_window->setFixedSize(client);
        } else {
            wanted = centredFrame(m_window->size().grownBy(margins), area);
        }
        if (standsAt(m_window->frameGeometry(), wanted, m_window->devicePixelRatioF())) {
            m_settled = framed && m_window->isVisible();
            return;
        }
        if (m_placementsLeft-- <= 0) {
            m_settled = true;
            return;
        }
        m_window->move(wanted.topLeft()); // a window's position is that of its frame
    }

    QPointer<QWidget> m_window;
    Placement m_placement;
    int m_placementsLeft = kMostPlacements;
    bool m_settled = false;
};

void keepPlaced(QWidget* window, Placement placement)
{
    auto* keeper = dynamic_cast<PlacementKeeper*>(window->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new PlacementKeeper(window, placement);
    keeper->restart(placement);
}

} // namespace

QRect fillingFrame(const QRect& workArea) { return workArea; }

QRect centredFrame(const QSize& frameSize, const QRect& workArea)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(workArea.center());
    frame.moveLeft(std::max(frame.left(), workArea.left()));
    frame.moveTop(std::max(frame.top(), workArea.top()));
    return frame;
}

void fillWorkAreaFixed(QWidget* window) { keepPlaced(window, Placement::Fill); }

void centreInWorkArea(QWidget* window) { keepPlaced(window, Placement::Centre); }

} // namespace corvane
