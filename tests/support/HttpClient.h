#pragma once
// The tests' side of HTTP on loopback: raw requests over a socket, each bounded in time.
// Just enough to read a status, headers and a body (Content-Length, chunked or until close).
#include <QByteArray>
#include <QMap>

namespace corvane::test {

struct HttpReply {
    int status = 0; // 0: no answer in time
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A socket to 127.0.0.1:port, or -1.
int connectLoopback(quint16 port);
bool sendAll(int fd, const QByteArray& bytes);

// Sends the raw request on a new connection and reads the reply.
HttpReply exchange(quint16 port, const QByteArray& request, int timeoutMs = 5000);
// GET (or another method) of the target, with Connection: close.
HttpReply request(quint16 port, const QByteArray& method, const QByteArray& target,
                  const QByteArray& extraHeaders = QByteArray(), int timeoutMs = 5000);
inline HttpReply get(quint16 port, const QByteArray& target) { return request(port, "GET", target); }

// An open event stream: the bytes read so far, more as they come.
class EventStream {
public:
    EventStream(quint16 port, const QByteArray& extraHeaders = QByteArray());
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Reads until `text` is in what has come (true) or timeoutMs passes (false).
    bool waitFor(const QByteArray& text, int timeoutMs);
    // Reads what is there now, waiting at most timeoutMs for the first byte.
    void readSome(int timeoutMs);
    const QByteArray& received() const { return m_received; }
    // Whether the server has ended the stream.
    bool closed() const { return m_closed; }

private:
    int m_fd = -1;
    QByteArray m_received;
    bool m_closed = false;
};

} // namespace corvane::test
