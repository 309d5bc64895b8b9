#include "Platform/ContentDigest.hpp"

// The library's functions compiled into this file alone: no shared library to
// load, and the state's size is known, so it lives in the hasher.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tessary::ContentDigest {
namespace {

Digest bytesOf(XXH128_hash_t hash) noexcept {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    Digest out{};
    static_assert(sizeof canonical.digest == sizeof(Digest));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = canonical.digest[i];
    return out;
}

} // namespace

struct Hasher::State {
    XXH3_state_t xxh;
};

Digest digest(ByteView bytes) noexcept { return bytesOf(XXH3_128bits(bytes.data(), bytes.size())); }

Hasher::Hasher() : state_(std::make_unique<State>()) { XXH3_128bits_reset(&state_->xxh); }
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(ByteView bytes) noexcept {
    // The library takes an empty run as a null pointer with no length.
    if (!bytes.empty()) XXH3_128bits_update(&state_->xxh, bytes.data(), bytes.size());
}

Digest Hasher::finish() noexcept {
    const Digest out = bytesOf(XXH3_128bits_digest(&state_->xxh));
    XXH3_128bits_reset(&state_->xxh);
    return out;
}

} // namespace tessary::ContentDigest
