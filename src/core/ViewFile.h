#pragma once
// CorvaneView.txt beside the settings: how the windows are drawn on this computer, one choice a
// line ("scale 1.5"). Optional; the settings file is never touched by it.
#include <QString>
#include <optional>

namespace corvane {

inline const QString kViewFileName = QStringLiteral("CorvaneView.txt");

// The design scale the view file of folder chooses; nothing when the file is missing, cannot
// be read, is larger than a view file can be, or names no good scale.
std::optional<double> readViewScale(const QString& folder = QStringLiteral("."));

} // namespace corvane
