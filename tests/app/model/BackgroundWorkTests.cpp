#include "model/BackgroundWork.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

// Threads whose jobs are done are joined off the window's thread.
namespace tessary {
namespace {

using namespace std::chrono_literals;

// Handing over a thread that still runs returns at once; the reaper's end waits
// for every thread handed to it.
TEST(ThreadReaper, JoinsOffTheCallerAndEveryThreadByItsEnd) {
    std::counting_semaphore<3> gate(0);
    std::atomic<int> ended{0};
    std::atomic<int> passed{0};
    {
        ThreadReaper reaper;
        for (int i = 0; i < 3; ++i) {
            reaper.take(std::jthread([&] {
                if (gate.try_acquire_for(30s)) ++passed;
                ++ended;
            }));
        }
        EXPECT_EQ(ended, 0) << "a handed thread was joined by the caller";
        gate.release(3);
    }
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(passed, 3);
}

} // namespace
} // namespace tessary
