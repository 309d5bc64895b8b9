/*
 * Builds the error for a failed keyring call: a fixed sentence, and a detail such as "Keyring
 * error 5: denied", or "Keyring error 5." when the message is empty.
 */
#include "Credentials/KeyStoreError.hpp"

namespace tessary {

KeyStoreError::KeyStoreError(std::int32_t code, const std::string& message)
    : Error("Tessary couldn't save the key to the keyring.",
            "Keyring error " + std::to_string(code) + (message.empty() ? "." : ": " + message)),
      code_(code) {}

KeyStoreError KeyStoreError::keychainFailure(std::int32_t code, std::string message) { return {code, message}; }

} // namespace tessary
