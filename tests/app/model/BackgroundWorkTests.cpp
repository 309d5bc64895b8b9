#include "model/BackgroundWork.hpp"
#include "model/SharedMatroskaFile.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <semaphore>
#include <thread>

// Threads whose jobs are done are joined, and what workers made is freed, off
// the window's thread.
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

// What a worker made is freed on the release thread, not by the caller.
TEST(FreeOffMainThread, FreesOnAnotherThread) {
    struct Made {
        std::shared_ptr<std::promise<std::thread::id>> freedOn;
        Made(Made&&) noexcept = default;
        explicit Made(std::shared_ptr<std::promise<std::thread::id>> promise) : freedOn(std::move(promise)) {}
        ~Made() {
            if (freedOn) freedOn->set_value(std::this_thread::get_id());
        }
    };
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> freed = promise->get_future();
    freeOffMainThread(Made(std::move(promise)));
    ASSERT_EQ(freed.wait_for(30s), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

} // namespace
} // namespace tessary
