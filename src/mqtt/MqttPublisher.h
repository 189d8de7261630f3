#pragma once
// Publishes a followed folder (a FolderSource) through an MqttClient, in the topics of
// Topics.h, with Home Assistant's discovery. Everything runs on the main thread, from the
// source's and the client's signals.
//
// On every connection: "online" on the status topic; the line; then the circuits' own
// retained states are read back (subscribed, taken until the broker has answered a second
// subscription behind them or kReadBackMs has passed, unsubscribed) and handed to the
// source as energies it must not show less than (holdEnergyAtLeast). Only then are the
// discovery configs and the states published, so the energy a broker keeps never falls,
// even after a restart under a lower calibration. Discovery and states are published again
// when Home Assistant says "online" on <prefix>/status, when the circuits change and at a
// new day. Each new reading publishes its circuit's state.
#include "follow/FolderSource.h"
#include "mqtt/MqttClient.h"

#include <QSet>
#include <QTimer>

namespace corvane {

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBackMs = 3000;

    MqttPublisher(FolderSource& source, MqttClient& client, const QString& prefix, const QString& version,
                  const QString& brokerName, QObject* parent = nullptr);

    // Publishes "offline" (the clean end says it, as the will would not) before the client stops.
    void publishOffline();

signals:
    // One line worth telling on standard error (a broker that cannot be reached, and why; the
    // connection back), each reason once until the connection is made again.
    void said(const QString& text);

private:
    void connected();
    void connectionFailed(const QString& reason);
    void messageReceived(const QByteArray& topic, const QByteArray& payload, bool retained);
    void subscribed(int messageId);
    void endReadBack();
    void publishAll();
    void publishLine();
    void publishCircuit(int unit);
    bool live() const;

    FolderSource& m_source;
    MqttClient& m_client;
    const QString m_prefix;
    const QString m_version;
    const QString m_brokerName;
    bool m_readingBack = false;
    bool m_synced = false; // the read-back of this connection is done
    bool m_loaded = false; // the source has taken the folder's logs
    int m_fenceMessage = -1;
    QTimer m_readBackTimer;
    QSet<QString> m_said;
    bool m_failedSinceConnect = false;
};

} // namespace corvane
