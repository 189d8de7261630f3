#pragma once
// corvane-serve's command line:
//   corvane-serve [--data DIR] [--monitor ID] [--mqtt URL] [--mqtt-password-file FILE]
//                 [--mqtt-ca FILE] [--ha-prefix P] [--http ADDR:PORT]
//                 [--http-password-file FILE] [--alert-command CMD]
#include "core/ProgramCommandLine.h"
#include "mqtt/MqttUrl.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

struct ServeOptions {
    QString dataDir;          // absolute
    QString monitor;          // [a-zA-Z0-9_-]; made from the host and the folder unless given
    MqttUrl mqtt;             // mqtt://localhost:1883 unless given
    QString passwordFile;     // empty: no password
    QString caFile;           // empty: the system's certificate authorities
    QString haPrefix = QStringLiteral("homeassistant");
    QString http;             // ADDR:PORT for the web side; empty: none
    QString httpPasswordFile; // HTTP Basic password for the web side; empty: none
    QString alertCommand;     // run for every alert, without a shell; empty: none
};

struct ServeCommandLine {
    std::optional<ServeOptions> options; // nothing when the program is not to run
    ProgramExit exit;                    // then: the help, the version or the refusal
};

ServeCommandLine parseServeCommandLine(const QStringList& arguments, const QString& workingFolder);

// A monitor id that stays the same for one folder on one machine: the host name and a short
// digest of the folder's absolute path, in the letters an id may hold.
QString defaultMonitorId(const QString& hostName, const QString& folder);

} // namespace corvane
