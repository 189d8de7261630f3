#pragma once
// The test build of the program (corvane-e2e) as a separate process, worked through its control
// channel: the test clicks, types and reads the windows by control name, as a person at the
// screen would.
#include <QByteArray>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace corvane::test {

// Where the build put things, from CMake.
QString programPath();      // the corvane-e2e binary
QString artifactsFolder();  // screenshots and program logs kept for CI
QString ptyLauncherPath();  // with-pty-as-port.sh

class ProgramUnderTest {
public:
    // name: used for the program's console log in the artifacts folder.
    explicit ProgramUnderTest(const QString& name);
    // Kills the program if it still runs.
    ~ProgramUnderTest();

    // Starts `prefix... program` in workFolder on the offscreen platform with the control
    // channel on, and connects to it. False (with the reason in failure()) if the program
    // did not start, ended early or never opened the channel.
    bool start(const QString& workFolder, const QStringList& prefix = {});
    QString failure() const { return m_failure; }
    // The exit status once the program has ended by itself, or nothing.
    std::optional<int> exitCode();
    // Waits for the program to end; its exit status, or nothing after timeoutMs.
    std::optional<int> waitForExit(int timeoutMs = 5000);
    // Whatever the program wrote on its console so far.
    QByteArray consoleOutput() const;
    // Sends the program a signal, as a desktop's logout or a terminal would.
    void signal(int number);

    // One command, one reply line (unescaped). A broken channel gives "error channel: ...".
    QString ask(const QString& command);

    // The commands with their replies checked: a refused one fails the test (ADD_FAILURE).
    void click(const QString& name);
    void setText(const QString& name, const QString& text);
    QString text(const QString& name);
    bool visible(const QString& name);
    bool checked(const QString& name);
    // Saves a picture of the window in the artifacts folder; where it went.
    QString grab(const QString& window, const QString& pngName);

    // Polls until done() holds; false after timeoutMs or when the program has ended.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

private:
    bool connectChannel(int timeoutMs);
    QString okPayload(const QString& command, const QString& reply);

    QString m_name;
    QTemporaryDir m_socketFolder;
    QString m_socketPath;
    QString m_consolePath;
    QString m_pictureFolder;
    QProcess m_process;
    QLocalSocket m_channel;
    QString m_failure;
};

// Undoes the channel's escapes (\\, \n, \r).
QString unescapeReply(const QString& text);

} // namespace corvane::test
