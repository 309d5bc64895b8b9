/*
 * Checks that a sleep returns true after lasting at least its delay, and false when its stop token
 * ends it, whether the stop came before the call or during it.
 */
#include "Platform/ContinuousClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace tessary {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousClock, ASleepLastsItsDelayAndAStopEndsItAtOnce) {
    const auto before = ContinuousClock::now();
    EXPECT_TRUE(ContinuousClock::sleep(30ms, {}));
    EXPECT_GE(ContinuousClock::now() - before, 30ms);
    EXPECT_TRUE(ContinuousClock::sleep(-1s, {}));

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(ContinuousClock::sleep(0ms, stopped.get_token()));

    // Declared before stopper, so it is destroyed after the jthread has joined and the lambda's
    // reference to it stays valid.
    std::stop_source stop;
    const auto started = std::chrono::steady_clock::now();
    std::jthread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_FALSE(ContinuousClock::sleep(10min, stop.get_token()));
    // Far below the sleep's ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

} // namespace
} // namespace tessary
