/*
 * Lets a test work the windows over a local socket, one text line in and one line back that starts
 * with ok or error. A connected socket feeds its complete lines to readCommands, which has answer
 * look up the control and build the reply. Most commands are finished before the reply is sent;
 * click and quit are handed back as an effect to run afterwards. A lookup by name must end in
 * exactly one control, so an ambiguous name is an error and not a guess.
 */
#include "TestControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace corvane {

namespace {

// Keeps a reply on one line: a label reading Stop, line break, now goes out as Stop\nnow. The
// backslash is doubled too, so the reader can tell a real one from an escape.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Captions are compared as seen on screen, so "&Yes" is found as "Yes".
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The one widget among candidates, or nullptr with the reason.
QWidget* onlyOne(const QList<QWidget*>& found, const QString& name, QString* why)
{
    if (found.size() == 1)
        return found.front();
    if (why)
        *why = found.isEmpty() ? QStringLiteral("no control named %1").arg(name)
                               : QStringLiteral("%1 names %2 controls; put its window's name and / in front")
                                     .arg(name)
                                     .arg(found.size());
    return nullptr;
}

// Searches the window at every depth by object name and falls back on captions only when no name
// fits, so a button's caption cannot make a named control ambiguous.
QWidget* childOf(QWidget* window, const QString& name, QString* why)
{
    QList<QWidget*> found = window->findChildren<QWidget*>(name);
    if (found.isEmpty()) {
        // Boxes made on the spot name none of their buttons: take the caption instead.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (withoutMnemonic(button->text()) == name)
                found.append(button);
    }
    return onlyOne(found, name, why);
}

// Hidden windows count as well, so two windows of one name are ambiguous even if just one is
// shown. The word modal is taken first and never reaches the name search.
QWidget* windowNamed(const QString& name, QString* why)
{
    if (name == QLatin1String("modal")) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && why)
            *why = QStringLiteral("no modal box is shown");
        return modal;
    }
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            found.append(w);
    return onlyOne(found, name, why);
}

// A button's text keeps its & marker here, unlike in the caption search. Widgets of other kinds
// answer with their window title, which is empty unless one was set.
QString textOf(QWidget* w)
{
    if (auto* box = qobject_cast<QMessageBox*>(w))
        return box->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return w->windowTitle();
}

} // namespace

// Resolves a name from narrow to wide. "modal/OK" is split at its first slash into a window and a
// control inside it; a slash in first place splits nothing, as no window name stands before it. A
// bare name is tried as the modal box, then among the top-level windows, then among all widgets.
QWidget* findControl(const QString& name, QString* why)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash > 0) {
        QWidget* window = windowNamed(name.left(slash), why);
        return window ? childOf(window, name.mid(slash + 1), why) : nullptr;
    }
    if (name == QLatin1String("modal"))
        return windowNamed(name, why);
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            found.append(w);
    // A window wins over controls of the same name, and the wider search is not used to settle two
    // windows of one name.
    if (!found.isEmpty())
        return onlyOne(found, name, why);
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name)
            found.append(w);
    return onlyOne(found, name, why);
}

// Gives null silently when the variable is unset or empty, and after a line on standard error when
// listening fails, so a caller gets either a listening control or none.
std::unique_ptr<TestControl> TestControl::fromEnvironment(std::function<void()> quit)
{
    const QString path = qEnvironmentVariable("CORVANE_TEST_CONTROL");
    if (path.isEmpty())
        return nullptr;
    auto control = std::make_unique<TestControl>(path, std::move(quit));
    if (!control->isListening()) {
        std::fprintf(stderr, "corvane: cannot listen on %s: %s\n", qPrintable(path), qPrintable(control->errorText()));
        return nullptr;
    }
    return control;
}

TestControl::TestControl(const QString& socketPath, std::function<void()> quit)
    : m_server(std::make_unique<QLocalServer>()), m_quit(std::move(quit))
{
    // Restricts the socket to the user running the program. Qt applies the option in listen, so it
    // has to be set before.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath); // a socket left by an earlier run that was killed
    connect(m_server.get(), &QLocalServer::newConnection, this, &TestControl::acceptConnections);
    // The outcome is left for isListening and errorText to tell, since a constructor returns
    // nothing.
    m_server->listen(socketPath);
}

TestControl::~TestControl() = default;

bool TestControl::isListening() const { return m_server->isListening(); }

QString TestControl::errorText() const { return m_server->errorString(); }

// Takes connections until none is pending, as several may have queued by the time this runs. A
// socket is deleted after it disconnects, so a pointer to it kept across turns of the event loop
// needs a guard.
void TestControl::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
    }
}

void TestControl::readCommands(QLocalSocket* socket)
{
    // A command that has arrived in part stays in the socket's buffer until a later readyRead
    // brings its line end.
    while (socket->canReadLine()) {
        QString line = QString::fromUtf8(socket->readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1); // only the line end: a typed text may end in blanks
        // An empty line gets no reply, so a client must not wait for one.
        if (line.isEmpty())
            continue;
        std::function<void()> afterReply;
        socket->write((answer(line, afterReply) + QLatin1Char('\n')).toUtf8());
        // The reply is pushed out now because the effect, quit above all, may leave no later turn
        // of the event loop to send it.
        socket->flush();
        if (afterReply) {
            // The effect runs on its own turn of the event loop, after the reply has gone,
            // so a handler that opens a modal box cannot hold up the next command; the
            // commands behind it wait for it, so they keep their order.
            QPointer<QLocalSocket> guard(socket);
            // While a click is held up in a modal box's own event loop, newly arriving lines still
            // reach readCommands through readyRead, which is how the box can be answered. The
            // client may disconnect in that time, hence the guard on the socket.
            QTimer::singleShot(0, this, [this, guard, afterReply] {
                afterReply();
                if (guard)
                    readCommands(guard);
            });
            return;
        }
    }
}

// Leaves afterReply empty when the command is already done; a filled one makes readCommands stop
// reading until the effect has run.
QString TestControl::answer(const QString& line, std::function<void()>& afterReply)
{
    // Without a blank indexOf gives -1, and left(-1) returns the whole line, so a bare quit is
    // still recognised.
    const qsizetype gap = line.indexOf(QLatin1Char(' '));
    const QString command = line.left(gap);
    const QString rest = gap < 0 ? QString() : line.mid(gap + 1);

    if (command == QLatin1String("quit")) {
        afterReply = m_quit;
        return QStringLiteral("ok");
    }

    static const QStringList known{QStringLiteral("click"), QStringLiteral("text"), QStringLiteral("settext"),
                                   QStringLiteral("visible"), QStringLiteral("checked"), QStringLiteral("grab")};
    if (!known.contains(command))
        return QStringLiteral("error unknown command %1").arg(command);

    // The name ends at the first blank and the remainder is kept whole: settext Text1 a b puts "a
    // b" in Text1.
    const qsizetype nameEnd = rest.indexOf(QLatin1Char(' '));
    const QString name = rest.left(nameEnd);
    const QString argument = nameEnd < 0 ? QString() : rest.mid(nameEnd + 1);
    if (name.isEmpty())
        return QStringLiteral("error %1 needs a control name").arg(command.isEmpty() ? line : command);
    QString why;
    QWidget* w = findControl(name, &why);
    if (!w)
        return QStringLiteral("error ") + why;

    // A control inside a hidden window counts as not visible, whatever its own setting.
    if (command == QLatin1String("visible"))
        return w->isVisible() ? QStringLiteral("ok true") : QStringLiteral("ok false");
    if (command == QLatin1String("checked")) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || !button->isCheckable())
            return QStringLiteral("error %1 is not an option or check box").arg(name);
        return button->isChecked() ? QStringLiteral("ok true") : QStringLiteral("ok false");
    }
    if (command == QLatin1String("text"))
        return QStringLiteral("ok ") + escaped(textOf(w));
    if (command == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            return QStringLiteral("error %1 is not a button").arg(name);
        // click() ignores a disabled button and works on a hidden one, so both are turned away
        // here: the first would look like success, the second is beyond a user.
        if (!button->isVisible() || !button->isEnabled())
            return QStringLiteral("error %1 cannot be clicked now (hidden or disabled)").arg(name);
        QPointer<QAbstractButton> guard(button);
        // The ok says the click was accepted, not that its handler has finished. The button may be
        // destroyed before its turn comes, and then nothing is clicked.
        afterReply = [guard] {
            if (guard)
                guard->click();
        };
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("settext")) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit)
            return QStringLiteral("error %1 is not a text box").arg(name);
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
            return QStringLiteral("error %1 cannot be typed in now").arg(name);
        // Inserting over the selection replaces the old text through the box's validator, as
        // typing would, where setText skips it. Handlers of the change run here, before the reply.
        // An empty argument clears the box.
        edit->selectAll();
        edit->insert(argument);
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("grab")) {
        if (argument.isEmpty())
            return QStringLiteral("error grab needs a file to save to");
        // The format is PNG whatever the file's ending. A relative path is taken from the
        // program's working folder, not the client's.
        if (!w->grab().save(argument, "PNG"))
            return QStringLiteral("error cannot write %1").arg(argument);
        return QStringLiteral("ok");
    }
    return QStringLiteral("error unknown command %1").arg(command); // a name in known with no case above
}

} // namespace corvane
