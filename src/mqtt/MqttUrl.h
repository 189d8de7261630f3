#pragma once
// The broker a --mqtt URL names: mqtt://[user@]host[:port] (1883 by default) or
// mqtts://[user@]host[:port] (TLS, 8883). A password is never part of the URL (it would show
// in `ps` and in the journal): it comes from a file of its own.
#include <QString>

#include <optional>

namespace corvane {

struct MqttUrl {
    QString host;
    int port = 1883;
    bool tls = false;
    QString username; // empty: none
};

// The URL, or nothing with `error` saying what is wrong with it.
std::optional<MqttUrl> parseMqttUrl(const QString& text, QString* error);

} // namespace corvane
