/*
 * Runs xwininfo and xprop as child processes and picks window geometry, state and size hints out
 * of the text they print. The small parsers turn a missing property into an empty result, and the
 * two public functions decide whether that means failure or a fallback. Nothing is cached, so a
 * caller that waits for a change has to call again.
 */
#include "XWindowState.h"

#include <QProcess>
#include <QRegularExpression>

namespace corvane::test {

namespace {

// A tool that cannot start, takes over five seconds or exits with an error gives an empty string,
// which the parsers below read as nothing found.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Takes the first "name: number" in the text. The sign is allowed because a window can start left
// of or above the screen.
std::optional<int> field(const QString& text, const QString& name)
{
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// "NAME = 0, 40, 1280, 984" gives four numbers; a line without an equals sign, as xprop prints for
// a property that is not set, gives an empty list.
QList<int> numbersAfterEquals(const QString& line)
{
    QList<int> numbers;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return numbers;
    for (const QString& part : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.append(part.trimmed().toInt());
    return numbers;
}

QStringList atomsAfterEquals(const QString& line)
{
    QStringList atoms;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return atoms;
    for (const QString& part : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        atoms.append(part.trimmed());
    return atoms;
}

std::optional<QSize> hintSize(const QString& hints, const QString& which)
{
    const QRegularExpression pattern(QStringLiteral("program specified ") + which +
                                     QStringLiteral(" size: (\\d+) by (\\d+)"));
    const QRegularExpressionMatch match = pattern.match(hints);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

std::optional<XWindowState> readXWindowState(quint64 windowId)
{
    const QString id = QStringLiteral("0x") + QString::number(windowId, 16);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto x = field(info, QStringLiteral("Absolute upper-left X"));
    const auto y = field(info, QStringLiteral("Absolute upper-left Y"));
    const auto width = field(info, QStringLiteral("Width"));
    const auto height = field(info, QStringLiteral("Height"));
    // Without the client geometry there is nothing to report, as when the window is not there yet;
    // the properties read further down may be missing.
    if (!x || !y || !width || !height)
        return std::nullopt;
    XWindowState state;
    state.client = QRect(*x, *y, *width, *height);

    const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS"),
                                                        QStringLiteral("_NET_WM_STATE"),
                                                        QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    // With no extents announced these zeros stay and the frame equals the client, which lets a
    // caller see that the window is not framed yet.
    QList<int> extents{0, 0, 0, 0}; // left, right, top, bottom
    for (const QString& line : props.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("_NET_FRAME_EXTENTS")) && numbersAfterEquals(line).size() == 4)
            extents = numbersAfterEquals(line);
        else if (line.startsWith(QLatin1String("_NET_WM_STATE")))
            state.wmState = atomsAfterEquals(line);
        else if (line.startsWith(QLatin1String("_NET_WM_ALLOWED_ACTIONS")))
            state.allowed = atomsAfterEquals(line);
    }
    // The property orders its numbers left, right, top, bottom, but adjusted() wants left, top,
    // right, bottom. Extents 1, 1, 20, 5 around a client at 100,100 of 300x200 give a frame at
    // 99,80 of 302x225.
    state.frame = state.client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);

    // Asked for separately, because these hints are printed over several lines and are matched as
    // one text.
    const QString hints = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")});
    state.minimumSize = hintSize(hints, QStringLiteral("minimum"));
    state.maximumSize = hintSize(hints, QStringLiteral("maximum"));
    return state;
}

QRect xWorkArea()
{
    const QList<int> area =
        numbersAfterEquals(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    // The property holds four numbers for each virtual desktop, and the first desktop's are used.
    if (area.size() >= 4)
        return QRect(area[0], area[1], area[2], area[3]);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    return QRect(0, 0, field(info, QStringLiteral("Width")).value_or(0), field(info, QStringLiteral("Height")).value_or(0));
}

} // namespace corvane::test
