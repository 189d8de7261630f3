#include "ui/LabelFit.h"

#include "ui/UiFonts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>

namespace corvane {

namespace {

QSize boxOf(const QLabel* label) { return label->contentsRect().size(); }

bool looksLikeAName(const QString& word)
{
    // Paths, file and device names: the words that can be long and carry no advice.
    static const QRegularExpression pattern(QStringLiteral("[/._\\\\-]|\\d"));
    return word.size() > 8 && word.contains(pattern);
}

QString shortenedWord(const QString& word, const QFontMetrics& metrics, int width)
{
    return metrics.elidedText(word, Qt::ElideMiddle, width);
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
            word = shortenedWord(word, metrics, box.width());
    // Still too tall: names give way, a step at a time, the longest first.
    for (int step = 0; step < 16 && !textFits(words.join(QLatin1Char(' ')), font, box); ++step) {
        int longest = -1;
        for (int i = 0; i < words.size(); ++i)
            if (looksLikeAName(words[i]) && (longest < 0 || words[i].size() > words[longest].size()))
                longest = i;
        if (longest < 0)
            break;
        const int width = metrics.horizontalAdvance(words[longest]) * 3 / 4;
        const QString shorter = shortenedWord(words[longest], metrics, width);
        if (shorter.size() >= words[longest].size())
            break;
        words[longest] = shorter;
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
