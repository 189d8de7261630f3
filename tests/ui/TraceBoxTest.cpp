#include "ui/TraceBox.h"

#include "support/WaitUntil.h"

#include <QPaintEvent>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace corvane;

namespace {

// A trace box that remembers the areas it was asked to paint.
class RecordingBox : public TraceBox {
public:
    RecordingBox() : TraceBox(1440, 1100, true, nullptr) { setGeometry(0, 0, 641, 425); }
    std::vector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.push_back(event->rect());
        TraceBox::paintEvent(event);
    }
};

// Where a point of the box's coordinates lies on the widget (the pixel it falls in).
QPoint onWidget(const RecordingBox& box, QPointF user)
{
    const QPointF p = box.toPixel(user) + QPointF(2, 2); // inside the sunken edge
    return QPoint(int(p.x()), int(p.y()));
}

} // namespace

// Lines are shown by repainting the area they touched, once the event loop turns; a line
// that could not be drawn (an end that is no number) must not hide the lines after it.
TEST(TraceBox, RepaintsTheAreaItsNewLinesTouched)
{
    RecordingBox box;
    box.show();
    ASSERT_TRUE(test::waitUntil([&] { return !box.painted.empty(); }));
    test::runEventLoopFor(30);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QPointF from, to;
        bool afterABadLine;
    } cases[] = {
        {{100, 200}, {160, 900}, false},
        {{1300, 50}, {1439, 60}, false},
        {{700, 550}, {701, 550}, true},
    };
    for (const auto& c : cases) {
        box.painted.clear();
        if (c.afterABadLine)
            box.drawLine(QPointF(nan, 10), QPointF(20, nan), Qt::red);
        box.drawLine(c.from, c.to, Qt::blue);
        ASSERT_TRUE(test::waitUntil([&] { return !box.painted.empty(); })) << c.from.x();
        const QRect area = box.painted.back();
        EXPECT_TRUE(area.contains(onWidget(box, c.from))) << c.from.x();
        EXPECT_TRUE(area.contains(onWidget(box, c.to))) << c.from.x();
        EXPECT_LT(area.width() * area.height(), box.width() * box.height() / 4) << "only the area touched";
    }
}
