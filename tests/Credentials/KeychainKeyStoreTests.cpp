#include "Credentials/KeyStoreError.hpp"
#include "Credentials/KeychainKeyStore.hpp"
#include "Platform/SecretService.hpp"
#include "support/ExternalTool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace tessary {
namespace {

constexpr const char* testService = "org.tessary.Tessary.Tests";

// Set once a test here has talked to the keyring: the session bus connection is
// kept for the life of the process, so a test without a bus has to come first.
bool keyringReached = false;

// What the independent client finds under the item's attributes.
std::optional<std::string> lookedUpBySecretTool(const std::string& account) {
    const auto result = ExternalTool::run("secret-tool", {"lookup", "service", testService, "account", account});
    if (result.exitStatus != 0) return std::nullopt;
    return result.output;
}

// Comes first in this file (see keyringReached).
TEST(KeychainKeyStoreWithoutSessionBus, ReadsGiveAbsentAndWritesFailWithTheSentence) {
    if (keyringReached) GTEST_SKIP() << "run alone (as CTest does): this process is already connected to a bus";
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessary-no-bus", 1);

    KeychainKeyStore store(testService, "no bus");
    EXPECT_EQ(store.readKey(), std::nullopt);
    for (const auto& [name, action] : {std::pair<const char*, void (*)(KeychainKeyStore&)>{
                                           "write", [](KeychainKeyStore& s) { s.writeKey("0123"); }},
                                       {"delete", [](KeychainKeyStore& s) { s.deleteKey(); }}}) {
        try {
            action(store);
            ADD_FAILURE() << name << " succeeded without a keyring";
        } catch (const KeyStoreError& error) {
            EXPECT_EQ(error.errorDescription(), "Tessary couldn't save the key to the keyring.") << name;
            // The failing call's own code is carried out, for a report.
            EXPECT_NE(error.code(), 0) << name;
            EXPECT_NE(error.technicalDetails().find("Keyring error " + std::to_string(error.code())),
                      std::string::npos)
                << name;
        }
    }

    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The tests below talk to the keyring daemon that tests/support/with-test-keyring
// starts for them; they refuse to run anywhere else, so that the user's own
// keyring is never touched.
class KeychainKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TESSARY_TEST_KEYRING")) {
            GTEST_FAIL() << "keyring tests run only inside tests/support/with-test-keyring (CTest starts them so)";
        }
        keyringReached = true;
    }
};

TEST_F(KeychainKeyStoreTest, WritesReadBackOverwritesAndDeletes) {
    KeychainKeyStore store(testService, "TMDB key");
    EXPECT_EQ(store.readKey(), std::nullopt);

    store.writeKey("  0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(store.readKey(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(lookedUpBySecretTool("TMDB key"), "0123456789abcdef0123456789abcdef");
    // One item, labelled with its account.
    const auto listed =
        ExternalTool::run("secret-tool", {"search", "--all", "service", testService, "account", "TMDB key"});
    EXPECT_NE(listed.output.find("label = TMDB key"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("label = ", listed.output.find("label = ") + 1), std::string::npos) << listed.output;

    store.writeKey("eyJhbGciOiJIUzI1NiJ9.e30.c2ln");
    EXPECT_EQ(store.readKey(), "eyJhbGciOiJIUzI1NiJ9.e30.c2ln");
    EXPECT_EQ(lookedUpBySecretTool("TMDB key"), "eyJhbGciOiJIUzI1NiJ9.e30.c2ln");

    store.deleteKey();
    EXPECT_EQ(store.readKey(), std::nullopt);
    EXPECT_EQ(lookedUpBySecretTool("TMDB key"), std::nullopt);
    EXPECT_NO_THROW(store.deleteKey());
    EXPECT_NO_THROW(KeychainKeyStore(testService, "never written").deleteKey());
}

TEST_F(KeychainKeyStoreTest, AKeyOfSpacesReadsBackAsEmptyNotAbsent) {
    KeychainKeyStore store(testService, "spaces");
    store.writeKey("   \t ");
    EXPECT_EQ(store.readKey(), std::string());
    EXPECT_EQ(lookedUpBySecretTool("spaces"), std::string());
}

TEST_F(KeychainKeyStoreTest, ItemsAreKeptApartByServiceAndAccount) {
    KeychainKeyStore first(testService, "Plex token server-1");
    KeychainKeyStore second(testService, "Plex token server-2");
    KeychainKeyStore otherService("org.tessary.Tessary.OtherTests", "Plex token server-1");
    first.writeKey("one");
    second.writeKey("two");
    EXPECT_EQ(first.readKey(), "one");
    EXPECT_EQ(second.readKey(), "two");
    EXPECT_EQ(otherService.readKey(), std::nullopt);
    second.deleteKey();
    EXPECT_EQ(first.readKey(), "one");
}

TEST_F(KeychainKeyStoreTest, StoredBytesThatAreNotUTF8ReadAsAbsent) {
    const std::uint8_t bytes[] = {'k', 0xFF, 'e', 'y'};
    SecretService::store({.service = testService, .account = "binary"}, "binary", bytes);
    EXPECT_EQ(KeychainKeyStore(testService, "binary").readKey(), std::nullopt);
}

} // namespace
} // namespace tessary
