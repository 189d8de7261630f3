#pragma once
// The event stream's listeners (/api/v1/events, Server-Sent Events), each one a suspended
// libmicrohttpd connection with a queue of its own.
//
// Threads: publish() and closeAll() run on the main thread; add() runs on the HTTP thread
// that took the request, and each listener's read() on the HTTP thread that serves its
// connection, whenever its socket can take more. A listener whose queue is empty suspends
// its connection; publish() appends to every queue and resumes the suspended ones, so an
// idle listener costs no thread and no wake-up. A queue is bounded: a listener that falls
// that far behind (a client that stopped reading) is closed, and its browser reconnects
// and reloads the live state. The number of listeners is bounded too.
#include <QByteArray>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

struct MHD_Connection;

namespace corvane {

class EventHub;

class EventListener {
public:
    EventListener(MHD_Connection* connection, std::size_t mostBytes);

    // HTTP thread: up to max bytes of what is queued into buf; 0 after suspending the
    // connection when nothing is; the end of the stream once closed.
    ssize_t read(char* buf, std::size_t max);

private:
    friend class EventHub;
    // Main thread, under the hub's lock.
    // True when the text found the listener fallen behind and closed it.
    bool push(const QByteArray& text);
    void close();
    void resumeIfSuspended();

    MHD_Connection* const m_connection;
    const std::size_t m_mostBytes;
    std::mutex m_mutex;
    std::deque<QByteArray> m_queue;
    std::size_t m_offset = 0; // into the queue's first text
    std::size_t m_bytes = 0;  // queued and not yet read
    bool m_suspended = false;
    bool m_closed = false;
};

class EventHub {
public:
    EventHub(std::size_t mostListeners, std::size_t mostQueuedBytes);

    // HTTP thread: a listener for the connection, or nothing when the hub is full or closed.
    std::shared_ptr<EventListener> add(MHD_Connection* connection);
    // HTTP thread, when the listener's connection has ended.
    void remove(const EventListener* listener);

    // Main thread: every listener gets the text (one or more whole events).
    void publish(const QByteArray& text);
    // Main thread, before the server stops: every stream ends and no new one starts.
    void closeAll();

    std::size_t listenerCount() const;
    // Listeners closed for falling behind, since the start.
    std::size_t droppedCount() const;

private:
    const std::size_t m_mostListeners;
    const std::size_t m_mostQueuedBytes;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<EventListener>> m_listeners;
    std::size_t m_dropped = 0;
    bool m_closed = false;
};

} // namespace corvane
