/*
 * Turns the source's and the client's signals into retained messages, with live() deciding when
 * circuit states may go out. A connection first reads back what the broker keeps; its end sets
 * m_synced, and whichever of that and the source's loading comes last triggers the first full
 * publish. After that, single readings collect in m_gathered until a timer sends them, while
 * larger changes publish everything at once. A lost connection clears m_synced, so the cycle
 * starts over with the next one.
 */
#include "mqtt/MqttPublisher.h"

#include "mqtt/Topics.h"

namespace corvane {

MqttPublisher::MqttPublisher(FolderSource& source, MqttClient& client, const QString& prefix, const QString& version,
                             const QString& brokerName, TimerSource& timers, QObject* parent)
    : QObject(parent), m_source(source), m_client(client), m_prefix(prefix), m_version(version), m_brokerName(brokerName),
      m_gatherTimer(timers.makeTimer(false, [this] { publishGathered(); }))
{
    m_readBackTimer.setSingleShot(true);
    m_readBackTimer.setInterval(kReadBackMs);
    connect(&m_readBackTimer, &QTimer::timeout, this, &MqttPublisher::endReadBack);
    connect(&client, &MqttClient::connected, this, &MqttPublisher::connected);
    connect(&client, &MqttClient::connectionFailed, this, &MqttPublisher::connectionFailed);
    connect(&client, &MqttClient::disconnected, this, [this] {
        m_synced = false;
        m_readingBack = false;
        m_readBackTimer.stop();
    });
    connect(&client, &MqttClient::messageReceived, this, &MqttPublisher::messageReceived);
    connect(&client, &MqttClient::subscribed, this, &MqttPublisher::subscribed);
    connect(&source, &FolderSource::loaded, this, [this] {
        m_loaded = true;
        if (live())
            publishAll();
    });
    connect(&source, &FolderSource::readingTaken, this, [this](int unit) {
        if (live())
            gather(unit);
    });
    // Not held back by live(): the line carries no energy the read-back could correct, and
    // publish() sends nothing while disconnected.
    connect(&source, &FolderSource::lineChanged, this, &MqttPublisher::publishLine);
    connect(&source, &FolderSource::circuitsChanged, this, [this] {
        if (live())
            publishAll();
    });
    connect(&source, &FolderSource::dayChanged, this, [this] {
        if (live())
            publishAll();
    });
}

bool MqttPublisher::live() const { return m_client.isConnected() && m_synced && m_loaded; }

void MqttPublisher::connected()
{
    if (m_failedSinceConnect)
        emit said(QStringLiteral("connected to %1").arg(m_brokerName));
    m_failedSinceConnect = false;
    m_said.clear(); // a failure after this one is said again
    const QString& monitor = m_source.state().monitor;
    m_client.publish(statusTopic(monitor), "online", 1, true);
    publishLine();
    m_synced = false;
    m_readingBack = true;
    m_client.subscribe(circuitStatePattern(monitor), 0);
    // Subscribed behind the states: its answer comes once the broker has sent them all.
    m_fenceMessage = m_client.subscribe(homeAssistantStatusTopic(m_prefix), 1);
    m_readBackTimer.start();
}

void MqttPublisher::connectionFailed(const QString& reason)
{
    m_failedSinceConnect = true;
    if (m_said.contains(reason))
        return;
    m_said.insert(reason);
    emit said(QStringLiteral("cannot publish to %1: %2; trying again").arg(m_brokerName, reason));
}

void MqttPublisher::subscribed(int messageId)
{
    if (m_readingBack && messageId == m_fenceMessage)
        endReadBack();
}

void MqttPublisher::messageReceived(const QByteArray& topic, const QByteArray& payload, bool retained)
{
    const QString& monitor = m_source.state().monitor;
    // A retained "online" from Home Assistant is swallowed here too; nothing is lost, since
    // everything is published after the read-back anyway.
    if (m_readingBack && retained) {
        if (const int unit = unitOfStateTopic(monitor, topic))
            if (const auto energy = energyOfStatePayload(payload))
                m_source.holdEnergyAtLeast(unit, *energy);
        return;
    }
    if (topic == homeAssistantStatusTopic(m_prefix) && payload == "online" && m_synced)
        publishAll(); // Home Assistant started again: it needs the configs and the states anew
}

void MqttPublisher::endReadBack()
{
    // The broker's answer and the timer can both lead here; whichever comes second finds the flag
    // cleared and does nothing.
    if (!m_readingBack)
        return;
    m_readingBack = false;
    m_readBackTimer.stop();
    // Dropped before publishing, or the broker would send this program's own states back to it.
    m_client.unsubscribe(circuitStatePattern(m_source.state().monitor));
    m_synced = true;
    if (live())
        publishAll();
}

void MqttPublisher::gather(int unit)
{
    if (unit < 1 || unit > 15)
        return;
    m_gathered.set(std::size_t(unit));
    // A running timer is left alone, so the wait counts from the first reading: with readings at
    // 0, 15 and 30 ms, all go out at about 40. Restarting it each time would let a fast line put
    // the publishing off without end.
    if (!m_gatherTimer->isActive())
        m_gatherTimer->start(kGatherMs);
}

void MqttPublisher::publishGathered()
{
    m_gatherTimer->stop();
    const std::bitset<16> units = m_gathered;
    m_gathered.reset();
    if (!live())
        return; // every state goes out again once the connection is back
    for (int unit = 1; unit <= 15; ++unit)
        if (units.test(std::size_t(unit)))
            publishCircuit(unit);
}

void MqttPublisher::publishAll()
{
    m_gathered.reset(); // every circuit goes out here
    m_gatherTimer->stop();
    for (const Retained& config : discoveryConfigs(m_source.state(), m_prefix, m_version))
        m_client.publish(config.topic, config.payload, 1, true);
    publishLine();
    for (const CircuitState& circuit : m_source.state().circuits)
        publishCircuit(circuit.unit);
}

void MqttPublisher::publishLine()
{
    m_client.publish(lineTopic(m_source.state().monitor), folderLineWord(m_source.state().line).toUtf8(), 1, true);
}

void MqttPublisher::publishCircuit(int unit)
{
    // A gathered unit that is no longer among the circuits matches nothing here and publishes
    // nothing.
    for (const CircuitState& circuit : m_source.state().circuits)
        if (circuit.unit == unit)
            m_client.publish(circuitStateTopic(m_source.state().monitor, unit), circuitStatePayload(circuit), 1, true);
}

void MqttPublisher::publishOffline()
{
    // The client must still be connected here, since both publishes are dropped otherwise.
    publishGathered();
    m_client.publish(statusTopic(m_source.state().monitor), "offline", 1, true);
}

} // namespace corvane
