#include "serve/ServeProgram.h"

#include "mqtt/Topics.h"
#include "serve/PasswordFile.h"

#include <QCoreApplication>

namespace corvane {

QString brokerNameOf(const MqttUrl& url)
{
    const QString host = url.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host + QLatin1Char(']') : url.host;
    return (url.tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) + host + QLatin1Char(':') + QString::number(url.port);
}

ServeProgram::ServeProgram(ServeOptions options, const Clock& clock, std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock), m_say(std::move(say))
{
}

ServeProgram::~ServeProgram()
{
    m_publisher.reset();
    m_client.reset(); // stops its network thread
}

bool ServeProgram::start(QString* error)
{
    if (!m_options.http.isEmpty()) {
        // The web side attaches to *m_follower here, once it is part of this program.
        *error = QStringLiteral("--http: this corvane-serve serves no HTTP yet");
        return false;
    }
    MqttConnection connection;
    connection.host = m_options.mqtt.host;
    connection.port = m_options.mqtt.port;
    connection.tls = m_options.mqtt.tls;
    connection.caFile = m_options.caFile;
    connection.username = m_options.mqtt.username;
    if (!m_options.passwordFile.isEmpty()) {
        const auto password = readPasswordFile(m_options.passwordFile, error);
        if (!password)
            return false;
        connection.password = *password;
    }
    connection.clientId = QStringLiteral("corvane-serve-") + m_options.monitor;
    connection.willTopic = statusTopic(m_options.monitor);
    connection.willPayload = "offline";

    m_follower = std::make_unique<FolderFollower>(m_options.dataDir, m_options.monitor, m_clock);
    connect(m_follower.get(), &FolderFollower::problem, this, [this](const QString& text) { m_say(text); });
    m_client = std::make_unique<MqttClient>(connection);
    const QString broker = brokerNameOf(m_options.mqtt);
    m_publisher = std::make_unique<MqttPublisher>(*m_follower, *m_client, m_options.haPrefix,
                                                  QCoreApplication::applicationVersion(), broker);
    connect(m_publisher.get(), &MqttPublisher::said, this, [this](const QString& text) { m_say(text); });
    if (!m_client->start(error))
        return false;
    m_say(QStringLiteral("Following %1 as corvane/%2 on %3").arg(m_options.dataDir, m_options.monitor, broker));
    m_follower->start();
    return true;
}

void ServeProgram::reload()
{
    if (m_follower)
        m_follower->reload();
}

void ServeProgram::finish()
{
    if (m_publisher && m_client && m_client->isConnected())
        m_publisher->publishOffline();
    if (m_client)
        m_client->stop();
    emit finished(0);
}

} // namespace corvane
