#pragma once
// corvane-serve put together: the folder's follower and, from its state, the MQTT publisher.
// Everything runs on the main thread (the MQTT client's network thread and the follower's
// history reading hand their results to it).
//
// The web side (--http) attaches to the same follower, as any other publisher of a
// FolderSource does, in start(): the one place it plugs in.
#include "alerts/AlertMqtt.h"
#include "core/Clock.h"
#include "follow/FolderFollower.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPublisher.h"
#include "notify/AlertChannels.h"
#include "serve/ServeOptions.h"
#include "web/WebServer.h"

#include <functional>
#include <memory>

namespace corvane {

class ServeProgram : public QObject {
    Q_OBJECT
public:
    // say: one line for standard error; journal: one alert line, which carries its own time
    // (none: the alert's text is said).
    ServeProgram(ServeOptions options, const Clock& clock, std::function<void(const QString&)> say,
                 std::function<void(const QString&)> journal = {}, QObject* parent = nullptr);
    ~ServeProgram() override;

    // False with the reason when something the command line asks for cannot be had (a
    // password file others can read, an --http this build does not serve, a CorvaneAlerts.txt
    // that cannot be read: "CorvaneAlerts.txt:3: ...").
    bool start(QString* error);
    // SIGHUP: the settings, names, tariff and logs read again.
    void reload();
    // SIGTERM, SIGINT: "offline" published, the connection closed; then finished(0).
    void finish();

    // The alerts of CorvaneAlerts.txt judged on the follower (the active ones for the web side).
    AlertService* alerts() { return m_alerts ? &m_alerts->service() : nullptr; }

    FolderFollower& follower() { return *m_follower; }

signals:
    void finished(int status);

private:
    bool startAlerts(QString* error);

    ServeOptions m_options;
    const Clock& m_clock;
    std::function<void(const QString&)> m_say;
    std::function<void(const QString&)> m_journal;
    std::unique_ptr<FolderFollower> m_follower;
    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<MqttPublisher> m_publisher;
    std::unique_ptr<WebServer> m_web;
    std::unique_ptr<AlertChannels> m_alerts;
    std::unique_ptr<AlertMqtt> m_alertMqtt;
};

QString brokerNameOf(const MqttUrl& url);

} // namespace corvane
