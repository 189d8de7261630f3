// The three windows on a real desktop: a virtual screen with the openbox window manager (see
// with-window-manager.sh), looked at from outside the program, through the X server.
#include "XWindowState.h"
#include "support/WaitUntil.h"

#include "core/CorvaneModule.h"
#include "core/DesignScale.h"
#include "core/ErrorReport.h"
#include "ui/Controls.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindow.h"
#include "ui/RecallWindow.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QProcess>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace corvane;
using namespace corvane::test;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X desktop; run through with-window-manager.sh";
        workArea = xWorkArea();
        ASSERT_FALSE(workArea.isEmpty());
    }

    // The state once the window manager has framed the window and placed() holds, or the
    // last state seen.
    XWindowState settled(QWidget& window, const std::function<bool(const XWindowState&)>& placed)
    {
        XWindowState last;
        waitUntil([&] {
            const auto state = readXWindowState(window.winId());
            if (!state)
                return false;
            last = *state;
            return last.frame != last.client && placed(last);
        }, 10'000);
        return last;
    }

    QRect workArea;
};

bool inside(const QRect& inner, const QRect& outer) { return outer.contains(inner); }

// The frame covers the area, short of it by at most the pixels that a scale factor rounds away
// (a window's own pixel is two of the screen's at scale 2).
bool covers(const QRect& frame, const QRect& area)
{
    const int slack = int(std::ceil(qApp->devicePixelRatio()));
    return inside(frame, area) && frame.left() - area.left() <= slack && frame.top() - area.top() <= slack
        && area.right() - frame.right() <= slack && area.bottom() - frame.bottom() <= slack;
}

// The window's fixed size as the window manager is told it, against the client's: the same, or
// at a fractional scale a device pixel apart, since no whole number of the window's own pixels
// then makes exactly the client's device pixels (1058 at 1.75 lies between 604 and 605).
bool sameFixedSize(const QSize& hint, const QSize& client)
{
    const qreal ratio = qApp->devicePixelRatio();
    const int slack = ratio == std::floor(ratio) ? 0 : 1;
    return std::abs(hint.width() - client.width()) <= slack && std::abs(hint.height() - client.height()) <= slack;
}

} // namespace

TEST_F(WindowPlacementTest, MainWindowCoversTheWorkAreaWithAFrameThatCannotBeResized)
{
    CorvaneModule module;
    MainWindow window(module);
    window.showMaximisedFixed();
    const XWindowState state = settled(window, [&](const XWindowState& s) { return covers(s.frame, workArea); });

    EXPECT_TRUE(covers(state.frame, workArea)) << "the frame, title bar and all, fills the work area: "
                                               << ::testing::PrintToString(state.frame);
    ASSERT_TRUE(state.minimumSize && state.maximumSize) << "the window manager is told the size is fixed";
    EXPECT_TRUE(sameFixedSize(*state.minimumSize, state.client.size()))
        << ::testing::PrintToString(*state.minimumSize) << " for " << ::testing::PrintToString(state.client);
    EXPECT_TRUE(sameFixedSize(*state.maximumSize, state.client.size()))
        << ::testing::PrintToString(*state.maximumSize) << " for " << ::testing::PrintToString(state.client);
    EXPECT_FALSE(state.allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << state.allowed.join(u' ').toStdString();
    EXPECT_TRUE(state.allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));

    // The controls keep their places, in the window's own pixels whatever the scale.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("SetZero"))->geometry(), twipsRect(120, 0, 615, 495));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("Unload"))->geometry(), twipsRect(11280, 0, 615, 495));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("Picture1"))->geometry(), twipsRect(5760, 600, 6135, 6675));

    // Shown again after being hidden, it comes back in the same place.
    window.hide();
    window.showMaximisedFixed();
    const XWindowState again = settled(window, [&](const XWindowState& s) { return covers(s.frame, workArea); });
    EXPECT_TRUE(covers(again.frame, workArea)) << ::testing::PrintToString(again.frame);
}

TEST_F(WindowPlacementTest, TheWholeDesignLiesInsideTheMainWindowAndTheFitPicksThisScale)
{
    CorvaneModule module;
    MainWindow window(module);
    window.showMaximisedFixed();
    const XWindowState state = settled(window, [&](const XWindowState& s) { return covers(s.frame, workArea); });

    // In the screen's pixels: the design area, scaled, inside the window's client area.
    const qreal ratio = window.devicePixelRatioF();
    const QSize design = MainWindow::designSize();
    EXPECT_LE(std::lround(design.width() * ratio), state.client.width()) << ::testing::PrintToString(state.client);
    EXPECT_LE(std::lround(design.height() * ratio), state.client.height()) << ::testing::PrintToString(state.client);
    for (const char* name : {"Unload", "Label3", "WattsLabel", "Picture1"}) {
        const QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(window.rect().contains(control->geometry())) << name;
    }
    // Under the scale the program fits to this screen, the next quarter step would not fit.
    if (qEnvironmentVariable("CORVANE_FITTED_SCALE") == QLatin1String("fitted")) {
        EXPECT_EQ(fittedDesignScale(workArea.size(), design), ratio);
        const qreal frameHeight = state.frame.height() - state.client.height();
        EXPECT_GT(design.height() * (ratio + kDesignScaleStep) + frameHeight, workArea.height());
    }
}

TEST_F(WindowPlacementTest, RecallWindowIsMaximisedAndStaysSizable)
{
    CorvaneModule module;
    RecallWindow window(module);
    window.showRecall();
    const XWindowState state = settled(window, [&](const XWindowState& s) {
        return s.wmState.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) && covers(s.frame, workArea);
    });
    EXPECT_TRUE(state.wmState.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))) << state.wmState.join(u' ').toStdString();
    EXPECT_TRUE(state.wmState.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")));
    EXPECT_TRUE(covers(state.frame, workArea)) << ::testing::PrintToString(state.frame);
    EXPECT_TRUE(state.allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
}

TEST_F(WindowPlacementTest, MessageWindowIsCentredOnTheScreen)
{
    CorvaneModule module;
    module.DefaultMessageText = defaultMessageText();
    module.MessageText = module.DefaultMessageText;
    MainWindow owner(module);
    MessageWindowReporter reporter(module, [] {}, &owner);
    owner.showMaximisedFixed();
    settled(owner, [&](const XWindowState& s) { return covers(s.frame, workArea); });

    reporter.report(RuntimeError(ErrorNumber::PathNotFound, QStringLiteral("Cannot open the folder")));
    CorvaneShowError* window = reporter.window();
    ASSERT_NE(window, nullptr);
    auto centred = [&](const XWindowState& s) {
        return (s.frame.center() - workArea.center()).manhattanLength() <= 2;
    };
    const XWindowState state = settled(*window, centred);
    EXPECT_TRUE(centred(state)) << "frame centre " << state.frame.center().x() << "," << state.frame.center().y();
    EXPECT_TRUE(inside(state.frame, workArea));
    window->close();
}

TEST_F(WindowPlacementTest, MainWindowFollowsTheWorkAreaWhenAPanelAppears)
{
    CorvaneModule module;
    MainWindow window(module);
    window.showMaximisedFixed();
    ASSERT_TRUE(covers(settled(window, [&](const XWindowState& s) { return covers(s.frame, workArea); }).frame, workArea));

    // A panel along the top edge: a window that reserves a strip of the screen for itself.
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.setGeometry(0, 0, 200, 20);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return readXWindowState(panel.winId()).has_value(); }));
    const int strip = 40; // in the screen's own pixels
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QStringLiteral("0x") + QString::number(panel.winId(), 16),
                                          QStringLiteral("-f"), QStringLiteral("_NET_WM_STRUT"), QStringLiteral("32c"),
                                          QStringLiteral("-set"), QStringLiteral("_NET_WM_STRUT"),
                                          QStringLiteral("0, 0, %1, 0").arg(strip)});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return xWorkArea().top() == strip; })) << "the window manager kept the work area";
    const QRect smaller = xWorkArea();

    const XWindowState state = settled(window, [&](const XWindowState& s) { return covers(s.frame, smaller); });
    EXPECT_TRUE(covers(state.frame, smaller)) << ::testing::PrintToString(state.frame) << " in "
                                              << ::testing::PrintToString(smaller);
    EXPECT_TRUE(sameFixedSize(*state.minimumSize, state.client.size())) << "still a size that cannot be dragged";

    // The desktop as the next test expects it: the panel gone, and its strip with it.
    panel.hide();
    ASSERT_TRUE(waitUntil([&] { return xWorkArea() == workArea; }, 10'000))
        << "the work area stayed " << ::testing::PrintToString(xWorkArea());
}
