#include "logfile/LockText.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr qsizetype kDeviceLimit = 512;

bool isLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// The line is shown in the message window, printed on a terminal and published: a control
// character of a file no holder wrote (an escape sequence) is shown as a mark.
QString shownLine(const char* begin, qsizetype length)
{
    QString line = QString::fromUtf8(begin, length).trimmed();
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return line;
}

std::optional<HeldLineState> parseStateLine(const QByteArray& line)
{
    if (line == "line up")
        return HeldLineState{HeldLineState::Phase::Up, {}};
    if (line == "line no-data")
        return HeldLineState{HeldLineState::Phase::NoData, {}};
    for (const auto& [head, phase] : {std::pair{QByteArrayLiteral("line waiting "), HeldLineState::Phase::WaitingToOpen},
                                      std::pair{QByteArrayLiteral("line lost "), HeldLineState::Phase::WaitingForReturn}}) {
        if (!line.startsWith(head))
            continue;
        const QString device = shownLine(line.constData() + head.size(), line.size() - head.size());
        if (device.isEmpty() || device.size() > kDeviceLimit || device.contains(QChar::ReplacementCharacter))
            return std::nullopt;
        return HeldLineState{phase, device};
    }
    return std::nullopt;
}

} // namespace

QByteArray heldLineText(const HeldLineState& state)
{
    switch (state.phase) {
    case HeldLineState::Phase::Up:
        return "line up\n";
    case HeldLineState::Phase::NoData:
        return "line no-data\n";
    case HeldLineState::Phase::WaitingToOpen:
    case HeldLineState::Phase::WaitingForReturn:
        break;
    }
    QString device = state.device;
    device.replace(QLatin1Char('\r'), QLatin1Char(' '));
    device.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray head = state.phase == HeldLineState::Phase::WaitingToOpen ? "line waiting " : "line lost ";
    return head + device.left(kDeviceLimit).toUtf8() + '\n';
}

LockText parseLockText(const char* text, qsizetype size)
{
    LockText lock;
    size = std::clamp<qsizetype>(size, 0, kLockTextLimit);
    qsizetype first = 0;
    while (first < size && !isLineEnd(text[first]))
        ++first;
    lock.holderLine = shownLine(text, first);
    // The second line counts only when it is whole: a holder rewriting it may be caught between
    // its write and its cut, and then its end is where the line's end is.
    qsizetype start = first;
    if (start < size && text[start] == '\r')
        ++start;
    if (start >= size || text[start] != '\n')
        return lock;
    ++start;
    qsizetype end = start;
    while (end < size && !isLineEnd(text[end]))
        ++end;
    const bool whole = end < size && (text[end] == '\n' || (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n'));
    if (whole)
        lock.line = parseStateLine(QByteArray(text + start, end - start));
    return lock;
}

} // namespace corvane
