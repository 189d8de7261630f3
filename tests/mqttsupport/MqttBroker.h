#pragma once
// A real mosquitto for a test: on 127.0.0.1 at a free port, its configuration in a temporary
// folder of its own, keeping nothing on disk (a broker started again has lost every retained
// message), killed when the object goes. Optionally with TLS (a certificate authority and a
// server certificate made for the test with openssl) and a password file.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvane::test {

struct BrokerSetup {
    bool tls = false;
    QString user;     // with a password: a client naming this user must give it
    QString password;
};

class MqttBroker {
public:
    explicit MqttBroker(BrokerSetup setup = {});
    ~MqttBroker();

    // Starts it (again, on the same port); false when it did not come up within a few seconds.
    bool start();
    // SIGKILL, and waits for it to be gone.
    void kill();

    int port() const { return m_port; }
    // Where a plain subscriber connects: the port itself, or a plain listener beside a TLS one.
    int probePort() const { return m_probePort; }
    // The user's password from the next start().
    void setPassword(const QString& password);
    QString url() const; // mqtt://127.0.0.1:PORT (mqtts:// with TLS)
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    QString log() const;

private:
    bool makeCertificates();
    BrokerSetup m_setup;
    QTemporaryDir m_dir;
    int m_port = 0;
    int m_probePort = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_output; // what a broker that would not start said
};

// A port no one listens on now, for a broker that is absent.
int freeLoopbackPort();

} // namespace corvane::test
