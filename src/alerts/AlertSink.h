#pragma once
// Where alerts go: the journal, a command, the desktop, the MQTT broker, the web page. The
// service calls every sink on the program's main thread.
#include "alerts/AlertEvent.h"
#include "alerts/AlertRules.h"

#include <vector>

namespace corvane {

class AlertSink {
public:
    virtual ~AlertSink() = default;

    // The rules in force, once at start and again after each change of the rules file, with
    // the alerts on at that moment. A publisher announces each rule here (an MQTT retained
    // state ON/OFF for every rule's id and its discovery) and withdraws the ids gone.
    virtual void rulesInForce(const AlertRules& rules, const std::vector<ActiveAlert>& active)
    {
        (void)rules;
        (void)active;
    }

    // An alert fired or cleared. Called once for each.
    virtual void alert(const AlertEvent& event) = 0;
};

} // namespace corvane
