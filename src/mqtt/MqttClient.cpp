#include "mqtt/MqttClient.h"

#include <QFile>
#include <QMetaObject>

#include <mosquitto.h>

#include <chrono>
#include <cstring>

namespace corvane {

namespace {

struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

void initLibrary() { static Library library; }

QString reasonOf(int rc)
{
    QString reason = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno)) : QString::fromUtf8(mosquitto_strerror(rc));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace

MqttClient::MqttClient(MqttConnection connection, QObject* parent) : QObject(parent), m_connection(std::move(connection)) {}

MqttClient::~MqttClient()
{
    stop();
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

bool MqttClient::start(QString* error)
{
    initLibrary();
    const QByteArray id = m_connection.clientId.toUtf8();
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_mosq) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessage);
    mosquitto_subscribe_callback_set(m_mosq, &MqttClient::onSubscribe);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    mosquitto_log_callback_set(m_mosq, &MqttClient::onLog);
    if (!m_connection.username.isEmpty()) {
        const QByteArray user = m_connection.username.toUtf8();
        const int rc = mosquitto_username_pw_set(m_mosq, user.constData(),
                                                 m_connection.password.isEmpty() ? nullptr : m_connection.password.constData());
        m_connection.password.fill('\0'); // libmosquitto keeps its own copy
        m_connection.password.clear();
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = reasonOf(rc);
            return false;
        }
    }
    if (!m_connection.willTopic.isEmpty()) {
        const int rc = mosquitto_will_set(m_mosq, m_connection.willTopic.constData(), int(m_connection.willPayload.size()),
                                          m_connection.willPayload.constData(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = reasonOf(rc);
            return false;
        }
    }
    if (m_connection.tls) {
        const QByteArray caFile = QFile::encodeName(m_connection.caFile);
        const int rc = mosquitto_tls_set(m_mosq, caFile.isEmpty() ? nullptr : caFile.constData(),
                                         caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("TLS: ") + reasonOf(rc);
            return false;
        }
    }
    m_network = std::thread([this] { run(); });
    return true;
}

void MqttClient::stop()
{
    if (!m_network.joinable())
        return;
    {
        // The broker's acknowledgement of what was published last (the offline status) is
        // awaited first: a broker that finds the connection closed when it acknowledges a
        // message drops the client as lost, before it reads the DISCONNECT behind it, and
        // publishes the last will. At most a second, and only while connected.
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_connected)
            m_wake.wait_for(hold, std::chrono::seconds(1), [this] { return m_unacknowledged.empty(); });
        m_stopping = true;
    }
    mosquitto_disconnect(m_mosq); // queued behind what was published, then the loop ends
    m_wake.notify_all();
    m_network.join();
    m_connected = false;
}

void MqttClient::run()
{
    const QByteArray host = m_connection.host.toUtf8();
    int delaySeconds = 1;
    bool first = true;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (m_stopping)
                return;
        }
        int rc = first ? mosquitto_connect_async(m_mosq, host.constData(), m_connection.port, m_connection.keepAliveSeconds)
                       : mosquitto_reconnect_async(m_mosq);
        first = false;
        int failure = rc;
        if (rc == MOSQ_ERR_SUCCESS) {
            const auto began = std::chrono::steady_clock::now();
            do {
                rc = mosquitto_loop(m_mosq, 1000, 1);
                const std::lock_guard<std::mutex> hold(m_lock);
                if (m_stopping) {
                    // Lets the clean disconnect (and what was queued before it) go out.
                    for (int i = 0; i < 20 && rc == MOSQ_ERR_SUCCESS; ++i)
                        rc = mosquitto_loop(m_mosq, 50, 1);
                    return;
                }
            } while (rc == MOSQ_ERR_SUCCESS);
            failure = rc;
            // A connection that held a while starts the delays again from the shortest.
            if (std::chrono::steady_clock::now() - began > std::chrono::seconds(2 * kLongestRetrySeconds))
                delaySeconds = 1;
        }
        QString reason = reasonOf(failure);
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (!m_refusal.isEmpty())
                reason = m_refusal;
            else if (!m_libraryError.isEmpty())
                reason += QStringLiteral(" (") + m_libraryError + QLatin1Char(')');
            m_refusal.clear();
            m_libraryError.clear();
        }
        post([this, reason] {
            const bool was = m_connected;
            m_connected = false;
            if (was)
                emit disconnected();
            emit connectionFailed(reason);
        });
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait_for(hold, std::chrono::seconds(delaySeconds), [this] { return m_stopping; });
        if (m_stopping)
            return;
        delaySeconds = std::min(delaySeconds * 2, kLongestRetrySeconds);
    }
}

void MqttClient::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void MqttClient::onConnect(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        // The loop ends with this connection; the reason goes with its failure.
        const std::lock_guard<std::mutex> hold(client->m_lock);
        client->m_refusal = QString::fromUtf8(mosquitto_connack_string(rc));
        return;
    }
    client->post([client] {
        client->m_connected = true;
        emit client->connected();
    });
}

void MqttClient::onDisconnect(mosquitto*, void* self, int)
{
    auto* client = static_cast<MqttClient*>(self);
    client->post([client] {
        if (!client->m_connected)
            return;
        client->m_connected = false;
        emit client->disconnected();
    });
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* client = static_cast<MqttClient*>(self);
    QByteArray topic(message->topic);
    QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    client->post([client, topic, payload, retained] { emit client->messageReceived(topic, payload, retained); });
}

void MqttClient::onLog(mosquitto*, void* self, int level, const char* text)
{
    // Only the library's own errors: they say what a TLS failure was (a certificate not
    // trusted, a name that does not match), which its error code does not.
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    auto* client = static_cast<MqttClient*>(self);
    const std::lock_guard<std::mutex> hold(client->m_lock);
    client->m_libraryError = QString::fromUtf8(text).left(300);
}

void MqttClient::onSubscribe(mosquitto*, void* self, int mid, int, const int*)
{
    auto* client = static_cast<MqttClient*>(self);
    client->post([client, mid] { emit client->subscribed(mid); });
}

void MqttClient::onPublish(mosquitto*, void* self, int mid)
{
    // Also called for a QoS 0 message once written: its id was never noted.
    auto* client = static_cast<MqttClient*>(self);
    {
        const std::lock_guard<std::mutex> hold(client->m_lock);
        client->m_unacknowledged.erase(mid);
    }
    client->m_wake.notify_all();
}

int MqttClient::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain)
{
    if (!m_mosq || !m_connected)
        return -1;
    int mid = -1;
    if (mosquitto_publish(m_mosq, &mid, topic.constData(), int(payload.size()), payload.constData(), qos, retain) != MOSQ_ERR_SUCCESS)
        return -1;
    if (qos > 0) {
        // An acknowledgement that came before this (the broker is never that quick in
        // practice) leaves the id here, and stop() waits its bounded time for it.
        const std::lock_guard<std::mutex> hold(m_lock);
        m_unacknowledged.insert(mid);
    }
    return mid;
}

int MqttClient::subscribe(const QByteArray& pattern, int qos)
{
    if (!m_mosq || !m_connected)
        return -1;
    int mid = -1;
    if (mosquitto_subscribe(m_mosq, &mid, pattern.constData(), qos) != MOSQ_ERR_SUCCESS)
        return -1;
    return mid;
}

void MqttClient::unsubscribe(const QByteArray& pattern)
{
    if (m_mosq && m_connected)
        mosquitto_unsubscribe(m_mosq, nullptr, pattern.constData());
}

} // namespace corvane
