#pragma once

#include "Credentials/KeyStore.hpp"

#include <string>
#include <string_view>

namespace tessary {

// One secret in the desktop keyring, found by its service and account. There is
// never a plaintext fallback: without a keyring a read gives absent and a write
// or delete throws. Every call blocks on the session bus, so it belongs on a
// worker thread, never on the GUI thread.
class KeychainKeyStore final : public KeyStore {
public:
    // The application id: the service of every secret of the program.
    static constexpr std::string_view defaultService = "org.tessary.Tessary";
    // The account of the personal TMDB key.
    static constexpr std::string_view defaultAccount = "TMDB key";

    // Both must be UTF-8 without zero bytes (std::invalid_argument when used otherwise).
    KeychainKeyStore(std::string service, std::string account);

    [[nodiscard]] const std::string& service() const noexcept { return service_; }
    [[nodiscard]] const std::string& account() const noexcept { return account_; }

    // The stored text as written; absent when there is no item, the keyring
    // cannot be reached, or the stored bytes are not UTF-8.
    [[nodiscard]] std::optional<std::string> readKey() const override;
    // Replaces the item's secret or adds the item, labelled with the account.
    // Throws KeyStoreError.
    void writeKey(const std::string& key) override;
    // Throws KeyStoreError; a missing item is no failure.
    void deleteKey() override;

    bool operator==(const KeychainKeyStore& other) const noexcept {
        return service_ == other.service_ && account_ == other.account_;
    }

private:
    std::string service_;
    std::string account_;
};

} // namespace tessary
