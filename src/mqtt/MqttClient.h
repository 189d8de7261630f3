#pragma once
// An MQTT client over libmosquitto's C API.
//
// Threads: the network runs on a thread of the client's own, which calls mosquitto_loop and,
// whenever the connection fails or is refused, connects again after a delay that doubles from
// one second up to kLongestRetrySeconds (woken at once by stop()). libmosquitto's callbacks
// run on that thread; each is handed to the thread the client lives on (the program's main
// thread) as a queued call, and the signals below are sent there, in the order the network
// gave them. publish(), subscribe() and unsubscribe() are called on the main thread;
// libmosquitto queues them for the network thread (mosquitto_threaded_set).
//
// The last will is set before the first connection, so the broker publishes it whenever the
// connection ends without a clean stop (the program killed, the network gone).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace corvane {

struct MqttConnection {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile;     // TLS: the certificate authority to trust; empty for the system's (/etc/ssl/certs)
    QString username;   // empty: none
    QByteArray password;
    QString clientId;
    QByteArray willTopic; // empty: no last will
    QByteArray willPayload;
    int keepAliveSeconds = 30;
};

class MqttClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongestRetrySeconds = 4;

    explicit MqttClient(MqttConnection connection, QObject* parent = nullptr);
    ~MqttClient() override; // stops

    // Makes the client and starts its network thread; false with the reason when the
    // settings themselves are refused (no TLS support, a CA file that cannot be used).
    bool start(QString* error);
    // Waits (at most a second, while connected) for the broker to acknowledge the QoS 1 and
    // 2 messages sent, then disconnects cleanly (no last will) and ends the network thread.
    void stop();

    bool isConnected() const { return m_connected; }

    // Queued for the broker; nothing is sent while disconnected (the caller publishes its
    // state again on connected()). Returns the message id, or -1.
    int publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain);
    int subscribe(const QByteArray& pattern, int qos);
    void unsubscribe(const QByteArray& pattern);

signals:
    void connected();
    // A connection could not be made, was refused or ended: the reason in words. The client
    // tries again by itself.
    void connectionFailed(const QString& reason);
    void disconnected();
    void messageReceived(const QByteArray& topic, const QByteArray& payload, bool retained);
    void subscribed(int messageId);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    void run();
    void post(std::function<void()> call);

    MqttConnection m_connection;
    mosquitto* m_mosq = nullptr;
    std::thread m_network;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::set<int> m_unacknowledged; // the ids of QoS 1 and 2 messages not yet acknowledged, under m_lock
    QString m_refusal;      // why the broker refused the last connection (its CONNACK), under m_lock
    QString m_libraryError; // the library's last error line since the last failure, under m_lock
    bool m_connected = false; // on the main thread
};

} // namespace corvane
