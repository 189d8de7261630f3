/*
 * Runs a mosquitto process on loopback for a test and tells clients how to reach it. The
 * constructor picks the ports and writes the password file, certificates and configuration into
 * the temporary folder; start() then launches the broker on that configuration, so a stop and a
 * new start keep the same ports and files. A broker counts as up once its port accepts a TCP
 * connection. log() joins the broker's log file with the output kept from a start that ended
 * early.
 */
#include "MqttBroker.h"

#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

namespace {

// Port and address go in as network byte order: port 1883 (0x075B) is stored as the bytes 07 5B.
// Port 0 is valid too and lets bind() choose one, which is how freeLoopbackPort() uses it.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Connects and hangs up without sending a byte, so true says that something listens on the port,
// not that an MQTT or TLS handshake would succeed.
bool takesConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

// True only for a normal exit with code 0 within 30 seconds; a program that cannot be started also
// gives false. Arguments are passed as a list without a shell, so paths with spaces need no
// quoting.
bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Replaces an existing file. The QFile closes on return, so a program run next can read the bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Binding to port 0 makes the kernel pick a free port, which getsockname() then reads back. The
// socket is closed before returning because the broker has to bind the port itself. 0 means that
// one of the calls failed.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

MqttBroker::MqttBroker(BrokerSetup setup) : m_setup(std::move(setup))
{
    // Anonymous clients (the tests' subscribers) are let in; one that names the user must give its password.
    QByteArray config = "allow_anonymous true\n"
                        "persistence false\n"
                        "log_dest file " + QFile::encodeName(m_dir.filePath(QStringLiteral("broker.log"))) + "\n"
                        "log_type error\nlog_type warning\nlog_type notice\n";
    // Started as root (CI), mosquitto would become its own user, who cannot read the test's folder.
    if (::geteuid() == 0)
        config += "user root\n";
    m_port = freeLoopbackPort();
    // Both ports are the same unless the TLS branch below adds a second listener.
    m_probePort = m_port;
    if (!m_setup.user.isEmpty()) {
        setPassword(m_setup.password);
        config += "password_file " + QFile::encodeName(m_dir.filePath(QStringLiteral("passwords"))) + "\n";
    }
    config += "listener " + QByteArray::number(m_port) + " 127.0.0.1\n";
    // mosquitto applies cafile, certfile and keyfile to the listener line above them, so they must
    // stay between the first listener and the plain one; moved below the second, they would turn
    // the probe's port into the TLS one.
    if (m_setup.tls && makeCertificates()) {
        config += "cafile " + QFile::encodeName(caFile()) + "\ncertfile " + QFile::encodeName(m_dir.filePath(QStringLiteral("server.crt")))
            + "\nkeyfile " + QFile::encodeName(m_dir.filePath(QStringLiteral("server.key"))) + "\n";
        // A plain listener beside it for the tests' own subscriber.
        m_probePort = freeLoopbackPort();
        config += "listener " + QByteArray::number(m_probePort) + " 127.0.0.1\n";
    }
    writeFile(m_dir.filePath(QStringLiteral("mosquitto.conf")), config);
}

MqttBroker::~MqttBroker() { kill(); }

// -b takes the password from the arguments instead of prompting, and -c writes the file anew, so
// it holds just this one user. m_setup.password keeps its first value, which is read only in the
// constructor.
void MqttBroker::setPassword(const QString& password)
{
    run(QStringLiteral("mosquitto_passwd"),
        {QStringLiteral("-b"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("passwords")), m_setup.user, password}, m_dir.path());
}

// Makes a self-signed authority, then a server key with a signing request, then the server
// certificate signed by that authority. Each step reads files left by earlier ones, so the order
// matters and the first failure ends the chain. -nodes leaves the keys unencrypted, so neither
// openssl nor the broker asks for a passphrase. The subjectAltName entry carries the address that
// url() names, which a client checking the host compares.
bool MqttBroker::makeCertificates()
{
    const QString dir = m_dir.path();
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Corvane test CA"), QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                QStringLiteral("-out"), QStringLiteral("ca.crt")},
               dir)
        && run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                QStringLiteral("-out"), QStringLiteral("server.csr")},
               dir)
        && writeFile(m_dir.filePath(QStringLiteral("san.ext")), "subjectAltName=IP:127.0.0.1\n")
        && run(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                QStringLiteral("san.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")},
               dir);
}

bool MqttBroker::start()
{
    // The old process must be gone first, or the new one could not bind the same port.
    kill();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    // This only tells that the process exists; whether it listens is found out by the loop below.
    if (!m_process->waitForStarted(5000))
        return false;
    // Up once it takes a connection.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 5000) {
        if (takesConnections(m_port))
            return true;
        // The broker ended by itself, for instance over its configuration. Its output is saved now
        // because the next kill() discards the process object with everything unread.
        if (m_process->state() != QProcess::Running) {
            m_output += QString::fromLocal8Bit(m_process->readAll());
            return false;
        }
        m_process->waitForFinished(50); // the broker's own end, or 50 ms more for it to listen
    }
    // Timed out: the process stays in m_process until kill() or the destructor ends it.
    return false;
}

// Does nothing without a process, which start() and the destructor rely on.
void MqttBroker::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

QString MqttBroker::url() const
{
    return (m_setup.tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) + QStringLiteral("127.0.0.1:")
        + QString::number(m_port);
}

// Output of failed starts comes first and adds up over several of them; a log file that cannot be
// opened counts as empty.
QString MqttBroker::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("broker.log")));
    return m_output + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

} // namespace corvane::test
