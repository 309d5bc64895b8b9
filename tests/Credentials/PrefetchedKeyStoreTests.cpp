/*
 * Checks a key store wrapper that starts reading its inner store on construction, so that the
 * first readKey can use an answer already under way. A counting store sits underneath; its counter
 * shows whether a call used the early answer or went to the store again. A write or delete through
 * the wrapper must make the early answer void.
 */
#include "Credentials/InMemoryKeyStore.hpp"
#include "Credentials/PrefetchedKeyStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tessary {
namespace {

// A store in memory that counts its reads.
class CountingStore final : public KeyStore {
public:
    explicit CountingStore(std::optional<std::string> key) : inner_(std::move(key)) {}
    [[nodiscard]] std::optional<std::string> readKey() const override {
        ++reads;
        return inner_.readKey();
    }
    void writeKey(const std::string& key) override { inner_.writeKey(key); }
    void deleteKey() override { inner_.deleteKey(); }

    // Atomic because the early read may run on another thread while the test polls the counter;
    // mutable because readKey is const.
    mutable std::atomic<int> reads{0};

private:
    InMemoryKeyStore inner_;
};

// Polls up to 500 times, 10 ms apart, so for about five seconds, then tries one last time.
bool eventually(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(PrefetchedKeyStore, TheFirstReadIsTheOneStartedAheadAndLaterCallsGoToTheStore) {
    const auto inner = std::make_shared<CountingStore>("early key");
    PrefetchedKeyStore store(inner);
    ASSERT_TRUE(eventually([&] { return inner->reads == 1; })); // read without being asked
    EXPECT_EQ(store.readKey(), "early key");
    EXPECT_EQ(inner->reads, 1);

    // Written straight to the inner store, past the wrapper; the new value still shows because the
    // early answer serves a single read.
    inner->writeKey("changed");
    EXPECT_EQ(store.readKey(), "changed");
    EXPECT_EQ(inner->reads, 2);
}

TEST(PrefetchedKeyStore, AChangeBeforeTheFirstReadIsNeverHiddenByTheEarlyAnswer) {
    const struct {
        const char* name;
        std::function<void(KeyStore&)> change;
        std::optional<std::string> expected;
    } cases[] = {
        {"write", [](KeyStore& store) { store.writeKey(" new key "); }, "new key"},
        {"delete", [](KeyStore& store) { store.deleteKey(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inner = std::make_shared<CountingStore>("old key");
        PrefetchedKeyStore store(inner);
        c.change(store);
        EXPECT_EQ(store.readKey(), c.expected);
        // One read is the early one, the other fetches the value after the change.
        EXPECT_EQ(inner->reads, 2);
    }
}

} // namespace
} // namespace tessary
