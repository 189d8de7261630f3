/*
 * Splits a broker URL into TLS flag, user name, host and port with one pattern, then refuses what
 * the pattern lets through: a password or a port out of range. Each refusal fills *error and
 * returns nothing, so error must point to a string.
 */
#include "mqtt/MqttUrl.h"

#include <QRegularExpression>

namespace corvane {

std::optional<MqttUrl> parseMqttUrl(const QString& text, QString* error)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(mqtts?)://(?:([^@/:\s]+)(:[^@/]*)?@)?(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+)(?::([0-9]{1,5}))?/?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *error = QStringLiteral("--mqtt \"%1\" is not mqtt://[user@]host[:port] or mqtts://[user@]host[:port]").arg(text);
        return std::nullopt;
    }
    // The group includes the colon, so even the empty password of user:@host is refused.
    if (match.capturedLength(3) > 0) {
        *error = QStringLiteral("--mqtt holds a password: give it in --mqtt-password-file instead, which no other user can read");
        return std::nullopt;
    }
    MqttUrl url;
    url.tls = match.captured(1) == QLatin1String("mqtts");
    url.port = url.tls ? 8883 : 1883;
    url.username = match.captured(2);
    url.host = match.captured(4);
    // An IPv6 host loses its brackets: "[::1]" becomes "::1".
    if (url.host.startsWith(QLatin1Char('[')))
        url.host = url.host.mid(1, url.host.size() - 2);
    if (match.capturedLength(5) > 0) {
        const int port = match.captured(5).toInt();
        if (port < 1 || port > 65535) {
            *error = QStringLiteral("--mqtt port %1 is not 1 to 65535").arg(match.captured(5));
            return std::nullopt;
        }
        url.port = port;
    }
    return url;
}

} // namespace corvane
