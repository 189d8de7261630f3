/*
 * Turns the listen option's text into a checked numeric address and port, and tells whether such
 * an address is reachable from this machine only.
 */
#include "web/WebOptions.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace corvane {

std::optional<HttpAddress> parseHttpAddress(const QString& text)
{
    HttpAddress address;
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1String("]:"));
        if (close < 0)
            return std::nullopt;
        // For "[::1]:8080" close is 4, so the host is the three characters "::1" and the port
        // starts at 6.
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
        address.ipv6 = true;
    } else {
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        host = colon < 0 ? QString() : text.left(colon);
        port = colon < 0 ? text : text.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return std::nullopt; // an IPv6 address goes in brackets
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // The range check comes before the cast below, which would turn 70000 into 4464.
    if (!ok || number > 65535 || port.isEmpty() || port.size() > 5)
        return std::nullopt;
    address.port = quint16(number);
    if (!host.isEmpty()) {
        unsigned char buffer[sizeof(in6_addr)];
        const QByteArray bytes = host.toLatin1();
        // inet_pton takes numeric addresses only, so a host name fails here without a lookup.
        if (::inet_pton(address.ipv6 ? AF_INET6 : AF_INET, bytes.constData(), buffer) != 1)
            return std::nullopt;
        address.host = host;
    }
    return address;
}

bool isLoopback(const HttpAddress& address)
{
    if (address.ipv6)
        return address.host == QLatin1String("::1");
    return address.host.startsWith(QLatin1String("127."));
}

} // namespace corvane
