#pragma once
// Making a text fit the fixed box of a word-wrapped label, so that nothing the program writes
// is cut off: a word too wide for the box (a device path, a file name) wraps at its path
// separators, or at the marks between the words of a name; where the text is still too tall,
// the middle folders of a path give way to "…". File names and advice are never cut.
#include <QFont>
#include <QSize>
#include <QString>
#include <utility>

class QLabel;

namespace corvane {

// Whether text, wrapped at its words as a word-wrapped label wraps it, lies within box.
bool textFits(const QString& text, const QFont& font, const QSize& box);

// The text with every word wider than the box made to wrap at its separators
// ("/dev/serial/by-id/usb-FTDI…" over two lines); a path that still leaves the text too tall
// loses its middle folders ("/dev/…/usb-FTDI_FT232R-if00-port0").
QString fittedText(const QString& text, const QFont& font, const QSize& box);

// The longest start of text that fits the box, ending at a sentence, a clause or at least a
// word, and the rest; the whole text and nothing when it fits.
std::pair<QString, QString> splitToFit(const QString& text, const QFont& font, const QSize& box);

// The label's own font and box.
bool textFits(const QLabel* label, const QString& text);
// Sets the text, fitted to the box; where even that leaves it too tall, the label's font
// steps down (never below 8 pixels) until it fits.
void setFittedText(QLabel* label, const QString& text);

} // namespace corvane
