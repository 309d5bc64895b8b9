#pragma once

#include "Platform/Error.hpp"

#include <cstdint>
#include <string>

namespace tessary {

// A secret that the keyring refused to store or delete. The sentence is the
// same whatever happened; the code is the keyring's own.
class KeyStoreError : public Error {
public:
    // code: the failing call's error code (libsecret's GError code); message:
    // its text, for the technical details only.
    [[nodiscard]] static KeyStoreError keychainFailure(std::int32_t code, std::string message = {});

    [[nodiscard]] std::int32_t code() const noexcept { return code_; }

    // Equal when the codes are equal.
    bool operator==(const KeyStoreError& other) const noexcept { return code_ == other.code_; }

private:
    KeyStoreError(std::int32_t code, const std::string& message);

    std::int32_t code_;
};

} // namespace tessary
