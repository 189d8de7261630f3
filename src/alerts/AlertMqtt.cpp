/*
 * Keeps a copy of the rules last announced and the ids of the alerts that are on, and turns
 * changes of either into calls of the injected publish function. rulesInForce() replaces both,
 * alert() keeps the ids current between those calls, and publishRule() reads them, so a full
 * resend carries the present state without asking the evaluator.
 */
#include "alerts/AlertMqtt.h"

#include "alerts/AlertMessages.h"

#include <algorithm>

namespace corvane {

AlertMqtt::AlertMqtt(QString monitor, QString haPrefix, QJsonObject device, Publish publish)
    : m_monitor(std::move(monitor)), m_haPrefix(std::move(haPrefix)), m_device(std::move(device)), m_publish(std::move(publish))
{
}

void AlertMqtt::publishRule(const AlertRule& rule)
{
    m_publish(alertDiscoveryTopic(m_haPrefix, m_monitor, rule.id), alertDiscoveryPayload(rule, m_monitor, m_device), true);
    m_publish(alertStateTopic(m_monitor, rule.id), alertStatePayload(m_on.contains(rule.id)), true);
}

void AlertMqtt::rulesInForce(const AlertRules& rules, const std::vector<ActiveAlert>& active)
{
    // Runs before m_rules is overwritten, since the ids to withdraw are known only from the
    // previous set.
    for (const AlertRule& old : m_rules) {
        const bool kept = std::any_of(rules.begin(), rules.end(), [&](const AlertRule& r) { return r.id == old.id; });
        if (!kept) {
            // An empty retained message removes the retained one; an empty config removes the entity.
            m_publish(alertDiscoveryTopic(m_haPrefix, m_monitor, old.id), QByteArray(), true);
            m_publish(alertStateTopic(m_monitor, old.id), QByteArray(), true);
        }
    }
    m_rules = rules;
    // Rebuilt before the loop below, because publishRule() takes ON or OFF from m_on.
    m_on.clear();
    for (const ActiveAlert& alert : active)
        m_on << alert.rule.id;
    for (const AlertRule& rule : m_rules)
        publishRule(rule);
}

void AlertMqtt::alert(const AlertEvent& event)
{
    const bool on = event.change == AlertChange::Fired;
    // Removing first keeps an id in the list at most once, even when it fires twice in a row.
    m_on.removeAll(event.rule.id);
    if (on)
        m_on << event.rule.id;
    m_publish(alertStateTopic(m_monitor, event.rule.id), alertStatePayload(on), true);
    m_publish(alertEventTopic(m_monitor), alertEventPayload(event), false);
}

void AlertMqtt::publishAll()
{
    for (const AlertRule& rule : m_rules)
        publishRule(rule);
}

} // namespace corvane
