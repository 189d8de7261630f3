#include "ui/CaptionGlyphs.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>
#include <QVarLengthArray>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace corvane {

namespace {

constexpr char16_t kFirstChar = 0x20;
constexpr char16_t kLastChar = 0x7e;
constexpr int kCharCount = kLastChar - kFirstChar + 1;
constexpr qint32 kUnmeasured = INT_MIN;
constexpr qint32 kUnusable = INT_MIN + 1;
// The width drawText gives a line it does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;
// Fonts whose tables are kept; the windows use two or three.
constexpr std::size_t kKeptFonts = 8;

// A coordinate in Qt's 26.6 fixed point, truncated as Qt converts a real coordinate.
qint32 fixedFromReal(qreal value) { return qint32(value * 64); }
qreal realFromFixed(qint32 value) { return value / 64.0; }

// An exact 26.6 value from a real that Qt made from one; false where it is not one.
bool exactFixed(qreal value, qint32* fixed)
{
    const qreal scaled = value * 64;
    if (!std::isfinite(scaled) || std::abs(scaled) > 1e8 || scaled != std::floor(scaled))
        return false;
    *fixed = qint32(scaled);
    return true;
}

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
int slot(char16_t c) { return c - kFirstChar; }

// The script Qt shapes a caption in: one with an ASCII letter is wholly Latin (its digits and
// marks take the letters' script), one without is wholly Common. Kerning may differ by script.
enum Context { Latin = 0, Common = 1 };

// One line of text as Qt lays it out for drawText.
struct LaidLine {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QRawFont rawFont;
    qreal advance = 0; // what drawText centres by: the whole line's, trailing blanks and all
    qreal ascent = 0;
    qreal descent = 0;
};

// The glyphs and advances of one font's ASCII characters, measured as they are first needed.
class FontGlyphs {
public:
    explicit FontGlyphs(const QFont& font)
        : m_font(font)
    {
        m_pairs[Latin].fill(kUnmeasured);
        m_pairs[Common].fill(kUnmeasured);
        m_last[Latin].fill(kUnmeasured);
        m_last[Common].fill(kUnmeasured);
        m_rightBearing.fill(std::nan(""));
        LaidLine zero;
        if (!layOut(QStringLiteral("0"), &zero) || !exactFixed(zero.ascent, &m_ascent)
            || !exactFixed(zero.descent, &m_descent))
            return;
        m_rawFont = zero.rawFont;
        if (!(QRawFont::fromFont(font) == m_rawFont))
            return;
        QString chars;
        for (char16_t c = kFirstChar; c <= kLastChar; ++c)
            chars.append(QChar(c));
        const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(chars);
        if (glyphs.size() != kCharCount)
            return;
        for (int i = 0; i < kCharCount; ++i)
            m_glyphs[std::size_t(i)] = glyphs[i];
        m_usable = true;
    }

    bool usable() const { return m_usable; }
    const QFont& font() const { return m_font; }
    const QRawFont& rawFont() const { return m_rawFont; }
    qint32 ascent() const { return m_ascent; }
    qint32 descent() const { return m_descent; }
    // 0 for a character the font has no glyph of.
    quint32 glyph(char16_t c) const { return m_glyphs[std::size_t(slot(c))]; }

    // The advance of a followed by b: a's own advance with the pair's kerning, as Qt shapes it.
    qint32 advanceBefore(Context context, char16_t a, char16_t b)
    {
        qint32& advance = m_pairs[context][std::size_t(slot(a) * kCharCount + slot(b))];
        if (advance == kUnmeasured)
            advance = measurePair(context, a, b);
        return advance;
    }

    // The advance of the caption's last character, which nothing follows.
    qint32 lastAdvance(Context context, char16_t c)
    {
        qint32& advance = m_last[context][std::size_t(slot(c))];
        if (advance == kUnmeasured)
            advance = measureLast(context, c);
        return advance;
    }

    // How far the character's ink reaches past its advance, in pixels (0 if it does not).
    qreal overhang(char16_t c)
    {
        qreal& bearing = m_rightBearing[std::size_t(slot(c))];
        if (std::isnan(bearing))
            bearing = QFontMetricsF(m_font).rightBearing(QChar(c));
        return bearing < 0 ? -bearing : 0;
    }

private:
    // The text as drawText lays out one line of it: left to right, unwrapped, at the origin,
    // its trailing blanks counted in its advance as drawText counts them when it centres.
    bool layOut(const QString& text, LaidLine* laid) const
    {
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return false;
        }
        line.setLineWidth(kUnwrappedLineWidth);
        line.setPosition(QPointF(0, 0));
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        if (!oneLine || line.textLength() != text.size())
            return false;
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() != 1)
            return false;
        const QGlyphRun& run = runs.front();
        laid->glyphs = run.glyphIndexes();
        laid->positions = run.positions();
        laid->rawFont = run.rawFont();
        laid->advance = line.horizontalAdvance();
        laid->ascent = line.ascent();
        laid->descent = line.descent();
        // One glyph a character, all on the baseline, in the engine the caption is drawn with.
        if (laid->glyphs.size() != text.size() || laid->positions.size() != text.size())
            return false;
        for (const QPointF& p : laid->positions) {
            if (p.y() != laid->ascent)
                return false;
        }
        return !m_rawFont.isValid() || laid->rawFont == m_rawFont;
    }

    bool sameGlyphs(const QString& text, const LaidLine& laid) const
    {
        for (int i = 0; i < text.size(); ++i) {
            if (laid.glyphs[i] != glyph(text[i].unicode()))
                return false;
        }
        return true;
    }

    qint32 measurePair(Context context, char16_t a, char16_t b) const
    {
        // A letter after a pair of non-letters makes Qt shape the pair as Latin, and only
        // moves b, so a's advance is the pair's own.
        QString text = QString(QChar(a)) + QChar(b);
        if (context == Latin && !isLetter(a) && !isLetter(b))
            text.append(QLatin1Char('x'));
        LaidLine laid;
        qint32 start = 0, next = 0;
        if (!layOut(text, &laid) || !sameGlyphs(text, laid) || !exactFixed(laid.positions[0].x(), &start)
            || !exactFixed(laid.positions[1].x(), &next) || start != 0)
            return kUnusable;
        return next - start;
    }

    qint32 measureLast(Context context, char16_t c) const
    {
        if (context == Common || isLetter(c)) {
            LaidLine laid;
            qint32 advance = 0;
            if (!layOut(QString(QChar(c)), &laid) || !sameGlyphs(QString(QChar(c)), laid)
                || !exactFixed(laid.advance, &advance))
                return kUnusable;
            return advance;
        }
        // A non-letter alone is Common; after a letter it is Latin, and the letter's advance
        // is taken off the whole.
        const QString text = QStringLiteral("x") + QChar(c);
        LaidLine laid;
        qint32 whole = 0, first = 0;
        if (!layOut(text, &laid) || !sameGlyphs(text, laid) || !exactFixed(laid.advance, &whole)
            || !exactFixed(laid.positions[1].x() - laid.positions[0].x(), &first))
            return kUnusable;
        return whole - first;
    }

    QFont m_font;
    QRawFont m_rawFont;
    bool m_usable = false;
    qint32 m_ascent = 0;
    qint32 m_descent = 0;
    std::array<quint32, kCharCount> m_glyphs{};
    std::array<std::array<qint32, kCharCount * kCharCount>, 2> m_pairs;
    std::array<std::array<qint32, kCharCount>, 2> m_last;
    std::array<qreal, kCharCount> m_rightBearing;
};

// The kept tables, owned by the application so that they go before the fonts do.
class FontGlyphsCache : public QObject {
public:
    using QObject::QObject;

    // The table of the font as it is drawn now, in the font engine its glyphs belong to: a
    // table made for an engine the font no longer draws with (the font cache was emptied)
    // is made afresh.
    FontGlyphs* tableFor(const QFont& font)
    {
        const QRawFont engine = QRawFont::fromFont(font);
        for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
            if ((*it)->font() == font) {
                if ((*it)->usable() && !((*it)->rawFont() == engine)) {
                    m_tables.erase(it);
                    break;
                }
                FontGlyphs* found = it->get();
                return found->usable() ? found : nullptr;
            }
        }
        if (m_tables.size() >= kKeptFonts)
            m_tables.erase(m_tables.begin());
        m_tables.push_back(std::make_unique<FontGlyphs>(font));
        FontGlyphs* made = m_tables.back().get();
        return made->usable() ? made : nullptr;
    }

private:
    std::vector<std::unique_ptr<FontGlyphs>> m_tables;
};

FontGlyphs* tableFor(const QFont& font)
{
    static QPointer<FontGlyphsCache> cache;
    if (!cache) {
        if (!QCoreApplication::instance())
            return nullptr;
        cache = new FontGlyphsCache(QCoreApplication::instance());
    }
    return cache->tableFor(font);
}

// Left or centred, top or vertically centred, left to right, nothing else.
bool plainFlags(int flags, Qt::LayoutDirection painterDirection)
{
    const int horizontal = flags & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    const int vertical = flags & Qt::AlignVertical_Mask;
    const int others = flags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
    if (horizontal != 0 && horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter)
        return false;
    if (vertical != 0 && vertical != Qt::AlignTop && vertical != Qt::AlignVCenter)
        return false;
    if ((others & ~(Qt::TextForceLeftToRight | Qt::TextSingleLine)) != 0)
        return false;
    return (others & Qt::TextForceLeftToRight) || painterDirection == Qt::LeftToRight;
}

// A raster painter scaled at most by the device's pixel ratio, with a plain pen.
bool plainPainter(const QPainter& painter)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    if (!painter.worldTransform().isIdentity() || painter.viewTransformEnabled())
        return false;
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0)
        return false;
    const QPen& pen = painter.pen();
    return painter.backgroundMode() == Qt::TransparentMode && pen.style() != Qt::NoPen
        && pen.brush().style() == Qt::SolidPattern;
}

bool plainFont(const QFont& font)
{
    return font.pixelSize() > 0 && font.letterSpacing() == 0 && font.wordSpacing() == 0
        && font.capitalization() == QFont::MixedCase && !font.underline() && !font.overline() && !font.strikeOut();
}

bool g_enabled = true;
qint64 g_captionsDrawn = 0;

} // namespace

void CaptionGlyphs::setEnabled(bool enabled) { g_enabled = enabled; }
bool CaptionGlyphs::enabled() { return g_enabled; }
qint64 CaptionGlyphs::captionsDrawn() { return g_captionsDrawn; }

bool CaptionGlyphs::draw(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    if (!g_enabled || !plainFlags(flags, painter.layoutDirection()) || !plainPainter(painter) || rect.isEmpty())
        return false;
    if (text.isEmpty())
        return true; // drawText draws nothing either
    const QFont& font = painter.font();
    if (!plainFont(font))
        return false;
    bool hasLetter = false;
    int lastInk = -1;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < kFirstChar || c > kLastChar)
            return false;
        hasLetter = hasLetter || isLetter(c);
        if (c != u' ')
            lastInk = i;
    }
    if (lastInk < 0)
        return false;
    FontGlyphs* table = tableFor(font);
    if (!table)
        return false;
    const Context context = hasLetter ? Latin : Common;

    // Where each glyph starts on the line, and the advance drawText centres by: the sum of all,
    // trailing blanks included, as drawText lays out a line that does not wrap.
    const int count = int(text.size());
    QVarLengthArray<qint32, 64> starts(count);
    QList<quint32> glyphs(count);
    qint32 x = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        const quint32 glyph = table->glyph(c);
        if (glyph == 0)
            return false;
        glyphs[i] = glyph;
        starts[i] = x;
        const qint32 step = i + 1 < count ? table->advanceBefore(context, c, text[i + 1].unicode())
                                          : table->lastAdvance(context, c);
        if (step == kUnusable)
            return false;
        x += step;
    }
    const qint32 advance = x;

    // drawText clips a line that its box does not hold; such a line is left to it. The ink
    // past the last advance counts, with a pixel to spare.
    const qreal lineWidth = realFromFixed(advance) + table->overhang(text[lastInk].unicode()) + 1;
    const qreal lineHeight = realFromFixed(table->ascent() + table->descent());
    if (lineWidth > rect.width() || lineHeight > rect.height())
        return false;

    const QRectF box(rect);
    const int vertical = flags & Qt::AlignVertical_Mask;
    const qreal yOffset = vertical == Qt::AlignVCenter ? (box.height() - lineHeight) / 2 : 0;
    const int horizontal = flags & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    const qreal xOffset = horizontal == Qt::AlignHCenter ? (box.width() - realFromFixed(advance)) / 2 : 0;
    // The line's origin as QTextLine::draw takes it, and its baseline an ascent below.
    const qint32 left = fixedFromReal(box.x() + xOffset);
    const qint32 baseline = fixedFromReal(box.y() + yOffset) + table->ascent();

    QList<QPointF> positions(count);
    for (int i = 0; i < count; ++i)
        positions[i] = QPointF(realFromFixed(left + starts[i]), realFromFixed(baseline));
    QGlyphRun run;
    run.setRawFont(table->rawFont());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
    ++g_captionsDrawn;
    return true;
}

} // namespace corvane
