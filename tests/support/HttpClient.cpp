/*
 * Opens loopback connections, sends hand-built request bytes and gathers the answer until it is
 * whole, closed or out of time. request builds the bytes for exchange, which parses all it has
 * received again after each read, so an answer may arrive split at any byte. An EventStream keeps
 * its connection open instead and piles up the raw bytes, headers included, for a test to search.
 * Both read through readMore, which waits in poll before it calls recv.
 */
#include "support/HttpClient.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL turns
        // a connection closed by the server into an error here; a SIGPIPE would end the whole test
        // program.
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

namespace {

// Reads what comes within the time left; false at the end of the stream or of the time.
bool readMore(int fd, QByteArray& into, int timeoutMs, bool* closed)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout or a poll error leaves closed untouched, so the caller can tell a quiet connection
    // from an ended one.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        *closed = true;
        return false;
    }
    into.append(buffer, n);
    return true;
}

// Joins the chunks that are complete so far; whole turns true only at the chunk of size 0, and
// until then the caller reads on and calls again with the longer body. In "3\r\nabc\r\n0\r\n" the
// first size line ends at 1, the data starts at 3, the next size line at 8, and the result is abc.
QByteArray dechunk(const QByteArray& body, bool* whole)
{
    QByteArray out;
    qsizetype at = 0;
    *whole = false;
    for (;;) {
        const qsizetype lineEnd = body.indexOf("\r\n", at);
        if (lineEnd < 0)
            return out;
        bool ok = false;
        // Sizes are hexadecimal and may carry an extension after a semicolon: "1A;x" means 26
        // bytes.
        const qsizetype size = body.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return out;
        if (size == 0) {
            *whole = true;
            return out;
        }
        if (body.size() < lineEnd + 2 + size + 2)
            return out;
        out += body.mid(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

} // namespace

HttpReply exchange(quint16 port, const QByteArray& requestBytes, int timeoutMs)
{
    HttpReply reply;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return reply;
    QElapsedTimer clock;
    clock.start();
    QByteArray raw;
    bool closed = false;
    if (sendAll(fd, requestBytes)) {
        for (;;) {
            const int left = timeoutMs - int(clock.elapsed());
            const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
                // The header block is parsed afresh on each round, so what an earlier round stored
                // is dropped first.
                reply.headers.clear();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const QByteArray body = raw.mid(headerEnd + 4);
                const bool head = requestBytes.startsWith("HEAD ");
                bool whole = false;
                // These replies end with their headers. A HEAD reply may still announce the length
                // a GET would have, and waiting for those bytes would use up the whole timeout.
                if (head || reply.headers.value("content-length") == "0" || lines[0].contains(" 304 ")) {
                    reply.body.clear();
                    whole = true;
                } else if (reply.headers.contains("content-length")) {
                    whole = body.size() >= reply.headers.value("content-length").toLongLong();
                    reply.body = body.left(reply.headers.value("content-length").toLongLong());
                } else if (reply.headers.value("transfer-encoding").contains("chunked")) {
                    reply.body = dechunk(body, &whole);
                } else {
                    reply.body = body;
                    // With neither a length nor chunks, only the end of the connection marks the
                    // end of the body.
                    whole = closed;
                }
                if (whole) {
                    // Set for a whole reply only, so a timeout leaves 0 even when headers and part
                    // of a body are already stored.
                    reply.status = lines[0].split(' ').value(1).toInt();
                    break;
                }
            }
            // Tested after the parsing, so the round that follows the close still looks at
            // everything received before giving up.
            if (closed || left <= 0)
                break;
            readMore(fd, raw, left, &closed);
        }
    }
    ::close(fd);
    return reply;
}

// Each line in extraHeaders must bring its own CRLF, as only the blank line that ends the headers
// is added after it.
HttpReply request(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& extraHeaders,
                  int timeoutMs)
{
    return exchange(port,
                    method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders
                        + "\r\n",
                    timeoutMs);
}

EventStream::EventStream(quint16 port, const QByteArray& extraHeaders) : m_fd(connectLoopback(port))
{
    if (m_fd >= 0)
        sendAll(m_fd, "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n" + extraHeaders
                          + "\r\n");
}

EventStream::~EventStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool EventStream::waitFor(const QByteArray& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Received bytes are kept, so text that came during an earlier wait succeeds at once, and
    // waiting twice for the same text does not wait for a second event.
    while (!m_received.contains(text)) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || m_closed || !readMore(m_fd, m_received, left, &m_closed))
            return m_received.contains(text);
    }
    return true;
}

void EventStream::readSome(int timeoutMs)
{
    if (!m_closed)
        readMore(m_fd, m_received, timeoutMs, &m_closed);
}

} // namespace corvane::test
