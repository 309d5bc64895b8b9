#include "Platform/Cores.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace tessary {
namespace {

TEST(Cores, HelperThreadsLeaveACoreAndStartOneAtLeast) {
    struct Case {
        std::size_t wanted;
        std::size_t cores;
        std::size_t threads;
    };
    for (const Case& c : {Case{4, 8, 4}, Case{4, 5, 4}, Case{4, 4, 3}, Case{4, 2, 1}, Case{4, 1, 1}, Case{4, 0, 1},
                          Case{0, 8, 1}, Case{6, 3, 2}}) {
        EXPECT_EQ(Cores::helperThreads(c.wanted, c.cores), c.threads) << c.wanted << " wanted on " << c.cores;
    }
}

// A width handed in bounds what the operation would like; left to it, the cores do.
TEST(Cores, HelpersForTakeTheCallersWidth) {
    EXPECT_EQ(Cores::helpersFor(0, 4), 0U);
    EXPECT_EQ(Cores::helpersFor(2, 4), 2U);
    EXPECT_EQ(Cores::helpersFor(9, 4), 4U);
    EXPECT_EQ(Cores::helpersFor(Cores::ownChoice, 4), Cores::helperThreads(4, Cores::usable()));
}

// A thread held to one core counts that core alone, as a program started under
// taskset does, whatever the machine has.
TEST(Cores, UsableFollowsTheThreadsAffinity) {
    EXPECT_GE(Cores::usable(), 1U);
    std::size_t pinned = 0;
    std::thread([&pinned] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
        pinned = Cores::usable();
    }).join();
    EXPECT_EQ(pinned, 1U);
}

} // namespace
} // namespace tessary
