#include "ui/LineStrip.h"

#include <QFontMetrics>
#include <QLabel>

#include <vector>

namespace corvane {

namespace {

// The strip's own font as the window built it, kept so a short text gets it back.
const char* const kOwnFont = "corvaneStripFont";
constexpr double kSmallestPoints = 6.5;
constexpr int kSmallestPixels = 9;

// The sizes to try, largest first, in the unit the font was given in (the window's fonts are
// set in pixels, so they look the same at any screen resolution).
std::vector<QFont> sizesFrom(const QFont& start)
{
    std::vector<QFont> sizes;
    QFont font = start;
    if (start.pixelSize() > 0) {
        for (int pixels = start.pixelSize(); pixels >= kSmallestPixels; --pixels) {
            font.setPixelSize(pixels);
            sizes.push_back(font);
        }
    } else {
        for (double points = start.pointSizeF(); points >= kSmallestPoints; points -= 0.5) {
            font.setPointSizeF(points);
            sizes.push_back(font);
        }
    }
    if (sizes.empty())
        sizes.push_back(start);
    return sizes;
}

struct Fit {
    QFont font;
    bool twoLines = false;
};

bool fitsOneLine(const QFont& font, const QString& text, const QSize& room)
{
    return QFontMetrics(font).horizontalAdvance(text) <= room.width();
}

bool fitsTwoLines(const QFont& font, const QString& text, const QSize& room)
{
    const QFontMetrics metrics(font);
    if (2 * metrics.lineSpacing() > room.height())
        return false;
    const QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), room), Qt::AlignCenter | Qt::TextWordWrap, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The strip's own font if the text fits in it; else the same bold but smaller, then plain and
// smaller; else two lines of small plain text; else the smallest plain, cut short.
Fit fittingFont(const QFont& own, const QString& text, const QSize& room)
{
    QFont plain = own;
    plain.setBold(false);
    for (const QFont& start : {own, plain}) {
        for (const QFont& font : sizesFrom(start)) {
            if (fitsOneLine(font, text, room))
                return {font, false};
        }
    }
    const std::vector<QFont> plainSizes = sizesFrom(plain);
    for (const QFont& font : plainSizes) {
        if (fitsTwoLines(font, text, room))
            return {font, true};
    }
    return {plainSizes.back(), false};
}

} // namespace

void showLineState(QLabel& strip, const QString& text)
{
    if (!strip.property(kOwnFont).isValid())
        strip.setProperty(kOwnFont, strip.font());
    const QSize room(strip.width() - 4, strip.height());
    const Fit fit = fittingFont(strip.property(kOwnFont).value<QFont>(), text, room);
    strip.setFont(fit.font);
    strip.setWordWrap(fit.twoLines);
    const QFontMetrics metrics(fit.font);
    const bool whole = fit.twoLines || metrics.horizontalAdvance(text) <= room.width();
    strip.setText(whole ? text : metrics.elidedText(text, Qt::ElideRight, room.width()));
    strip.setToolTip(text);
}

} // namespace corvane
