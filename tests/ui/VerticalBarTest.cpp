#include "ui/VerticalBar.h"

#include "support/WaitUntil.h"

#include <QImage>
#include <QPaintEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QRgb kNavy = qRgb(0, 0, 128);

// The rows of the bar's middle column that are painted navy, as the screen shows them.
std::vector<int> navyRows(VerticalBar& bar)
{
    const QImage shown = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<int> rows;
    for (int y = 0; y < shown.height(); ++y)
        if (shown.pixel(shown.width() / 2, y) == kNavy)
            rows.push_back(y);
    return rows;
}

// 17 x 409 pixels, values up to 1100, as the main window's bars.
void asInTheMainWindow(VerticalBar& bar)
{
    bar.setGeometry(0, 0, 17, 409);
    bar.setMaximum(1100);
}

} // namespace

// The bar fills from the bottom in blocks up to its value, whatever value it had before:
// a bar painted from kept pictures must not show an old fill.
TEST(VerticalBar, FillsFromTheBottomInBlocksUpToItsValue)
{
    QWidget window;
    VerticalBar bar(&window);
    asInTheMainWindow(bar);
    window.show();
    const int inside = 409 - 4;
    const int block = 13 * 2 / 3;
    for (int value : {1100, 0, 1, 37, 550, 1099, 1100, 3}) {
        bar.setValue(value);
        const std::vector<int> rows = navyRows(bar);
        const int filled = value * inside / 1100;
        const int fillTop = 409 - 2 - filled;
        if (filled == 0) {
            EXPECT_TRUE(rows.empty()) << value;
            continue;
        }
        ASSERT_FALSE(rows.empty()) << value;
        EXPECT_EQ(rows.back(), 409 - 3) << "filled from the bottom row of the inside, value " << value;
        EXPECT_GE(rows.front(), fillTop) << "nothing above the fill, value " << value;
        EXPECT_LE(rows.front(), fillTop + 2) << "filled up to the fill line but for a gap, value " << value;
        // Blocks of `block` rows and gaps of two, counted from the bottom.
        for (int y : rows)
            EXPECT_LT((409 - 3 - y) % (block + 2), block) << "row " << y << " lies in a gap, value " << value;
        EXPECT_EQ(int(rows.size()), filled - (filled / (block + 2)) * 2 - std::max(0, filled % (block + 2) - block))
            << value;
    }
}

namespace {

// A window that counts how often it is painted itself.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// A bar paints every pixel of itself: a change of its value repaints the bar alone, not the
// window behind it and every control that overlaps that.
TEST(VerticalBar, AChangeRepaintsTheBarAloneAfterTheWindowIsShown)
{
    CountingWindow window;
    window.resize(100, 450);
    VerticalBar bar(&window);
    asInTheMainWindow(bar);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.paints > 0; }));
    test::runEventLoopFor(50);
    const int before = window.paints;
    for (int value : {100, 700, 300, 1100}) {
        bar.setUpdatesEnabled(false);
        bar.setValue(value);
        bar.setUpdatesEnabled(true);
        test::runEventLoopFor(20);
    }
    EXPECT_EQ(window.paints, before);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
}

namespace {

// A bar that remembers the areas it was asked to paint.
class RecordingBar : public VerticalBar {
public:
    using VerticalBar::VerticalBar;
    std::vector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.push_back(event->rect());
        VerticalBar::paintEvent(event);
    }
};

} // namespace

// A new level repaints the rows between the old fill line and the new one, not the bar.
TEST(VerticalBar, ANewLevelRepaintsOnlyTheRowsThatChanged)
{
    QWidget window;
    window.resize(100, 450);
    RecordingBar bar(&window);
    asInTheMainWindow(bar);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !bar.painted.empty(); }));
    const int inside = 409 - 4;
    for (auto [from, to] : {std::pair{0, 550}, std::pair{550, 600}, std::pair{600, 100}}) {
        bar.setLevel(from);
        test::runEventLoopFor(30);
        bar.painted.clear();
        bar.setLevel(to);
        EXPECT_EQ(bar.value(), to);
        ASSERT_TRUE(test::waitUntil([&] { return !bar.painted.empty(); })) << from << " to " << to;
        const int rows = std::abs(to * inside / 1100 - from * inside / 1100);
        EXPECT_EQ(bar.painted.back().height(), rows) << from << " to " << to;
        EXPECT_EQ(bar.painted.back().width(), 17);
        const std::vector<int> navy = navyRows(bar);
        ASSERT_FALSE(navy.empty());
        EXPECT_GE(navy.front(), 409 - 2 - to * inside / 1100) << "painted up to the new level";
        EXPECT_LE(navy.front(), 409 - 2 - to * inside / 1100 + 2);
    }
    bar.painted.clear();
    bar.setLevel(100);
    test::runEventLoopFor(30);
    EXPECT_TRUE(bar.painted.empty()) << "the same level again paints nothing";
}
