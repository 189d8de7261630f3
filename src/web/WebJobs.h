#pragma once
// The few worker threads that answer the requests that read logs (a report, a day's
// series), so an HTTP thread never waits on a disk and the main thread never sees them.
// A job is pure work: it reads files and makes the answer's bytes, then hands them to its
// request (which resumes its connection). At most `threads` run and `mostWaiting` wait;
// a request beyond that is told to come back (503).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

class WebJobs {
public:
    WebJobs(int threads, int mostWaiting);
    // stop().
    ~WebJobs();
    WebJobs(const WebJobs&) = delete;
    WebJobs& operator=(const WebJobs&) = delete;

    // Any thread: false, and the job dropped, when as many wait as may or once stopping.
    bool submit(std::function<void()> job);
    // Runs what is still waiting, then joins the threads; later jobs are refused.
    void stop();

private:
    void work();

    const std::size_t m_mostWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_waiting;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace corvane
