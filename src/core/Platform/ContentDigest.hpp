#pragma once

#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace tessary::ContentDigest {

// 128 bits that tell one run of bytes from another (XXH3): what a file held is
// compared with what it holds now. Not a guard against bytes chosen to collide,
// which a program that can write the file has no need of; SHA256 is that.
using Digest = std::array<std::uint8_t, 16>;

// The digest of the bytes.
[[nodiscard]] Digest digest(ByteView bytes) noexcept;

// One digest fed in parts: the same as digest() of the parts joined.
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(ByteView bytes) noexcept;
    // The digest of everything fed so far; the hasher starts over afterwards.
    [[nodiscard]] Digest finish() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tessary::ContentDigest
