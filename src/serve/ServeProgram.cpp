/*
 * Joins a folder follower to what consumes its state: an MQTT publisher, alerts and, when asked
 * for, a web server. start() builds the parts in dependency order and starts the follower last, so
 * the signal connections are in place before it runs. A failure on the way returns false and
 * leaves the parts built so far to the destructor. finish() ends the MQTT session but destroys
 * nothing.
 */
#include "serve/ServeProgram.h"

#include "alerts/AlertMessages.h"
#include "core/PasswordFile.h"
#include "mqtt/Topics.h"
#include "web/WebStart.h"

#include <QCoreApplication>

namespace corvane {

QString brokerNameOf(const MqttUrl& url)
{
    const QString host = url.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host + QLatin1Char(']') : url.host;
    return (url.tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) + host + QLatin1Char(':') + QString::number(url.port);
}

ServeProgram::ServeProgram(ServeOptions options, const Clock& clock, std::function<void(const QString&)> say,
                           std::function<void(const QString&)> journal, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock), m_say(std::move(say)), m_journal(std::move(journal))
{
}

ServeProgram::~ServeProgram()
{
    // The alerts hold a bare pointer to m_alertMqtt, whose publish function holds one to the
    // client, so they go in that order; plain member destruction would drop m_alertMqtt before
    // m_alerts. The follower outlives them all, as a member destroyed after this body.
    m_web.reset(); // before the follower it reads
    m_alerts.reset();
    m_alertMqtt.reset();
    m_publisher.reset();
    m_client.reset(); // stops its network thread
}

bool ServeProgram::start(QString* error)
{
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
    // A broker drops the older of two connections with the same client id, so two running programs
    // must not share a monitor id.
    connection.clientId = QStringLiteral("corvane-serve-") + m_options.monitor;
    // The broker publishes this will itself when the connection is lost without a proper
    // disconnect.
    connection.willTopic = statusTopic(m_options.monitor);
    connection.willPayload = "offline";

    m_follower = std::make_unique<FolderFollower>(m_options.dataDir, m_options.monitor, m_clock);
    connect(m_follower.get(), &FolderFollower::problem, this, [this](const QString& text) { m_say(text); });
    m_client = std::make_unique<MqttClient>(connection);
    const QString broker = brokerNameOf(m_options.mqtt);
    m_publisher = std::make_unique<MqttPublisher>(*m_follower, *m_client, m_options.haPrefix,
                                                  QCoreApplication::applicationVersion(), broker);
    connect(m_publisher.get(), &MqttPublisher::said, this, [this](const QString& text) { m_say(text); });
    // Comes before the web side, whose showAlerts reads m_alerts.
    if (!startAlerts(error))
        return false;
    if (!m_options.http.isEmpty()) {
        // The web side reads the follower's state as the MQTT publisher does, from its signals.
        WebStart web = startWebServer(m_options.dataDir, *m_follower, m_options.http, m_options.httpPasswordFile,
                                      QCoreApplication::applicationVersion());
        if (!web.server) {
            *error = web.problem;
            return false;
        }
        m_web = std::move(web.server);
        m_say(web.note);
        // The alerts in force at the top of the page, as they change.
        const auto showAlerts = [this] {
            std::vector<WebAlert> alerts;
            for (const ActiveAlert& alert : m_alerts->service().active())
                alerts.push_back({alert.rule.name, activeAlertText(alert), alert.since});
            m_web->setAlerts(std::move(alerts));
        };
        connect(&m_alerts->service(), &AlertService::activeChanged, m_web.get(), showAlerts);
        // The signal tells only of later changes, and the alerts have already been started, so the
        // present list is handed over once here.
        showAlerts();
    }
    if (!m_client->start(error))
        return false;
    m_say(QStringLiteral("Following %1 as corvane/%2 on %3").arg(m_options.dataDir, m_options.monitor, broker));
    m_follower->start();
    return true;
}

bool ServeProgram::startAlerts(QString* error)
{
    // The journal line carries the alert's own time; a program without one says the text.
    auto journal = m_journal ? m_journal : std::function<void(const QString&)>([this](const QString& line) {
        // Keeps the text from the third blank-separated field on: "a b c d" becomes "c d".
        m_say(line.section(QLatin1Char(' '), 2));
    });
    m_alerts = std::make_unique<AlertChannels>(*m_follower, m_options.dataDir, m_clock, m_say, journal);
    if (!m_options.alertCommand.isEmpty() && !m_alerts->setCommand(m_options.alertCommand, m_options.monitor, error))
        return false;
    MqttClient* client = m_client.get();
    m_alertMqtt = std::make_unique<AlertMqtt>(m_options.monitor, m_options.haPrefix,
                                              monitorDevice(m_options.monitor, QCoreApplication::applicationVersion()),
                                              [client](const QString& topic, const QByteArray& payload, bool retained) {
                                                  client->publish(topic.toUtf8(), payload, 1, retained);
                                              });
    // Added before m_alerts->start() below, so the sink is there for whatever starting raises.
    m_alerts->addSink(m_alertMqtt.get());
    // Every connection may be to a broker that lost its retained messages; Home Assistant
    // come back wants its discovery again.
    connect(client, &MqttClient::connected, this, [this] { m_alertMqtt->publishAll(); });
    const QByteArray haStatus = homeAssistantStatusTopic(m_options.haPrefix);
    connect(client, &MqttClient::messageReceived, this, [this, haStatus](const QByteArray& topic, const QByteArray& payload, bool) {
        if (topic == haStatus && payload == "online")
            m_alertMqtt->publishAll();
    });
    // A value here is the problem text, so an empty result means success.
    if (const auto problem = m_alerts->start()) {
        *error = *problem;
        return false;
    }
    return true;
}

void ServeProgram::reload()
{
    // There is no follower until start() has made one; an earlier reload does nothing.
    if (m_follower)
        m_follower->reload();
}

void ServeProgram::finish()
{
    // A proper disconnect makes the broker discard the will, so "offline" has to be published
    // here, before the client stops.
    if (m_publisher && m_client && m_client->isConnected())
        m_publisher->publishOffline();
    if (m_client)
        m_client->stop();
    // Emitted even when no connection was ever made, so whoever waits for the end always gets it.
    emit finished(0);
}

} // namespace corvane
