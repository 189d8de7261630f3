#include "ui/LabelFit.h"

#include "ui/UiFonts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>

namespace corvane {

namespace {

QSize boxOf(const QLabel* label) { return label->contentsRect().size(); }

// Where a long name may be broken across lines: after a path separator, else after the marks
// that part the words of a file or device name.
constexpr QChar kBreak(0x200B); // zero width space: a line may end here, nothing is drawn

bool isPath(const QString& word) { return word.contains(QLatin1Char('/')); }

// The pieces of word, each ending at one of marks.
QStringList piecesEndingAt(const QString& word, const QString& marks)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : word) {
        piece += c;
        if (marks.contains(c)) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// The word with a break after each place it may wrap at: its path separators, and within a
// folder or file name too wide for the box the '_', '-' and '.' between its words. A piece still
// wider than the box (a long run with no mark at all) is shortened in its middle, the one case
// where nothing else can make it fit.
QString breakableWord(const QString& word, const QFontMetrics& metrics, int width)
{
    QStringList pieces;
    for (const QString& part : piecesEndingAt(word, QStringLiteral("/"))) {
        if (metrics.horizontalAdvance(part) <= width) {
            pieces.append(part);
            continue;
        }
        for (const QString& piece : piecesEndingAt(part, QStringLiteral("_-.")))
            pieces.append(metrics.horizontalAdvance(piece) > width ? metrics.elidedText(piece, Qt::ElideMiddle, width)
                                                                  : piece);
    }
    return pieces.join(kBreak);
}

// A path with one more of its middle folders given way to "…": the first folder and the file
// name stay whole. Unchanged when no folder is left to give.
QString shorterPath(const QString& word)
{
    QStringList parts = QString(word).remove(kBreak).split(QLatin1Char('/'));
    // The folders between the first and the file name; "…" stands for those already given.
    const qsizetype first = parts.size() > 0 && parts.front().isEmpty() ? 1 : 0;
    const qsizetype middle = first + 1;
    if (parts.size() - middle < 2)
        return word;
    const QString gone = QStringLiteral("\u2026");
    if (parts[middle] == gone) {
        if (parts.size() - middle < 3)
            return word;
        parts.removeAt(middle + 1);
    } else {
        parts[middle] = gone;
    }
    return parts.join(QLatin1Char('/') + kBreak);
}

} // namespace

bool textFits(const QString& text, const QFont& font, const QSize& box)
{
    const QFontMetrics metrics(font);
    const QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), box), Qt::TextWordWrap | Qt::AlignHCenter, text);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

QString fittedText(const QString& text, const QFont& font, const QSize& box)
{
    if (textFits(text, font, box))
        return text;
    const QFontMetrics metrics(font);
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > box.width())
            word = breakableWord(word, metrics, box.width());
    // Still too tall: the folders in the middle of paths give way, a step at a time, the
    // longest path first. File names and the words of the advice stay whole.
    for (int step = 0; step < 16 && !textFits(words.join(QLatin1Char(' ')), font, box); ++step) {
        int longest = -1;
        for (int i = 0; i < words.size(); ++i)
            if (isPath(words[i]) && shorterPath(words[i]) != words[i]
                && (longest < 0 || words[i].size() > words[longest].size()))
                longest = i;
        if (longest < 0)
            break;
        words[longest] = shorterPath(words[longest]);
    }
    return words.join(QLatin1Char(' '));
}

std::pair<QString, QString> splitToFit(const QString& text, const QFont& font, const QSize& box)
{
    if (textFits(text, font, box))
        return {text, QString()};
    // Candidate ends: after each word; the best is the last end of a sentence or clause that fits.
    QList<qsizetype> ends;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' '))
            ends.append(i);
    qsizetype bestWord = -1, bestClause = -1;
    for (qsizetype end : ends) {
        if (!textFits(text.left(end), font, box))
            break;
        bestWord = end;
        const QChar before = text.at(end - 1);
        if (before == QLatin1Char('.') || before == QLatin1Char(':') || before == QLatin1Char(',')
            || before == QLatin1Char(';'))
            bestClause = end;
    }
    const qsizetype cut = bestClause > 0 ? bestClause : bestWord;
    if (cut <= 0)
        return {QString(), text};
    return {text.left(cut), text.mid(cut + 1)};
}

bool textFits(const QLabel* label, const QString& text) { return textFits(text, label->font(), boxOf(label)); }

void setFittedText(QLabel* label, const QString& text)
{
    const QSize box = boxOf(label);
    QFont font = label->font();
    QString fitted = fittedText(text, font, box);
    while (!textFits(fitted, font, box) && font.pixelSize() > kSmallestFittedPixelSize) {
        font.setPixelSize(font.pixelSize() - 1);
        fitted = fittedText(text, font, box);
    }
    if (font != label->font())
        label->setFont(font);
    label->setText(fitted);
}

} // namespace corvane
