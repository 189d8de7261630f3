// A command button painted from its kept picture gives the pixels of the button drawn in place.
#include "ui/CaptionButton.h"

#include "ui/UiFonts.h"
#include "support/DifferingPixels.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using corvane::test::differingPixels;

namespace {

// A backdrop whose every pixel differs from its neighbours', so a button's soft edges show
// any difference in how they are laid over it.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(250, 20, 90));
        gradient.setColorAt(1, QColor(10, 200, 240, 255));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

TEST(CaptionButton, PaintedFromItsPictureAsDrawnInPlace)
{
    applyApplicationLook();
    struct Case {
        const char* name;
        QString caption;
        QSize size;
        std::function<void(CaptionButton&)> set;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Clear Screen"), {57, 33}, [](CaptionButton&) {}},
        {"one word", QStringLiteral("Start"), {49, 33}, [](CaptionButton&) {}},
        {"pressed", QStringLiteral("Set Zero"), {41, 33}, [](CaptionButton& b) { b.setDown(true); }},
        {"disabled", QStringLiteral("Recall"), {57, 33}, [](CaptionButton& b) { b.setEnabled(false); }},
        {"default", QStringLiteral("Quit"), {41, 33}, [](CaptionButton& b) { b.setDefault(true); }},
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const Case& c : cases) {
            Backdrop backdrop;
            backdrop.resize(c.size + QSize(8, 8));
            auto* button = new CaptionButton(c.caption, QColor(255, 255, 0), &backdrop);
            button->setFont(plainFont());
            button->setGeometry(QRect(QPoint(4, 4), c.size));
            c.set(*button);

            QImage kept(backdrop.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            kept.setDevicePixelRatio(ratio);
            backdrop.render(&kept); // the button from its picture, twice: made, then reused
            backdrop.render(&kept);

            QImage inPlace(kept.size(), QImage::Format_ARGB32_Premultiplied);
            inPlace.setDevicePixelRatio(ratio);
            button->hide();
            backdrop.render(&inPlace);
            {
                QPainter painter(&inPlace);
                painter.translate(button->pos());
                painter.setPen(QPen(button->palette().brush(button->foregroundRole()), 1));
                painter.setFont(button->font());
                button->drawButton(painter);
            }
            EXPECT_EQ(differingPixels(kept, inPlace), 0) << c.name << " at ratio " << ratio;
        }
    }
}
