/*
 * A fixed pool of threads takes jobs from one bounded queue in the order they were submitted. The
 * mutex guards the queue and the stopping flag, and the condition variable wakes a worker for a
 * new job or for the stop.
 */
#include "web/WebJobs.h"

namespace corvane {

WebJobs::WebJobs(int threads, int mostWaiting) : m_mostWaiting(std::size_t(mostWaiting))
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

WebJobs::~WebJobs() { stop(); }

void WebJobs::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    // Makes a second stop() harmless, as when the destructor follows an explicit call.
    m_threads.clear();
}

bool WebJobs::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_waiting.size() >= m_mostWaiting)
            return false;
        m_waiting.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WebJobs::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // An empty queue here means stopping, so jobs already accepted are run before a worker
            // leaves.
            if (m_waiting.empty())
                return;
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // Runs without the lock, so other workers and submit() are not held up.
        job();
    }
}

} // namespace corvane
