#pragma once
// The windows' two fonts: a plain face for ordinary text and the bold face of the
// captions. Liberation Sans stands in for the small Windows sans serif the layout was drawn with.
#include <QFont>

namespace corvane {

QFont plainFont();
QFont boldFont();
// The bold face's size without the bold, for headings drawn large but plain.
QFont largeFont();
// The smallest type a text is stepped down to so that it fits a fixed box.
constexpr int kSmallestFittedPixelSize = 8;
// Application-wide look: the plain font and a style that honours control colours.
void applyApplicationLook();

} // namespace corvane
