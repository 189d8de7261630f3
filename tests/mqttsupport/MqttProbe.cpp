/*
 * Collects MQTT messages on libmosquitto's network thread and lets the test thread query them or
 * wait for them. The constructor starts that thread; its callbacks subscribe once connected, count
 * the acknowledged subscriptions and append each message in order of arrival. Both threads use the
 * counter and the message list, so every access to them holds m_lock.
 */
#include "MqttProbe.h"

#include "support/WaitUntil.h"

#include <mosquitto.h>

#include <ctime>

namespace corvane::test {

MqttProbe::MqttProbe(int port, QStringList patterns) : m_patterns(std::move(patterns))
{
    mosquitto_lib_init();
    // With no client id and a clean session the library makes up an id and the broker keeps no
    // state for it. The last argument comes back to the callbacks as self.
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(m_mosq, &MqttProbe::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &MqttProbe::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &MqttProbe::onMessage);
    mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
    // Started last, so the callbacks are in place before the network thread can call them.
    mosquitto_loop_start(m_mosq);
}

// The order matters: once loop_stop() has returned, no callback can touch this object any more,
// and only then may the client be freed.
MqttProbe::~MqttProbe()
{
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

// Runs on each successful connect, a reconnect included, since a clean session loses its
// subscriptions. m_patterns is read without the lock because it does not change after
// construction.
void MqttProbe::onConnect(mosquitto* mosq, void* self, int rc)
{
    if (rc != 0)
        return;
    for (const QString& pattern : static_cast<MqttProbe*>(self)->m_patterns)
        mosquitto_subscribe(mosq, nullptr, pattern.toUtf8().constData(), 1);
}

void MqttProbe::onSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* probe = static_cast<MqttProbe*>(self);
    const std::lock_guard<std::mutex> hold(probe->m_lock);
    ++probe->m_subscribed;
}

void MqttProbe::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* probe = static_cast<MqttProbe*>(self);
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // The message belongs to the library and is gone after the callback, so topic and payload are
    // copied. The explicit length keeps zero bytes in the payload. The time is in nanoseconds: 2 s
    // and 5 ns give 2000000005.
    Message kept{QByteArray(message->topic), QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                 message->retain, qint64(now.tv_sec) * 1000000000 + now.tv_nsec};
    const std::lock_guard<std::mutex> hold(probe->m_lock);
    probe->m_messages.push_back(std::move(kept));
}

bool MqttProbe::waitConnected(int timeoutMs)
{
    return waitUntil(
        [this] {
            const std::lock_guard<std::mutex> hold(m_lock);
            // Two patterns need two acknowledgements; with no patterns this holds at once,
            // connected or not.
            return m_subscribed >= m_patterns.size();
        },
        timeoutMs);
}

std::vector<MqttProbe::Message> MqttProbe::messages() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
}

// Searches from the newest message back. nullopt means the topic was not seen, which differs from
// an empty payload.
std::optional<QByteArray> MqttProbe::last(const QByteArray& topic) const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
        if (it->topic == topic)
            return it->payload;
    return std::nullopt;
}

std::map<QByteArray, QByteArray> MqttProbe::lastByTopic() const
{
    std::map<QByteArray, QByteArray> topics;
    const std::lock_guard<std::mutex> hold(m_lock);
    for (const Message& message : m_messages)
        topics[message.topic] = message.payload;
    return topics;
}

// check runs without m_lock held, so it can call the locking methods above; the mutex is not
// recursive.
bool MqttProbe::waitFor(const std::function<bool(const MqttProbe&)>& check, int timeoutMs)
{
    return waitUntil([&] { return check(*this); }, timeoutMs);
}

bool MqttProbe::waitForPayload(const QByteArray& topic, const QByteArray& payload, int timeoutMs)
{
    return waitFor([&](const MqttProbe& probe) { return probe.last(topic) == payload; }, timeoutMs);
}

void MqttProbe::clear()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_messages.clear();
}

// Sent with QoS 1. In MQTT an empty payload with retain set removes the topic's retained message.
void MqttProbe::publish(const QByteArray& topic, const QByteArray& payload, bool retain)
{
    mosquitto_publish(m_mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), 1, retain);
}

} // namespace corvane::test
