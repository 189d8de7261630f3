#include "web/EventHub.h"

#include <microhttpd.h>

#include <algorithm>
#include <cstring>

namespace corvane {

EventListener::EventListener(MHD_Connection* connection, std::size_t mostBytes)
    : m_connection(connection), m_mostBytes(mostBytes)
{
    // The browser's wait before reconnecting, sent at once so the headers go out too.
    m_queue.push_back(QByteArrayLiteral("retry: 2000\n\n"));
    m_bytes = std::size_t(m_queue.back().size());
}

ssize_t EventListener::read(char* buf, std::size_t max)
{
    std::lock_guard lock(m_mutex);
    std::size_t copied = 0;
    while (copied < max && !m_queue.empty()) {
        const QByteArray& front = m_queue.front();
        const std::size_t n = std::min(max - copied, std::size_t(front.size()) - m_offset);
        std::memcpy(buf + copied, front.constData() + m_offset, n);
        copied += n;
        m_offset += n;
        if (m_offset == std::size_t(front.size())) {
            m_queue.pop_front();
            m_offset = 0;
        }
    }
    m_bytes -= copied;
    if (copied > 0)
        return ssize_t(copied);
    if (m_closed)
        return MHD_CONTENT_READER_END_OF_STREAM;
    m_suspended = true;
    MHD_suspend_connection(m_connection);
    return 0;
}

bool EventListener::push(const QByteArray& text)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    bool dropped = false;
    if (m_bytes + std::size_t(text.size()) > m_mostBytes) {
        // Fallen behind: what is queued goes, and the stream ends after the bytes in flight.
        m_closed = true;
        m_queue.clear();
        m_offset = 0;
        m_bytes = 0;
        dropped = true;
    } else {
        m_queue.push_back(text);
        m_bytes += std::size_t(text.size());
    }
    resumeIfSuspended();
    return dropped;
}

void EventListener::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    resumeIfSuspended();
}

void EventListener::resumeIfSuspended()
{
    if (m_suspended) {
        m_suspended = false;
        MHD_resume_connection(m_connection);
    }
}

EventHub::EventHub(std::size_t mostListeners, std::size_t mostQueuedBytes)
    : m_mostListeners(mostListeners), m_mostQueuedBytes(mostQueuedBytes)
{
}

std::shared_ptr<EventListener> EventHub::add(MHD_Connection* connection)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_listeners.size() >= m_mostListeners)
        return nullptr;
    m_listeners.push_back(std::make_shared<EventListener>(connection, m_mostQueuedBytes));
    return m_listeners.back();
}

void EventHub::remove(const EventListener* listener)
{
    std::lock_guard lock(m_mutex);
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [&](const auto& l) { return l.get() == listener; }),
                      m_listeners.end());
}

void EventHub::publish(const QByteArray& text)
{
    std::lock_guard lock(m_mutex);
    for (const auto& listener : m_listeners)
        if (listener->push(text))
            ++m_dropped;
}

void EventHub::closeAll()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto& listener : m_listeners)
        listener->close();
}

std::size_t EventHub::listenerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

std::size_t EventHub::droppedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

} // namespace corvane
