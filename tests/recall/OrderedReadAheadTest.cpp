#include "recall/OrderedReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

using namespace corvane;

namespace {

// Jobs finish in the order the test lets them: job `first` waits until every other job
// has handed its pieces over.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int handedOver = 0;
};

struct Job {
    int number = 0;
    int pieces = 1;
    Gate* gate = nullptr;
    bool waitsForTheOthers = false;
    std::promise<std::vector<bool>>* handOvers = nullptr; // what each handOver returned
};

struct Reader {
    template <class Feed>
    void read(Feed& feed)
    {
        const Job& job = feed.job();
        if (job.waitsForTheOthers) {
            std::unique_lock<std::mutex> hold(job.gate->lock);
            job.gate->changed.wait(hold, [&] { return job.gate->handedOver == 2; });
        }
        std::vector<bool> results;
        for (int k = 0; k < job.pieces; ++k)
            results.push_back(feed.handOver(job.number * 100 + k));
        if (job.handOvers)
            job.handOvers->set_value(results);
        if (job.gate) {
            std::lock_guard<std::mutex> hold(job.gate->lock);
            ++job.gate->handedOver;
            job.gate->changed.notify_all();
        }
    }
    void idle() {}
};

using Pool = OrderedReadAhead<Job, int, Reader>;

Pool::Pace everyWorker(int workers, std::size_t piecesPerJob) { return {workers, std::size_t(workers), piecesPerJob}; }

} // namespace

TEST(OrderedReadAhead, HandsOverInQueueOrderWhateverOrderTheJobsFinishIn)
{
    Gate gate;
    Pool pool([] { return std::make_unique<Reader>(); }, nullptr, 3, everyWorker(3, 4));
    pool.enqueue(Job{0, 2, &gate, true});
    pool.enqueue(Job{1, 2, &gate});
    pool.enqueue(Job{2, 1, &gate});

    std::vector<int> taken;
    for (int job = 0; job < 3; ++job) {
        const int pieces = job == 2 ? 1 : 2;
        for (int k = 0; k < pieces; ++k) {
            int piece = -1;
            ASSERT_TRUE(pool.waitPiece(piece));
            taken.push_back(piece);
        }
        pool.popHead();
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 100, 101, 200}));
    EXPECT_EQ(pool.queued(), 0u);
}

TEST(OrderedReadAhead, AFullJobWaitsForRoomAndGivesUpWhenCleared)
{
    std::promise<std::vector<bool>> handOvers;
    auto results = handOvers.get_future();
    Pool pool([] { return std::make_unique<Reader>(); }, nullptr, 1, everyWorker(1, 1));
    Job job{7, 3};
    job.handOvers = &handOvers;
    pool.enqueue(job);

    int piece = -1;
    ASSERT_TRUE(pool.waitPiece(piece));
    EXPECT_EQ(piece, 700);
    // The second piece at most fills the job's one place; the third can only wait for room,
    // until the clear lets its worker go.
    pool.clear();
    const std::vector<bool> handedOver = results.get();
    ASSERT_EQ(handedOver.size(), 3u);
    EXPECT_TRUE(handedOver[0]);
    EXPECT_FALSE(handedOver[2]);
}

TEST(OrderedReadAhead, WakesTheTakerOnceTheHeadHasWhatItFoundMissing)
{
    std::promise<void> woken;
    std::atomic<int> wakes{0};
    Gate gate;
    Pool* seen = nullptr;
    Pool pool([] { return std::make_unique<Reader>(); },
              [&] {
                  // Runs on the worker, outside the pool's lock: the pool may be asked at once.
                  if (wakes++ == 0) {
                      EXPECT_EQ(seen->queued(), 1u);
                      woken.set_value();
                  }
              },
              1, everyWorker(1, 1));
    seen = &pool;
    {
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.handedOver = 0;
    }
    Job job{3, 1, &gate, true}; // waits until the test lets it go
    pool.enqueue(job);
    int piece = -1;
    EXPECT_FALSE(pool.takePiece(piece)) << "nothing read yet";
    {
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.handedOver = 2;
        gate.changed.notify_all();
    }
    woken.get_future().wait();
    ASSERT_TRUE(pool.takePiece(piece));
    EXPECT_EQ(piece, 300);
}
