// The job threads: as many run as there are threads, as many wait as allowed, the rest are
// refused at once; stopping runs what waits.
#include "web/WebJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace corvane;

TEST(WebJobs, RefusesBeyondTheThreadsAndTheWaitingRoom)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int running = 0;
    std::atomic<int> done{0};
    auto blocking = [&] {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ++done;
    };
    WebJobs jobs(1, 2);
    ASSERT_TRUE(jobs.submit(blocking));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return running == 1; }));
    }
    EXPECT_TRUE(jobs.submit(blocking)); // waits
    EXPECT_TRUE(jobs.submit(blocking)); // waits
    EXPECT_FALSE(jobs.submit(blocking)); // the waiting room is full
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    jobs.stop();
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(jobs.submit([] {})); // stopped
}
