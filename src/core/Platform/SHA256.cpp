#include "Platform/SHA256.hpp"

#include <openssl/evp.h>

#include <new>

namespace tessary::SHA256 {

Digest digest(ByteView bytes) {
    Digest out{};
    unsigned int length = 0;
    // EVP_Digest only fails when OpenSSL cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size())
        throw std::bad_alloc();
    return out;
}

} // namespace tessary::SHA256
