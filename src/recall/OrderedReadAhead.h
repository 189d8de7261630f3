#pragma once
// An ordered read-ahead pool: jobs queued in order are taken up by worker threads a few
// ahead of the one thread that takes their results, which it gets job after job in queue
// order and, within a job, piece after piece. The recall pass reads its logs through it
// (LogReadAhead), and the energy reports their days (DaysInOrder).
//
// Threads (src/recall/THREADS.md has the whole picture): the taker is the thread that made
// the pool; it alone calls the public methods. Each worker runs its own Worker, made on its
// thread by the factory: read(feed) for every job it takes up, idle() when no job is left to
// take up. `wake` is called on a worker thread, never under the pool's lock, when the head
// job has something new after the taker found nothing there.
//
// Memory is bounded: workers take up only the first jobsAhead jobs of the queue (the head
// included), at most jobsAtOnce of them at a time, and a job holds at most piecesPerJob
// pieces for the taker; a worker with a full job waits for room.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

template <class Job, class Piece, class Worker>
class OrderedReadAhead {
    struct Entry;

public:
    // How hard the pool works: how many jobs are read at once, how many past the head may
    // be in hand (the head included), and how many pieces a job may hold for the taker.
    struct Pace {
        int jobsAtOnce;
        std::size_t jobsAhead;
        std::size_t piecesPerJob;
    };

    // What a worker reads one job through. Fields of the job set at enqueue() may be read
    // at any time; those the taker reads while the job runs are changed through tell().
    class Feed {
    public:
        const Job& job() const { return m_entry.job; }
        bool cancelled() const { return m_entry.cancelled; }
        // Hands a piece over, waiting while the job already holds piecesPerJob of them.
        // False when the job is no longer wanted.
        bool handOver(Piece&& piece) { return m_pool.handOver(m_entry, std::move(piece)); }
        // Runs change(job) under the lock, for what the taker reads through atHead().
        // False when the job is no longer wanted (change is then not run).
        template <class Change>
        bool tell(Change&& change) { return m_pool.tell(m_entry, change); }
        // A piece handed back by the taker, its buffers kept, or a new one.
        Piece sparePiece() { return m_pool.sparePiece(); }

    private:
        friend class OrderedReadAhead;
        Feed(OrderedReadAhead& pool, Entry& entry) : m_pool(pool), m_entry(entry) {}
        OrderedReadAhead& m_pool;
        Entry& m_entry;
    };

    OrderedReadAhead(std::function<std::unique_ptr<Worker>()> makeWorker, std::function<void()> wake, int workers,
                     const Pace& pace)
        : m_makeWorker(std::move(makeWorker)), m_wake(std::move(wake))
    {
        const int count = std::max(1, workers);
        m_workerCount = count;
        applyPace(pace);
        for (int i = 0; i < count; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~OrderedReadAhead()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
            for (const auto& entry : m_entries)
                cancel(*entry);
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }
    OrderedReadAhead(const OrderedReadAhead&) = delete;
    OrderedReadAhead& operator=(const OrderedReadAhead&) = delete;

    int workers() const { return m_workerCount; }

    // From now on, at this pace (at most one job a worker at once).
    void setPace(const Pace& pace)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!applyPace(pace))
                return; // set again unchanged: nobody needs waking
            for (const auto& entry : m_entries)
                entry->room.notify_all(); // there may be room for more pieces now
        }
        m_changed.notify_all();
    }

    void enqueue(Job job)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            auto entry = std::make_shared<Entry>();
            entry->job = std::move(job);
            m_entries.push_back(std::move(entry));
        }
        m_changed.notify_one(); // a job to read, for one worker
    }
    // Drops every job queued or being read.
    void clear()
    {
        std::vector<Piece> spare;
        std::deque<std::shared_ptr<Entry>> dropped;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            for (const auto& entry : m_entries)
                cancel(*entry);
            dropped.swap(m_entries);
            spare.swap(m_spare);
        } // what they held is freed outside the lock
    }
    std::size_t queued() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_entries.size();
    }
    bool hasRoom() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_entries.size() < m_pace.jobsAhead;
    }

    // look(job) of the head job, or of the last job queued, under the lock; nothing when
    // no job is queued.
    template <class Look>
    auto atHead(Look&& look) const { return lookAt(true, look); }
    template <class Look>
    auto atLast(Look&& look) const { return lookAt(false, look); }
    // look(job) of the head job, which returns an optional: when it is empty, `wake` comes
    // once a worker has told the head job something new.
    template <class Look>
    auto awaitAtHead(Look&& look) -> std::invoke_result_t<Look, const Job&>
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_entries.empty())
            return {};
        Entry& head = *m_entries.front();
        auto seen = look(std::as_const(head.job));
        head.headWaiting = !seen;
        return seen;
    }

    // The head job's next piece, moved into `piece` (whose old buffers go back to the
    // workers to fill again). False when none is ready yet: `wake` comes when one is.
    bool takePiece(Piece& piece)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return takeHeadPiece(piece);
    }
    // The same, waiting for the piece; false when no job is queued.
    bool waitPiece(Piece& piece)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_headChanged.wait(hold, [&] { return m_entries.empty() || !m_entries.front()->pieces.empty(); });
        return takeHeadPiece(piece);
    }
    // The head job is done with (read to its end, or given up).
    void popHead()
    {
        std::shared_ptr<Entry> done;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_entries.empty())
                return;
            done = std::move(m_entries.front());
            m_entries.pop_front();
            cancel(*done);
        }
        m_changed.notify_one(); // a job further ahead may now be read
    }

private:
    struct Entry {
        Job job;
        bool claimed = false;
        std::atomic<bool> cancelled{false};
        std::deque<Piece> pieces;
        bool headWaiting = false;     // the taker found nothing at the head and waits for `wake`
        std::condition_variable room; // a piece was taken, or the job was given up
    };

    template <class Look>
    auto lookAt(bool head, Look& look) const -> std::optional<std::invoke_result_t<Look, const Job&>>
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_entries.empty())
            return std::nullopt;
        return look(std::as_const((head ? m_entries.front() : m_entries.back())->job));
    }
    // Under the lock. Whether anything changed.
    bool applyPace(const Pace& pace)
    {
        const Pace next{std::clamp(pace.jobsAtOnce, 1, m_workerCount), std::max<std::size_t>(1, pace.jobsAhead),
                        std::max<std::size_t>(1, pace.piecesPerJob)};
        if (m_paced && next.jobsAtOnce == m_pace.jobsAtOnce && next.jobsAhead == m_pace.jobsAhead
            && next.piecesPerJob == m_pace.piecesPerJob)
            return false;
        m_pace = next;
        m_paced = true;
        return true;
    }
    // Under the lock: the job is no longer wanted.
    static void cancel(Entry& entry)
    {
        entry.cancelled = true;
        entry.room.notify_all(); // its worker, waiting to hand a piece over, gives up
    }
    // Under the lock: whether the taker waits for news of this job (and is now to be woken).
    bool takeWaiting(Entry& entry)
    {
        if (!entry.headWaiting || m_entries.empty() || m_entries.front().get() != &entry)
            return false;
        entry.headWaiting = false;
        return true;
    }
    // Under the lock.
    bool takeHeadPiece(Piece& taken)
    {
        if (m_entries.empty())
            return false;
        Entry& head = *m_entries.front();
        head.headWaiting = head.pieces.empty();
        if (head.pieces.empty())
            return false;
        Piece held = std::move(taken);
        taken = std::move(head.pieces.front());
        head.pieces.pop_front();
        // What the taker held goes back to the workers, as many as can be in circulation.
        if (m_spare.size() < m_pace.jobsAhead * m_pace.piecesPerJob + std::size_t(m_workerCount) + 1)
            m_spare.push_back(std::move(held));
        // Only the job's own worker waits for its room: waking every worker at every piece
        // would cost the taker more than its records.
        head.room.notify_one();
        return true;
    }

    bool handOver(Entry& entry, Piece&& piece)
    {
        bool wake = false;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            entry.room.wait(hold, [&] { return entry.cancelled || m_stopping || entry.pieces.size() < m_pace.piecesPerJob; });
            if (entry.cancelled || m_stopping)
                return false;
            entry.pieces.push_back(std::move(piece));
            wake = takeWaiting(entry);
        }
        m_headChanged.notify_all();
        if (wake && m_wake)
            m_wake();
        return true;
    }
    template <class Change>
    bool tell(Entry& entry, Change& change)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (entry.cancelled)
                return false;
            change(entry.job);
            wake = takeWaiting(entry);
        }
        if (wake && m_wake)
            m_wake();
        return true;
    }
    Piece sparePiece()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_spare.empty())
            return Piece{};
        Piece piece = std::move(m_spare.back());
        m_spare.pop_back();
        return piece;
    }

    // Under the lock: the first job within reach that no worker has taken up.
    std::shared_ptr<Entry> unclaimed() const
    {
        const std::size_t ahead = std::min(m_entries.size(), m_pace.jobsAhead);
        for (std::size_t i = 0; i < ahead; ++i)
            if (!m_entries[i]->claimed)
                return m_entries[i];
        return nullptr;
    }

    void work()
    {
        const std::unique_ptr<Worker> worker = m_makeWorker();
        for (;;) {
            std::shared_ptr<Entry> entry;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_changed.wait(hold, [&] {
                    if (m_stopping)
                        return true;
                    if (m_reading >= m_pace.jobsAtOnce)
                        return false;
                    entry = unclaimed();
                    return entry != nullptr;
                });
                if (m_stopping)
                    return;
                entry->claimed = true;
                ++m_reading;
            }
            Feed feed(*this, *entry);
            worker->read(feed);
            bool more = false;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                --m_reading;
                more = unclaimed() != nullptr;
            }
            m_changed.notify_one(); // another worker may read now
            if (!more)
                worker->idle();
        }
    }

    const std::function<std::unique_ptr<Worker>()> m_makeWorker;
    const std::function<void()> m_wake;
    int m_workerCount = 1;
    Pace m_pace{1, 1, 1};
    bool m_paced = false;
    int m_reading = 0; // jobs being read by a worker
    mutable std::mutex m_lock;
    std::condition_variable m_changed;     // for the workers: a job to take up, or the end
    std::condition_variable m_headChanged; // for waitPiece: a piece was handed over
    std::deque<std::shared_ptr<Entry>> m_entries;
    std::vector<Piece> m_spare;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace corvane
