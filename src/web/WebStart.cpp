/*
 * Turns the command line's words into a listening WebServer, or into a sentence saying what was
 * wrong. It parses the address, fills the options, starts the server and words the line to print.
 * Each failure returns early with the server still null; only a started server is moved into the
 * result.
 */
#include "web/WebStart.h"

namespace corvane {

WebStart startWebServer(const QString& folder, FolderSource& source, const QString& httpAddress,
                        const QString& passwordFile, const QString& version)
{
    WebStart start;
    const auto address = parseHttpAddress(httpAddress);
    if (!address) {
        start.problem = QStringLiteral("--http takes ADDR:PORT with a numeric address (127.0.0.1:8080, 0.0.0.0:8080, "
                                       "[::1]:8080), not \"%1\"")
                            .arg(httpAddress);
        return start;
    }
    WebOptions options;
    options.address = *address;
    options.passwordFile = passwordFile;
    options.version = version;
    auto server = std::make_unique<WebServer>(folder, source, options);
    QString problem;
    if (!server->start(&problem)) {
        // The option's name goes in front only when the message quotes the password file, so a
        // port that cannot be opened is not blamed on it.
        start.problem = passwordFile.isEmpty() || !problem.contains(passwordFile)
            ? problem
            : QStringLiteral("--http-password-file ") + problem;
        return start;
    }
    // Brackets keep an IPv6 host's colons apart from the port's: ::1 with 8080 becomes [::1]:8080.
    const QString host = address->ipv6 ? QLatin1Char('[') + address->host + QLatin1Char(']') : address->host;
    start.note = QStringLiteral("Serving the page, the API and the metrics on http://%1:%2/").arg(host).arg(server->port());
    if (!isLoopback(*address))
        start.note += passwordFile.isEmpty() ? QStringLiteral(" to the network, without a password: for a trusted network only")
                                             : QStringLiteral(" to the network, with a password");
    start.server = std::move(server);
    return start;
}

} // namespace corvane
