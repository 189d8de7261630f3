/*
 * Runs the program as a child process and works it over a local socket, one command line out and
 * one reply line back. start() launches it and then keeps trying the socket until a connection is
 * made. The helpers such as click() and text() build a command, send it with ask() and give the
 * reply to okPayload(), which turns a refusal into a test failure. They need the connection that
 * start() opened. Console output goes to a file, so it can be read while the program runs and
 * after it has ended.
 */
#include "ProgramUnderTest.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>

namespace corvane::test {

QString programPath() { return QStringLiteral(CORVANE_PROGRAM_PATH); }

QString artifactsFolder()
{
    const QString folder = QStringLiteral(CORVANE_E2E_ARTIFACTS);
    QDir().mkpath(folder);
    return folder;
}

QString ptyLauncherPath() { return QStringLiteral(CORVANE_PTY_LAUNCHER); }

// Works through the text once from the left, each backslash taking the character after it. The
// three characters \\n therefore give a backslash and the letter n; replacing one kind of escape
// after another could wrongly make a line feed of them.
QString unescapeReply(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        out += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    return out;
}

ProgramUnderTest::ProgramUnderTest(const QString& name) : m_name(name)
{
    // Each object has its own temporary folder, so programs under test at the same time never
    // share a socket path.
    m_socketPath = m_socketFolder.filePath(QStringLiteral("control"));
    // Kept for CI beside the screenshots; a build folder this user cannot write keeps it here.
    const QString folder = QFileInfo(artifactsFolder()).isWritable() ? artifactsFolder() : m_socketFolder.path();
    m_consolePath = folder + QLatin1Char('/') + name + QStringLiteral("-console.txt");
    m_pictureFolder = folder;
}

ProgramUnderTest::~ProgramUnderTest()
{
    m_channel.abort();
    // The process must be gone before the members are destroyed, as the temporary folder with its
    // socket goes with them.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProgramUnderTest::start(const QString& workFolder, const QStringList& prefix)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(workFolder);
    // Standard error joins standard output, so the one console file holds both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_consolePath, QIODevice::Truncate);

    // With an empty prefix the front of the command is the program itself; with a launcher in
    // front, the program and its options become the launcher's last arguments.
    QStringList command = prefix;
    command << programPath() << QStringLiteral("--control") << m_socketPath << QStringLiteral("--pictures")
            << m_pictureFolder;
    m_process.start(command.front(), command.mid(1));
    if (!m_process.waitForStarted(5000)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(command.front(), m_process.errorString());
        return false;
    }
    // A started process has not necessarily opened its socket yet, so this wait is separate and
    // longer.
    return connectChannel(15000);
}

bool ProgramUnderTest::connectChannel(int timeoutMs)
{
    const bool connected = waitUntil(
        [&] {
            // The file appears at bind(), a moment before listen(), so a connection may still be
            // refused; abort() then resets the socket for the next try.
            if (!QFile::exists(m_socketPath))
                return false;
            m_channel.connectToServer(m_socketPath);
            if (m_channel.waitForConnected(500))
                return true;
            m_channel.abort();
            return false;
        },
        timeoutMs);
    if (connected)
        return true;
    if (exitCode())
        m_failure = QStringLiteral("the program ended (status %1) before its control channel opened").arg(*exitCode());
    else
        m_failure = QStringLiteral("the control channel did not open within %1 ms").arg(timeoutMs);
    return false;
}

// The state check matters: processId() is 0 when nothing runs, and kill() with 0 signals the
// caller's whole process group, the test run included.
void ProgramUnderTest::signal(int number)
{
    // The launcher scripts exec the program, so the process started is the program.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), number);
}

std::optional<int> ProgramUnderTest::exitCode()
{
    // A zero wait lets QProcess notice an exit without an event loop having run.
    m_process.waitForFinished(0);
    if (m_process.state() != QProcess::NotRunning)
        return std::nullopt;
    // A crash or a fatal signal gives -1, which stays distinct from nothing, the answer while the
    // program still runs.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

std::optional<int> ProgramUnderTest::waitForExit(int timeoutMs)
{
    // waitForFinished() also returns false for a process that has already finished, so the state
    // is asked first.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return std::nullopt;
    return exitCode();
}

QByteArray ProgramUnderTest::consoleOutput() const
{
    QFile f(m_consolePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reply keeps its escapes here; okPayload() undoes them. Channel failures start with "error"
// too, so okPayload() reports them like a refusal.
QString ProgramUnderTest::ask(const QString& command)
{
    if (m_channel.state() != QLocalSocket::ConnectedState)
        return QStringLiteral("error channel: not connected");
    m_channel.write(command.toUtf8() + '\n');
    if (!m_channel.waitForBytesWritten(5000))
        return QStringLiteral("error channel: cannot send");
    QElapsedTimer clock;
    clock.start();
    while (!m_channel.canReadLine()) {
        // Part of a line also ends waitForReadyRead(), hence the loop. The clock is read only
        // between waits: a part arriving after 9 s allows one more wait of 10 s, about 19 s in
        // all.
        if (clock.elapsed() > 10000 || !m_channel.waitForReadyRead(10000))
            return QStringLiteral("error channel: no reply to ") + command;
    }
    QString line = QString::fromUtf8(m_channel.readLine());
    line.chop(1);
    return line;
}

QString ProgramUnderTest::okPayload(const QString& command, const QString& reply)
{
    if (reply == QLatin1String("ok"))
        return {};
    // "ok true" gives "true", and "ok " with nothing behind it gives an empty text.
    if (reply.startsWith(QLatin1String("ok ")))
        return unescapeReply(reply.mid(3));
    // ADD_FAILURE() does not stop the test, and the empty result makes visible() and checked()
    // return false after a refusal.
    ADD_FAILURE() << "'" << command.toStdString() << "' was refused: " << reply.toStdString();
    return {};
}

void ProgramUnderTest::click(const QString& name)
{
    const QString command = QStringLiteral("click ") + name;
    okPayload(command, ask(command));
}

void ProgramUnderTest::setText(const QString& name, const QString& text)
{
    // The name must hold no blank, because the receiver splits there; the text may hold blanks but
    // no line feed, which would end the command.
    const QString command = QStringLiteral("settext %1 %2").arg(name, text);
    okPayload(command, ask(command));
}

QString ProgramUnderTest::text(const QString& name)
{
    const QString command = QStringLiteral("text ") + name;
    return okPayload(command, ask(command));
}

bool ProgramUnderTest::visible(const QString& name)
{
    const QString command = QStringLiteral("visible ") + name;
    return okPayload(command, ask(command)) == QLatin1String("true");
}

bool ProgramUnderTest::checked(const QString& name)
{
    const QString command = QStringLiteral("checked ") + name;
    return okPayload(command, ask(command)) == QLatin1String("true");
}

QString ProgramUnderTest::grab(const QString& window, const QString& pngName)
{
    const QString command = QStringLiteral("grab %1 %2").arg(window, pngName);
    okPayload(command, ask(command));
    // The path is returned even after a refusal, which okPayload() has by then recorded as a
    // failure.
    return QDir(m_pictureFolder).filePath(pngName);
}

bool ProgramUnderTest::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    bool ended = false;
    const bool held = test::waitUntil(
        [&] {
            // An ended program makes the condition true just to stop the polling at once; the
            // return line turns that back into false. done() is not called in that case.
            ended = m_process.state() == QProcess::NotRunning;
            return ended || done();
        },
        timeoutMs);
    return held && !ended;
}

} // namespace corvane::test
