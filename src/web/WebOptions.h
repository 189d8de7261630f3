#pragma once
// How the web side of corvane-serve listens and what it allows.
#include <QString>

#include <cstddef>
#include <optional>

namespace corvane {

struct HttpAddress {
    QString host = QStringLiteral("127.0.0.1"); // a numeric IPv4 or IPv6 address
    quint16 port = 8080;                         // 0: any free port
    bool ipv6 = false;
};

// "127.0.0.1:8080", "0.0.0.0:8080", "[::1]:8080", or ":8080" / "8080" for loopback. Only
// numeric addresses: no name is looked up. Nothing for anything else.
std::optional<HttpAddress> parseHttpAddress(const QString& text);

bool isLoopback(const HttpAddress& address);

struct WebOptions {
    HttpAddress address;
    QString passwordFile;          // HTTP Basic; empty: none
    QString version;               // for corvane_build_info
    unsigned mostConnections = 600;
    unsigned connectionTimeoutSeconds = 15; // a client silent that long is dropped
    std::size_t connectionMemory = 32 * 1024; // request line, headers and the send buffer
    unsigned httpThreads = 2;
    std::size_t mostListeners = 200;
    std::size_t listenerQueueBytes = 256 * 1024;
    int heartbeatMs = 10000;       // a comment on every stream, so dead clients are noticed
    int eventBatchMs = 50;         // the events of this long go out together, with one snapshot
    int jobThreads = 2;            // reports and day series at once
    int mostWaitingJobs = 8;
};

} // namespace corvane
