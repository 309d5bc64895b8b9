/*
 * Reads, writes and deletes one secret through SecretService. Each call passes the same service
 * and account pair, so a read or delete looks for the item that a write stored. Failures part ways
 * here: a read turns a SecretServiceError into an absent key, while a write or delete rethrows it
 * as a KeyStoreError with its code and message.
 */
#include "Credentials/KeychainKeyStore.hpp"

#include "Credentials/KeyStoreError.hpp"
#include "Platform/SecretService.hpp"
#include "Platform/Text.hpp"

#include <utility>

namespace tessary {

KeychainKeyStore::KeychainKeyStore(std::string service, std::string account)
    : service_(std::move(service)), account_(std::move(account)) {}

std::optional<std::string> KeychainKeyStore::readKey() const {
    std::optional<Bytes> stored;
    try {
        stored = SecretService::lookup({.service = service_, .account = account_});
    } catch (const SecretService::SecretServiceError&) {
        // A keyring that cannot be reached holds no key for us: the caller
        // falls back to asking for one, which is all it could do with an error.
        return std::nullopt;
    }
    if (!stored) return std::nullopt;
    std::string text(stored->begin(), stored->end());
    if (!Text::isValidUTF8(text)) return std::nullopt;
    return text;
}

void KeychainKeyStore::writeKey(const std::string& key) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(key);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(trimmed.data());
    try {
        // A key that trims to nothing is still stored, with length 0; it does not delete the item.
        // The account is passed a second time as the item's label.
        SecretService::store({.service = service_, .account = account_}, account_, ByteView(bytes, trimmed.size()));
    } catch (const SecretService::SecretServiceError& error) {
        throw KeyStoreError::keychainFailure(error.code(), error.message());
    }
}

void KeychainKeyStore::deleteKey() {
    try {
        SecretService::clear({.service = service_, .account = account_});
    } catch (const SecretService::SecretServiceError& error) {
        throw KeyStoreError::keychainFailure(error.code(), error.message());
    }
}

} // namespace tessary
