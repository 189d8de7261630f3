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
// new day. A new reading publishes its circuit's state within kGatherMs: the readings
// taken meanwhile are gathered and each circuit that had one is published once, with its
// newest state (a fast line brings hundreds a second, and each message costs the broker, the
// network and this program alike). The energy a circuit publishes never falls, since its
// state's never does. A clean end publishes what is gathered before "offline".
#include "core/Timers.h"
#include "follow/FolderSource.h"
#include "mqtt/MqttClient.h"

#include <QSet>
#include <QTimer>

#include <bitset>
#include <memory>

namespace corvane {

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBackMs = 3000;
    static constexpr int kGatherMs = 40;

    MqttPublisher(FolderSource& source, MqttClient& client, const QString& prefix, const QString& version,
                  const QString& brokerName, TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);

    // Publishes what is gathered, then "offline" (the clean end says it, as the will would
    // not) before the client stops.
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
    void gather(int unit);
    void publishGathered();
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
    std::bitset<16> m_gathered; // circuits with a reading not yet published, by unit
    std::unique_ptr<Timer> m_gatherTimer;
};

} // namespace corvane
