/*
 * Works out the one factor the windows are drawn at, from a figure asked for, the view file's text
 * or the screen. Text that is no valid scale yields nothing rather than a clamped value, so the
 * next source gets its turn.
 */
#include "core/DesignScale.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace corvane {

double fittedDesignScale(const QSize& workArea, const QSize& design)
{
    if (design.isEmpty())
        return 1.0;
    const double across = double(workArea.width() - kFrameAllowanceWidth) / design.width();
    const double down = double(workArea.height() - kFrameAllowanceHeight) / design.height();
    // Rounded down so the frame still fits: a 1920 x 1080 work area and a 794 x 575 design give
    // about 2.40 across and 1.81 down, so 7 whole steps and a scale of 1.75.
    const double steps = std::floor(std::min(across, down) / kDesignScaleStep);
    return std::clamp(steps * kDesignScaleStep, 1.0, kLargestDesignScale);
}

std::optional<double> designScaleFromText(const QString& text)
{
    bool ok = false;
    const double scale = text.trimmed().toDouble(&ok);
    // NaN compares false with both limits, so only isfinite stops it.
    if (!ok || !std::isfinite(scale) || scale < kSmallestDesignScale || scale > kLargestDesignScale)
        return std::nullopt;
    return scale;
}

std::optional<double> designScaleFromViewLines(const QString& text)
{
    std::optional<double> chosen;
    for (const QString& line : text.split(u'\n')) {
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0].compare(QLatin1String("scale"), Qt::CaseInsensitive) == 0)
            if (const auto scale = designScaleFromText(words[1]))
                chosen = scale;
    }
    return chosen;
}

double chosenDesignScale(double asked, const std::optional<double>& viewed, const std::function<double()>& fit)
{
    if (asked > 0)
        return asked;
    if (viewed)
        return *viewed;
    return fit ? fit() : 1.0;
}

} // namespace corvane
