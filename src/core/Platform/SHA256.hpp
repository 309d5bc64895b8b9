#pragma once

#include "Platform/Base64.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct evp_md_ctx_st;

namespace tessary::SHA256 {

using Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the bytes (FIPS 180-4).
[[nodiscard]] Digest digest(ByteView bytes);

// The digest as 64 lower-case hexadecimal digits, two for each byte.
[[nodiscard]] std::string hex(const Digest& digest);

// One SHA-256 computation fed in parts, for data too large to hold at once.
class Hasher {
public:
    // The most bytes handed to the library in one call; larger updates are split.
    static constexpr std::size_t maxPiece = 4 * 1024 * 1024;

    Hasher();
    ~Hasher();
    Hasher(Hasher&& other) noexcept;
    Hasher& operator=(Hasher&&) = delete;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(ByteView bytes);
    // The digest of everything fed so far; the hasher starts over afterwards.
    [[nodiscard]] Digest finish();

private:
    evp_md_ctx_st* context_;
};

} // namespace tessary::SHA256
