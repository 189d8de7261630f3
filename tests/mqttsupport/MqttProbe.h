#pragma once
// A subscriber for tests: a libmosquitto client of its own (with libmosquitto's own network
// thread) that keeps every message of the patterns it was given, so a test can wait for a
// topic while the program under test runs (in this process's event loop or as a process).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace corvane::test {

class MqttProbe {
public:
    struct Message {
        QByteArray topic;
        QByteArray payload;
        bool retained = false;
        qint64 receivedNs = 0; // CLOCK_REALTIME, for latency figures
    };

    MqttProbe(int port, QStringList patterns);
    ~MqttProbe();

    // Connected and subscribed (retained messages then arrive at once).
    bool waitConnected(int timeoutMs = 5000);

    std::vector<Message> messages() const;
    std::optional<QByteArray> last(const QByteArray& topic) const;
    // The topics seen, with their last payloads.
    std::map<QByteArray, QByteArray> lastByTopic() const;
    // Runs the event loop until check() holds; false after timeoutMs.
    bool waitFor(const std::function<bool(const MqttProbe&)>& check, int timeoutMs = 5000);
    bool waitForPayload(const QByteArray& topic, const QByteArray& payload, int timeoutMs = 5000);
    void clear();
    void publish(const QByteArray& topic, const QByteArray& payload, bool retain);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int, int, const int*);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    QStringList m_patterns;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
    int m_subscribed = 0;
};

} // namespace corvane::test
