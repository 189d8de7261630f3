#include "logfile/HolderLine.h"

namespace corvane {

QByteArray holderLineText(const QString& holder)
{
    QString line = holder;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray bytes = line.toUtf8();
    if (bytes.size() > kHolderLineLimit - 1) {
        // Back to the first byte of a character, so the line reads back as a part of itself.
        qsizetype cut = kHolderLineLimit - 1;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes + '\n';
}

QString holderOf(const QByteArray& firstBytes)
{
    const QByteArray head = firstBytes.left(kHolderLineLimit);
    qsizetype length = 0;
    while (length < head.size() && head[length] != '\n' && head[length] != '\r' && head[length] != '\0')
        ++length;
    QString line = QString::fromUtf8(head.constData(), length).trimmed();
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return line;
}

} // namespace corvane
