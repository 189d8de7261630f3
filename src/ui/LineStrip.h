#pragma once
// The cyan strip Label3 at the foot of the main window, which tells what the serial line is
// doing. Its texts can be longer than the strip: they are set smaller until they fit, and
// the whole text is always in the strip's tooltip.
#include <QString>

class QLabel;

namespace corvane {

void showLineState(QLabel& strip, const QString& text);

} // namespace corvane
