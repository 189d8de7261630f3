#pragma once
// The journal's alert lines: one line for each alert fired and each cleared, written by
// whatever the program gives (standard error for corvane-serve, which systemd keeps in the
// journal).
#include "alerts/AlertSink.h"

#include <functional>

namespace corvane {

class AlertJournal final : public AlertSink {
public:
    explicit AlertJournal(std::function<void(const QString& line)> write) : m_write(std::move(write)) {}
    void alert(const AlertEvent& event) override;

private:
    std::function<void(const QString&)> m_write;
};

} // namespace corvane
