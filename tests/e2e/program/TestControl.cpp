/*
 * Answers one-line commands from a local socket by finding widgets by name and acting on them. The
 * constructor makes the listening socket with system calls and hands it to QLocalServer; a failure
 * is kept in m_error, so isListening() has to be asked afterwards. Lines that arrive go through
 * readCommands() to answer(), which looks up the widget with findControl() and returns the reply.
 * A click or quit comes back as a function in afterReply, which readCommands() runs once the reply
 * is written.
 */
#include "TestControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane {

namespace {

// Keeps a text of several lines within one reply line: a, line feed, b goes out as the four
// characters a\nb. The backslash is escaped as well, so that a backslash and n already in the text
// cannot be read as a line feed.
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

// Button captions mark their shortcut letter with an ampersand, so "&OK" has to match the name OK.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The one widget among candidates, or nullptr with the reason.
QWidget* onlyOne(const QList<QWidget*>& found, const QString& name, QString* why)
{
    // Several matches are refused instead of taking the first, so a command never acts on a widget
    // picked by list order. The reason is dropped when why is null.
    if (found.size() == 1)
        return found.front();
    if (why)
        *why = found.isEmpty() ? QStringLiteral("no control named %1").arg(name)
                               : QStringLiteral("%1 names %2 controls; put its window's name and / in front")
                                     .arg(name)
                                     .arg(found.size());
    return nullptr;
}

QWidget* childOf(QWidget* window, const QString& name, QString* why)
{
    QList<QWidget*> found = window->findChildren<QWidget*>(name);
    // Captions count only when no object name matched, so an object name wins over a button with
    // the same caption.
    if (found.isEmpty()) {
        // Boxes made on the spot name none of their buttons: take the caption instead.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (withoutMnemonic(button->text()) == name)
                found.append(button);
    }
    return onlyOne(found, name, why);
}

QWidget* windowNamed(const QString& name, QString* why)
{
    if (name == QLatin1String("modal")) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && why)
            *why = QStringLiteral("no modal box is shown");
        return modal;
    }
    QList<QWidget*> found;
    // Hidden windows are in this list too, which lets "visible" answer false for one instead of
    // reporting it missing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            found.append(w);
    return onlyOne(found, name, why);
}

// Button captions come back with their ampersand still in them. A widget of none of these kinds
// gives its window title, which is empty for most controls.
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

QWidget* findControl(const QString& name, QString* why)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    // "modal/OK" has its slash at 5 and splits into "modal" and "OK". A slash at the very start
    // names no window, so the whole name is then looked up as it is.
    if (slash > 0) {
        QWidget* window = windowNamed(name.left(slash), why);
        return window ? childOf(window, name.mid(slash + 1), why) : nullptr;
    }
    if (name == QLatin1String("modal"))
        return windowNamed(name, why);
    // Windows are searched before the controls inside them, so a window wins over an inner control
    // of the same name.
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            found.append(w);
    if (!found.isEmpty())
        return onlyOne(found, name, why);
    // This list holds the windows as well, but none of them matched above, so nothing is counted
    // twice.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name)
            found.append(w);
    return onlyOne(found, name, why);
}

namespace {

bool addressFor(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The length is in encoded bytes, not characters, and one byte must stay free for the closing
    // zero that memset() left. With the 108-byte field of Linux the longest path is 107 bytes.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// A socket file nobody answers on any more: what a run that was killed leaves behind.
bool isDeadSocket(const QByteArray& path, const sockaddr_un& address)
{
    // lstat() looks at a link itself, so a link to a socket does not count as a socket and is not
    // removed.
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Just a refused connection shows that nobody listens. Success means a live server, and other
    // errors, such as missing permission, prove nothing, so the file is then left in place.
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                         && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

// A listening socket made at path, or -1 with the reason. bind() itself refuses a path that
// exists, whatever is there, so nothing in its place is ever replaced.
int listeningSocketAt(const QString& socketPath, QString& why)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address;
    if (!addressFor(path, address)) {
        why = QStringLiteral("%1 is not a usable socket path").arg(socketPath);
        return -1;
    }
    if (isDeadSocket(path, address))
        ::unlink(path.constData());
    // SOCK_CLOEXEC keeps the descriptor out of programs that this process starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // bind() reports EADDRINUSE for a path that exists. The file there belongs to someone
        // else, so this branch closes the descriptor but does not unlink the path.
        why = errno == EADDRINUSE ? QStringLiteral("%1 exists and is not a socket left by an earlier run").arg(socketPath)
                                  : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // The order matters: until listen() is called connections are refused, so nobody can connect
    // before the file is limited to its owner. From here on the socket file is our own, so a
    // failure removes it.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(path.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TestControl::TestControl(const QString& socketPath, const QString& pictureFolder, std::function<void()> quit)
    : m_server(std::make_unique<QLocalServer>()), m_pictureFolder(pictureFolder), m_quit(std::move(quit))
{
    // Connected before listening starts, so no early connection goes unnoticed.
    connect(m_server.get(), &QLocalServer::newConnection, this, &TestControl::acceptConnections);
    const int fd = listeningSocketAt(socketPath, m_error);
    // On success the server takes over the descriptor; otherwise it is still ours to close. When
    // fd is -1, m_error already holds the reason.
    if (fd >= 0 && !m_server->listen(fd)) {
        m_error = m_server->errorString();
        ::close(fd);
    }
}

// Defined here because the header only declares QLocalServer, and unique_ptr needs the complete
// type to delete it.
TestControl::~TestControl() = default;

bool TestControl::isListening() const { return m_server->isListening(); }

QString TestControl::errorText() const { return m_error; }

void TestControl::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The server owns its sockets, so without this closed connections would pile up until the
        // server is destroyed.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
    }
}

void TestControl::readCommands(QLocalSocket* socket)
{
    // Half a line stays in the socket's buffer until more data arrives. If a click opens a modal
    // box, its own event loop can bring new data in here while that click is still running, which
    // is how a test can answer the box.
    while (socket->canReadLine()) {
        QString line = QString::fromUtf8(socket->readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1); // only the line end: a typed text may end in blanks
        // An empty line gets no reply, so a client must not wait for one.
        if (line.isEmpty())
            continue;
        std::function<void()> afterReply;
        socket->write((answer(line, afterReply) + QLatin1Char('\n')).toUtf8());
        // Sends the reply now; left in the buffer, it would have to wait for the event loop while
        // the effect runs.
        socket->flush();
        if (afterReply) {
            // The effect runs on its own turn of the event loop, after the reply has gone,
            // so a handler that opens a modal box cannot hold up the next command; the
            // commands behind it wait for it, so they keep their order.
            QPointer<QLocalSocket> guard(socket);
            // The effect runs even if the client has hung up meanwhile. Reading on needs the
            // socket, which may be deleted by then, hence the guard.
            QTimer::singleShot(0, this, [this, guard, afterReply] {
                afterReply();
                if (guard)
                    readCommands(guard);
            });
            return;
        }
    }
}

QString TestControl::answer(const QString& line, std::function<void()>& afterReply)
{
    // Without a blank the position is -1, and left(-1) gives the whole line as the command.
    const qsizetype gap = line.indexOf(QLatin1Char(' '));
    const QString command = line.left(gap);
    const QString rest = gap < 0 ? QString() : line.mid(gap + 1);

    if (command == QLatin1String("quit")) {
        afterReply = m_quit;
        return QStringLiteral("ok");
    }

    static const QStringList known{QStringLiteral("click"), QStringLiteral("text"), QStringLiteral("settext"),
                                   QStringLiteral("visible"), QStringLiteral("checked"), QStringLiteral("grab")};
    // Checked before the widget is looked up, so a mistyped command is reported as that and not as
    // a missing control.
    if (!known.contains(command))
        return QStringLiteral("error unknown command %1").arg(command);

    // "settext Name a b" gives the name "Name" and the argument "a b": the argument keeps its
    // blanks, while a name ends at its first one.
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
        // click() does nothing on a disabled button, so without this check the client would get
        // "ok" for a click that had no effect.
        if (!button->isVisible() || !button->isEnabled())
            return QStringLiteral("error %1 cannot be clicked now (hidden or disabled)").arg(name);
        // The button may be deleted between reply and click. "ok" therefore says that the click
        // was accepted, not that its handler has run.
        QPointer<QAbstractButton> guard(button);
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
        // insert() replaces the selection and applies the box's validator, as for typed text, so
        // the box may end up with something other than the argument while the reply is still "ok".
        // An empty argument clears the box.
        edit->selectAll();
        edit->insert(argument);
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("grab"))
        return grab(w, argument);
    return QStringLiteral("error unknown command %1").arg(command); // a name in known with no case above
}

QString TestControl::grab(QWidget* window, const QString& name) const
{
    if (m_pictureFolder.isEmpty())
        return QStringLiteral("error no picture folder was given");
    // With both separators and the two dot names refused, the target lies directly in the picture
    // folder. A command without a file name arrives here as an empty name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QStringLiteral("error grab needs a plain file name, not '%1'").arg(name);
    // Written beside and renamed into place: a link or pipe already at the name is replaced,
    // never written through.
    const QString target = QDir(m_pictureFolder).filePath(name);
    // Made in the same folder because rename() works only within one file system.
    QTemporaryFile file(QDir(m_pictureFolder).filePath(QStringLiteral(".grab-XXXXXX")));
    // The flush comes before the rename, so the picture is complete when it appears under its
    // final name.
    if (!file.open() || !window->grab().save(&file, "PNG") || !file.flush())
        return QStringLiteral("error cannot write %1: %2").arg(name, file.errorString());
    // On failure the temporary file still has automatic removal on, so it is deleted on return.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("error cannot write %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    // The file has moved to its final name, so the destructor must no longer try to remove it
    // under the temporary one.
    file.setAutoRemove(false);
    return QStringLiteral("ok");
}

} // namespace corvane
