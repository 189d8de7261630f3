#pragma once
// Draws a plain one-line ASCII caption exactly as QPainter::drawText(rect, flags, text) draws it,
// without laying the text out or shaping it: the live captions of the main window change at
// every reading, and laying out and shaping their text is most of the cost of painting them.
//
// Each font gets a table, filled as characters come: the glyph of each ASCII character and the
// advance of each character before each following one, measured once from Qt's own layout of
// that pair, so kerning ("11", "AV", "To") is in it exactly as Qt applies it. A caption's glyphs
// are then placed as Qt's layout places them: advances summed in 26.6 fixed point, the line's
// baseline and its left or centred start found as drawText finds them for one line, and drawn
// with QPainter::drawGlyphRun, which uses the same engine and glyph cache as drawText.
//
// Only what this can draw for sure is drawn: characters 0x20..0x7E, a pixel-sized font without
// letter or word spacing, capitals or decorations, left or centred, top or vertically centred,
// left to right, a text that fits its box, a painter without a world transform. For anything
// else draw() draws nothing and says so, and the caller draws the text the usual way.
//
// GUI thread only: the tables are shared by all captions and are not locked.
#include <QString>
#include <QtGlobal>

class QPainter;
class QRect;

namespace corvane {

class CaptionGlyphs {
public:
    // Draws text in rect with the painter's font and pen, as painter.drawText(rect, flags, text)
    // would draw it. False, having drawn nothing, where it cannot be sure of the same pixels.
    static bool draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

    // On unless turned off: off, draw() always declines, so every caption is laid out by Qt
    // (to measure one way against the other, or to rule the tables out of a drawing fault).
    static void setEnabled(bool enabled);
    static bool enabled();
    // How many captions draw() has drawn, so a caller can see the tables at work.
    static qint64 captionsDrawn();
};

} // namespace corvane
