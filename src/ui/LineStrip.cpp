#include "ui/LineStrip.h"

#include <QFontMetrics>
#include <QLabel>

namespace corvane {

namespace {

// The strip's own font as the window built it, kept so a short text gets it back.
const char* const kOwnFont = "corvaneStripFont";
constexpr double kSmallestPoints = 6.5;

// The strip's own font if the text fits in it; else the same bold but smaller; else plain
// and smaller; else the smallest plain, in which the text is cut short.
QFont fittingFont(const QFont& own, const QString& text, int room)
{
    for (bool bold : {own.bold(), false}) {
        QFont font = own;
        font.setBold(bold);
        for (double points = own.pointSizeF(); points >= kSmallestPoints; points -= 0.5) {
            font.setPointSizeF(points);
            if (QFontMetrics(font).horizontalAdvance(text) <= room)
                return font;
        }
    }
    QFont smallest = own;
    smallest.setBold(false);
    smallest.setPointSizeF(kSmallestPoints);
    return smallest;
}

} // namespace

void showLineState(QLabel& strip, const QString& text)
{
    if (!strip.property(kOwnFont).isValid())
        strip.setProperty(kOwnFont, strip.font());
    const int room = strip.width() - 4;
    const QFont font = fittingFont(strip.property(kOwnFont).value<QFont>(), text, room);
    strip.setFont(font);
    const QFontMetrics metrics(font);
    strip.setText(metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room));
    strip.setToolTip(text);
}

} // namespace corvane
