#pragma once
// The control channel of the test build corvane-e2e: it listens on a socket path (user-only
// permissions) for one-line commands that work the windows by object name, as a person at the
// screen would. The installed programs have none of it.
//
// The path must be free: anything found there is left alone and the channel does not open,
// except a socket nobody answers on, which an earlier run that was killed left behind.
//
// Commands, one per line; every command gets one reply line, "ok" or "ok <text>" or
// "error <reason>". Texts in replies have backslash, CR and LF written as \\, \r and \n.
//   click <name>             a click on a visible, enabled button, option or check box
//   text <name>              the caption, text box content or box text
//   settext <name> <text>    replaces a text box's content as typing would
//   visible <name>           "true" or "false"
//   checked <name>           "true" or "false" for an option or check box
//   grab <window> <name>     saves a PNG picture of a window as <name> in the picture folder;
//                            a name with a path separator, or "." or "..", is refused
//   quit                     ends the program as Quit does
//
// A name is an object name ("StartIt"), or a window's object name, "/" and a control's object
// name ("CorvaneRecall/StartIt") where both windows have a control of that name. "modal" is
// the modal box now shown, and "modal/OK" the button captioned OK in it, since those boxes
// have no names of their own.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace corvane {

class TestControl : public QObject {
    Q_OBJECT
public:
    // pictureFolder: where grab saves; empty refuses every grab.
    TestControl(const QString& socketPath, const QString& pictureFolder, std::function<void()> quit);
    ~TestControl() override;

    bool isListening() const;
    QString errorText() const;

    // The reply line (without its line end) to one command line; the command's effect
    // (a click) may follow once the reply has been sent.
    QString answer(const QString& line, std::function<void()>& afterReply);

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);
    QString grab(QWidget* window, const QString& name) const;

    std::unique_ptr<QLocalServer> m_server;
    QString m_pictureFolder;
    QString m_error;
    std::function<void()> m_quit;
};

// The widget a command name stands for, or nullptr; why it was not found goes to why.
QWidget* findControl(const QString& name, QString* why = nullptr);

} // namespace corvane
