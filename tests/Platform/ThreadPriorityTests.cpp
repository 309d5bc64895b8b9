/*
 * Checks that a thread can lower its own priority without affecting the thread that started it.
 * Every reading is taken inside the threads and compared after both joins, when nothing writes to
 * the variables any more.
 */
#include "Platform/ThreadPriority.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tessary {
namespace {

TEST(ThreadPriority, ABackgroundThreadYieldsOnceAndTheThreadsItStartsStayThere) {
    const int first = ThreadPriority::niceness();
    // 19 is the highest niceness Linux knows, so a test run that starts out nice may have less
    // room to go down.
    const int wanted = std::min(first + ThreadPriority::backgroundNiceness, 19);
    int lowered = 0, again = 0, inherited = 0, startedThenAsked = 0;
    std::thread([&] {
        ThreadPriority::becomeBackground();
        lowered = ThreadPriority::niceness();
        ThreadPriority::becomeBackground();
        again = ThreadPriority::niceness();
        std::thread([&] {
            inherited = ThreadPriority::niceness();
            // The inner thread starts with its creator's niceness, so asking again must not add
            // the step a second time.
            ThreadPriority::becomeBackground();
            startedThenAsked = ThreadPriority::niceness();
        }).join();
    }).join();
    EXPECT_EQ(lowered, wanted);
    EXPECT_EQ(again, wanted);
    EXPECT_EQ(inherited, wanted);
    EXPECT_EQ(startedThenAsked, wanted);
    // The calling thread, the window's in the program, keeps its own.
    EXPECT_EQ(ThreadPriority::niceness(), first);
}

} // namespace
} // namespace tessary
