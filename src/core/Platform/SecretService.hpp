#pragma once

#include "Platform/Base64.hpp"
#include "Platform/Error.hpp"

#include <optional>
#include <string>

// Our layer over libsecret: items of the desktop keyring reached through the
// Secret Service over the session bus, found by the two attributes "service"
// and "account" of one schema of ours. Every call blocks on the bus (and may wait
// for the keyring daemon to start), so it belongs on a worker thread, never on
// the GUI thread.
namespace tessary::SecretService {

// A call the Secret Service refused or could not reach (no session bus, no
// keyring daemon, a locked keyring): libsecret's GError code and message.
class SecretServiceError : public Error {
public:
    SecretServiceError(int code, std::string message);
    [[nodiscard]] int code() const noexcept { return code_; }
    [[nodiscard]] const std::string& message() const noexcept { return message_; }

private:
    int code_;
    std::string message_;
};

// Where an item is kept; both texts must be UTF-8 without zero bytes
// (std::invalid_argument otherwise).
struct ItemAddress {
    std::string service;
    std::string account;
    bool operator==(const ItemAddress&) const = default;
};

// The item's secret, absent when there is no such item. Throws SecretServiceError.
[[nodiscard]] std::optional<Bytes> lookup(const ItemAddress& address);
// Replaces the secret of the item, or adds the item to the default collection,
// labelled with the label. Throws SecretServiceError.
void store(const ItemAddress& address, const std::string& label, ByteView secret);
// Removes the item; an item that does not exist is no failure. Throws SecretServiceError.
void clear(const ItemAddress& address);

} // namespace tessary::SecretService
