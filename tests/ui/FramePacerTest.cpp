/*
 * Measures how often a label is painted while its text changes much faster than a pacer with a 16
 * ms frame allows. PacedWindow waits for a first paint, so each test takes its baseline from a
 * window already on the screen. CountingLabel counts the paints and keeps the text of the last
 * one, which lets a test wait for a given caption to be drawn.
 */
#include "ui/FramePacer.h"

#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// A label that counts its paintings and remembers what it last painted.
class CountingLabel : public QLabel {
public:
    using QLabel::QLabel;
    int paints = 0;
    QString painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted = text();
        QLabel::paintEvent(event);
    }
};

struct PacedWindow {
    QWidget window;
    // Owned by window through Qt's parent link. The window is declared first because members are
    // initialised in that order.
    CountingLabel* label = new CountingLabel(QStringLiteral("0"), &window);
    FramePacer* pacer = new FramePacer(&window, 16);

    PacedWindow()
    {
        window.resize(200, 100);
        label->setGeometry(10, 10, 150, 30);
        window.show();
        test::waitUntil([&] { return label->paints > 0; });
    }
};

} // namespace

// Captions change at once for whoever reads them; the screen catches up once a frame.
TEST(FramePacer, PaintsAtMostOnceAFrameAndShowsTheLastChange)
{
    PacedWindow w;
    const int paintsBefore = w.label->paints;
    QElapsedTimer wall;
    wall.start();
    int changes = 0;
    QTimer changer;
    changer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&changer, &QTimer::timeout, [&] {
        w.label->setText(QString::number(++changes));
        EXPECT_EQ(w.label->text(), QString::number(changes)) << "the caption reads back at once";
        if (wall.elapsed() >= 500)
            changer.stop();
    });
    changer.start(1);
    ASSERT_TRUE(test::waitUntil([&] { return !changer.isActive(); }));
    ASSERT_TRUE(test::waitUntil([&] { return w.label->painted == QString::number(changes); }))
        << "the last change reaches the screen";
    const double seconds = double(wall.elapsed()) / 1000;
    const int paints = w.label->paints - paintsBefore;
    EXPECT_LT(paints, changes) << "changes come faster than frames";
    // A run of 500 ms allows 31 whole frames plus 2, so 33 paints at most, however many changes
    // the 1 ms timer made.
    EXPECT_LE(paints, int(seconds * 1000 / 16) + 2) << changes << " changes in " << seconds << " s";
}

TEST(FramePacer, PaintsNothingWhenNothingChanged)
{
    PacedWindow w;
    w.label->setText(QStringLiteral("settled"));
    // The baseline is taken after this text is painted; otherwise its own pending paint would
    // count against the test.
    ASSERT_TRUE(test::waitUntil([&] { return w.label->painted == QStringLiteral("settled"); }));
    const int paints = w.label->paints;
    const long frames = w.pacer->framesPainted();
    for (int i = 0; i < 50; ++i)
        w.label->setText(QStringLiteral("settled")); // the same caption again is no change
    // About twelve frames pass, time enough for an unwanted repaint to be counted.
    test::runEventLoopFor(200);
    EXPECT_EQ(w.label->paints, paints);
    EXPECT_EQ(w.pacer->framesPainted(), frames);
}
