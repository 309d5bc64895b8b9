#include "Platform/SHA256.hpp"

#include "Platform/LazyLibrary.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace tessary::SHA256 {
namespace {

// OpenSSL's libcrypto is loaded with the first digest (Platform/LazyLibrary).
#define TESSARY_CRYPTO_FUNCTIONS(X)                                                                             \
    X(EVP_Digest) X(EVP_sha256) X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate)   \
    X(EVP_DigestFinal_ex)

// Set once, by the first digest, before any is made; read-only after.
TESSARY_CRYPTO_FUNCTIONS(TESSARY_LAZY_POINTER)

TESSARY_LAZY_LOAD_FUNCTION(TESSARY_CRYPTO_FUNCTIONS, TESSARY_CRYPTO_LIBRARY)

void requireLibrary() {
    if (!load()) throw std::runtime_error("libcrypto could not be loaded.");
}

} // namespace

// OpenSSL fails these calls only when it cannot allocate.

Digest digest(ByteView bytes) {
    requireLibrary();
    Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size())
        throw std::bad_alloc();
    return out;
}

std::string hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

Hasher::Hasher() : context_((requireLibrary(), EVP_MD_CTX_new())) {
    if (context_ == nullptr) throw std::bad_alloc();
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw std::bad_alloc();
    }
}

Hasher::~Hasher() {
    // A moved-from hasher holds nothing, and may exist before the library was loaded.
    if (context_ != nullptr) EVP_MD_CTX_free(context_);
}

Hasher::Hasher(Hasher&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

void Hasher::update(ByteView bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), maxPiece);
        if (EVP_DigestUpdate(context_, bytes.data(), piece) != 1) throw std::bad_alloc();
        bytes = bytes.subspan(piece);
    }
}

Digest Hasher::finish() {
    Digest out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, out.data(), &length) != 1 || length != out.size() ||
        EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
    return out;
}

} // namespace tessary::SHA256
