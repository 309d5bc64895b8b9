/*
 * Checks that the in-memory key store trims what is written but not its initial key.
 */
#include "Credentials/InMemoryKeyStore.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(InMemoryKeyStore, KeepsTheInitialKeyAsGivenAndTrimsWrites) {
    InMemoryKeyStore store(" initial \n");
    EXPECT_EQ(store.readKey(), " initial \n");
    store.writeKey("\t key \u2028");
    EXPECT_EQ(store.readKey(), "key");
    // A blank write leaves an empty key, which is distinct from the absent key after a delete.
    store.writeKey("   ");
    EXPECT_EQ(store.readKey(), std::string());
    store.deleteKey();
    EXPECT_EQ(store.readKey(), std::nullopt);
    store.deleteKey();
    EXPECT_EQ(InMemoryKeyStore().readKey(), std::nullopt);
}

} // namespace
} // namespace tessary
