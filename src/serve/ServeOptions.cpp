/*
 * Turns the command line of corvane-serve into checked ServeOptions, or into the way the program
 * ends at once. parseServeCommandLine takes the options in an order that matters, since some rest
 * on earlier ones: the default monitor id on the data folder, the broker's password and CA files
 * on the parsed URL, the web password file on the web address. The first problem found ends the
 * parsing through refused. Files named by options become absolute paths here but are not opened.
 */
#include "serve/ServeOptions.h"

#include "mqtt/Topics.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace corvane {

namespace {

const QString kProgram = QStringLiteral("corvane-serve");

ServeCommandLine refused(const QString& why) { return endedBy<ServeCommandLine>(refusal(kProgram, why)); }

// Checks the form and the port range, not whether the address exists. An IPv6 address needs its
// brackets: "[::1]:8080" passes, "::1:8080" does not. At most five digits are taken, so the port
// always fits an int; 0 and 65536 fail the range.
bool isHttpAddress(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+):([0-9]{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const int port = match.captured(2).toInt();
    return port >= 1 && port <= 65535;
}

} // namespace

// Builds an id that stays the same from run to run for one host name and folder, and that differs
// between two folders followed on one host. Changing how it is made would change the default ids,
// and with them the topics of monitors started without --monitor.
QString defaultMonitorId(const QString& hostName, const QString& folder)
{
    QString host = hostName;
    // Characters are replaced, not dropped, so only an empty host name reaches the fallback:
    // "my.host" becomes "my_host". The cut at 40 leaves an id of at most 40 + 1 + 8 = 49
    // characters, within the 64 that --monitor allows.
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    host = host.left(40);
    if (host.isEmpty())
        host = QStringLiteral("corvane");
    // cleanPath makes "/srv/logs/" and "/srv/logs" give the same digest. A relative folder is not
    // made absolute here, so the caller has to pass an absolute one.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(folder)), QCryptographicHash::Sha256);
    return host + QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(8));
}

ServeCommandLine parseServeCommandLine(const QStringList& arguments, const QString& workingFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Follows a Corvane data folder read-only (the daily logs corvane or corvane-logger write there) "
        "and publishes every circuit's power, current and energy to an MQTT broker, with Home Assistant "
        "discovery. It never writes the folder and never opens the serial port. SIGTERM or SIGINT ends "
        "it; SIGHUP reads the settings, names, tariff and logs again."));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The data folder to follow (default: the working folder)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption monitor(QStringLiteral("monitor"),
                                     QStringLiteral("The monitor's id in topics and in Home Assistant, of letters, digits, _ and - "
                                                    "(default: from the host name and the folder)."),
                                     QStringLiteral("id"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"),
                                  QStringLiteral("The broker: mqtt://[user@]host[:port] or mqtts://[user@]host[:port] for TLS "
                                                 "(default: mqtt://localhost:1883)."),
                                  QStringLiteral("url"));
    const QCommandLineOption passwordFile(QStringLiteral("mqtt-password-file"),
                                          QStringLiteral("A file whose first line is the broker password; no other user may read it."),
                                          QStringLiteral("file"));
    const QCommandLineOption ca(QStringLiteral("mqtt-ca"),
                                QStringLiteral("The certificate authority a TLS broker's certificate must come from "
                                               "(default: the system's, /etc/ssl/certs)."),
                                QStringLiteral("file"));
    const QCommandLineOption prefix(QStringLiteral("ha-prefix"),
                                    QStringLiteral("Home Assistant's discovery prefix (default: homeassistant)."), QStringLiteral("prefix"));
    const QCommandLineOption http(QStringLiteral("http"),
                                  QStringLiteral("Serve the page, the JSON API, the event stream and the metrics at this "
                                                 "numeric address and port (127.0.0.1:8080 for this computer only; a LAN "
                                                 "address or 0.0.0.0 shows them to the network)."),
                                  QStringLiteral("addr:port"));
    const QCommandLineOption httpPasswordFile(
        QStringLiteral("http-password-file"),
        QStringLiteral("A file whose first line is the password the web side asks for (HTTP Basic, any user name); "
                       "no other user may read it. Without it the web side is for a trusted network."),
        QStringLiteral("file"));
    const QCommandLineOption alertCommand(
        QStringLiteral("alert-command"),
        QStringLiteral("A program to run for every alert of CorvaneAlerts.txt fired and cleared, with its arguments "
                       "(double quotes keep words together); run without a shell, the alert in its environment "
                       "(CORVANE_ALERT_NAME, _STATE, _CIRCUIT, _FIGURE, _UNIT, _TIME, _TEXT, ...), one at a time, "
                       "killed after 30 s."),
        QStringLiteral("cmd"));
    CommandLineForm form;
    form.optionsOnly = true;
    if (auto exit = readProgramCommandLine(parser, {data, monitor, mqtt, passwordFile, ca, prefix, http, httpPasswordFile, alertCommand},
                                           arguments, kProgram, form))
        return endedBy<ServeCommandLine>(*exit);

    ServeOptions options;
    // An option left out means the working folder, but one given empty is refused below, as an
    // unset variable in a script would otherwise quietly select that folder.
    const QString folder = parser.isSet(data) ? parser.value(data) : QStringLiteral(".");
    if (folder.isEmpty())
        return refused(QStringLiteral("--data needs a folder"));
    // Made absolute before it is used any further, because the default monitor id is a digest of
    // this path.
    options.dataDir = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(folder));
    if (!QFileInfo(options.dataDir).isDir())
        return refused(QStringLiteral("--data %1 is not a folder").arg(options.dataDir));
    if (parser.isSet(monitor)) {
        options.monitor = parser.value(monitor);
        if (!isMonitorId(options.monitor))
            return refused(QStringLiteral("--monitor takes 1 to 64 letters, digits, _ and -"));
    } else {
        // Not put through isMonitorId like a typed id: defaultMonitorId must itself keep to the
        // characters and the length allowed there.
        options.monitor = defaultMonitorId(QSysInfo::machineHostName(), options.dataDir);
    }
    QString error;
    // The default goes through the same parser as a typed URL. On failure the parser's own text
    // becomes the refusal.
    const auto url = parseMqttUrl(parser.isSet(mqtt) ? parser.value(mqtt) : QStringLiteral("mqtt://localhost"), &error);
    if (!url)
        return refused(error);
    options.mqtt = *url;
    if (parser.isSet(passwordFile)) {
        options.passwordFile = QDir(workingFolder).absoluteFilePath(parser.value(passwordFile));
        // A password without a user name is refused rather than ignored. This needs options.mqtt,
        // so the URL has to be parsed first.
        if (options.mqtt.username.isEmpty())
            return refused(QStringLiteral("--mqtt-password-file needs a user in --mqtt (mqtt://user@host)"));
    }
    if (parser.isSet(ca)) {
        options.caFile = QDir(workingFolder).absoluteFilePath(parser.value(ca));
        if (!options.mqtt.tls)
            return refused(QStringLiteral("--mqtt-ca is for a TLS broker (mqtts://)"));
    }
    if (parser.isSet(prefix)) {
        options.haPrefix = parser.value(prefix);
        if (!isDiscoveryPrefix(options.haPrefix))
            return refused(QStringLiteral("--ha-prefix takes letters, digits, _, - and /"));
    }
    if (parser.isSet(http)) {
        options.http = parser.value(http);
        if (!isHttpAddress(options.http))
            return refused(QStringLiteral("--http takes ADDR:PORT, e.g. 127.0.0.1:8080"));
    }
    if (parser.isSet(httpPasswordFile)) {
        options.httpPasswordFile = QDir(workingFolder).absoluteFilePath(parser.value(httpPasswordFile));
        // Empty when --http was not given, as an empty value for it is already refused above. The
        // web password file alone does not switch the web side on.
        if (options.http.isEmpty())
            return refused(QStringLiteral("--http-password-file is for the web side: --http ADDR:PORT"));
    }
    if (parser.isSet(alertCommand)) {
        // Kept as typed, not trimmed; a value of nothing but spaces is refused because it names no
        // program.
        options.alertCommand = parser.value(alertCommand);
        if (options.alertCommand.trimmed().isEmpty())
            return refused(QStringLiteral("--alert-command needs a program to run"));
    }
    return ServeCommandLine{options, ProgramExit{}};
}

} // namespace corvane
