#include "Platform/SecretService.hpp"

#include "Platform/LazyLibrary.hpp"
#include "Platform/Text.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace tessary::SecretService {

namespace {

// libsecret is loaded with the first keyring call (Platform/LazyLibrary).
#define TESSARY_SECRET_FUNCTIONS(X)                                                                              \
    X(secret_password_lookup_binary_sync) X(secret_password_store_binary_sync) X(secret_password_clear_sync)     \
    X(secret_value_new) X(secret_value_unref) X(secret_value_get)

// Set once, by the first keyring call; read-only after.
TESSARY_SECRET_FUNCTIONS(TESSARY_LAZY_POINTER)

TESSARY_LAZY_LOAD_FUNCTION(TESSARY_SECRET_FUNCTIONS, TESSARY_SECRET_LIBRARY)

void requireLibrary() {
    if (!load()) throw SecretServiceError(0, "libsecret could not be loaded");
}

const SecretSchema* schema() {
    // The name is stored with every item; lookups match it, so items of other
    // programs with the same two attributes are never taken for ours.
    static const SecretSchema value = {
        "org.tessary.Tessary.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const noexcept { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// libsecret takes attribute values as C strings and checks them as UTF-8.
void checkAttribute(const std::string& text, const char* name) {
    if (text.find('\0') != std::string::npos || !Text::isValidUTF8(text)) {
        throw std::invalid_argument(std::string("keyring item ") + name + " must be UTF-8 without zero bytes");
    }
}

void check(const ItemAddress& address) {
    checkAttribute(address.service, "service");
    checkAttribute(address.account, "account");
    requireLibrary();
}

[[noreturn]] void fail(GErrorPtr error) {
    throw SecretServiceError(error->code, error->message ? error->message : "");
}

} // namespace

SecretServiceError::SecretServiceError(int code, std::string message)
    : Error("The keyring could not be reached.",
            "Secret Service error " + std::to_string(code) + (message.empty() ? "." : ": " + message)),
      code_(code), message_(std::move(message)) {}

std::optional<Bytes> lookup(const ItemAddress& address) {
    check(address);
    GError* raw = nullptr;
    const ValuePtr value(secret_password_lookup_binary_sync(schema(), nullptr, &raw, "service",
                                                            address.service.c_str(), "account",
                                                            address.account.c_str(), nullptr));
    if (raw) fail(GErrorPtr(raw));
    if (!value) return std::nullopt;
    gsize length = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    return Bytes(data, data + length);
}

void store(const ItemAddress& address, const std::string& label, ByteView secret) {
    check(address);
    checkAttribute(label, "label");
    // secret_value_new copies the bytes; a length of -1 would mean "up to a zero byte".
    const ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw, "service",
        address.service.c_str(), "account", address.account.c_str(), nullptr);
    if (raw) fail(GErrorPtr(raw));
    if (!stored) throw SecretServiceError(0, "the item was not stored");
}

void clear(const ItemAddress& address) {
    check(address);
    GError* raw = nullptr;
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(schema(), nullptr, &raw, "service", address.service.c_str(), "account",
                               address.account.c_str(), nullptr);
    if (raw) fail(GErrorPtr(raw));
}

} // namespace tessary::SecretService
