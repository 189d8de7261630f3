#pragma once
// How large the windows are drawn. Every window is laid out in design pixels (the main window's
// design area is 794 x 575 of them); a design scale multiplies the pixels only, so each control
// keeps its place and size in design pixels and its type grows with it.
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace corvane {

// The scales a user may choose, and the step the fit to a screen moves in.
constexpr double kSmallestDesignScale = 0.5;
constexpr double kLargestDesignScale = 4.0;
constexpr double kDesignScaleStep = 0.25;

// Room kept beside the design for the window manager's frame (title bar and borders), in the
// work area's pixels.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 40;

// The largest scale, in steps of a quarter, at which the design with its frame fits the work
// area; never less than 1 (a screen smaller than the design shows it as it is) nor more than
// the largest scale.
double fittedDesignScale(const QSize& workArea, const QSize& design);

// A scale as a user writes it ("1.5", "2"): a number from the smallest to the largest scale;
// nothing for anything else.
std::optional<double> designScaleFromText(const QString& text);

// The scale the view file's lines choose ("scale 1.5"): its last scale line wins; nothing
// when no line names a good scale. Other lines are passed over.
std::optional<double> designScaleFromViewLines(const QString& text);

// The scale of a run: the one asked for on the command line (0: none), else the view file's,
// else the fit, which is worked out only when it is needed (it asks the screen).
double chosenDesignScale(double asked, const std::optional<double>& viewed, const std::function<double()>& fit);

} // namespace corvane
