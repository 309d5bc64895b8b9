#include "Sidecars/CastOrder.hpp"

#include "Platform/ASCIIText.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace tessary::CastOrder {

std::string nameKey(std::string_view actor) {
    // Names are mostly ASCII, and every member of a cast is keyed on each lookup:
    // their key is made in one pass.
    const bool ascii =
        std::all_of(actor.begin(), actor.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return Text::lowercased(Text::trimmingWhitespaceAndNewlines(actor));
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!actor.empty() && isSpace(actor.front())) actor.remove_prefix(1);
    while (!actor.empty() && isSpace(actor.back())) actor.remove_suffix(1);
    std::string key(actor);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

namespace {

// A name's key without making it where it can be avoided: an ASCII name is its
// trimmed text compared regardless of ASCII case, which is what its key holds;
// any other name carries its key made in full. The hash is of the key's bytes,
// so that equal keys hash alike whichever way they were made.
struct Key {
    std::string_view text;
    std::uint64_t hash = 0;

    [[nodiscard]] bool operator==(const Key& other) const {
        if (hash != other.hash || text.size() != other.text.size()) return false;
        // A made key holds no ASCII capital, so lowering both sides compares keys.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (ASCIIText::lowered(text[i]) != ASCIIText::lowered(other.text[i])) return false;
        }
        return true;
    }
};

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

// Eight ASCII bytes with each capital from 'A' to 'Z' given 0x20.
std::uint64_t lowered(std::uint64_t word) {
    const std::uint64_t aboveA = word + ones * (0x80 - 'A');
    const std::uint64_t aboveZ = word + ones * (0x80 - 'Z' - 1);
    return word | (((aboveA & ~aboveZ) & highBits) >> 2);
}

// A hash of the text taken eight bytes at a time, ASCII capitals lowered when
// asked; `bytes` gathers every byte's bits, so that the caller can tell whether
// all were ASCII (the lowering is only right for those).
std::uint64_t wordHash(std::string_view text, bool lowering, std::uint64_t& bytes) {
    std::uint64_t hash = text.size() * 0x9E3779B97F4A7C15u;
    const auto mix = [&](std::uint64_t word) {
        bytes |= word;
        hash = (hash ^ (lowering ? lowered(word) : word)) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; at + i < text.size(); ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
        }
        mix(word);
    }
    return hash;
}

// The keys of a list of names; those made in full are held here, so a Keys
// object must outlive the keys it hands out.
class Keys {
public:
    explicit Keys(std::size_t count) { keys_.reserve(count); }

    Key add(std::string_view name) {
        Key key;
        const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        std::string_view trimmed = name;
        while (!trimmed.empty() && isSpace(trimmed.front())) trimmed.remove_prefix(1);
        while (!trimmed.empty() && isSpace(trimmed.back())) trimmed.remove_suffix(1);
        key.text = trimmed;
        std::uint64_t bytes = 0;
        key.hash = wordHash(trimmed, true, bytes);
        if ((bytes & highBits) != 0) {
            // Not ASCII: trimmed and lowered in full, from the untrimmed name. The
            // key has no ASCII capitals left, so its hash needs no lowering and
            // equals that of an equal ASCII key.
            made_.push_back(std::make_unique<std::string>(nameKey(name)));
            key.text = *made_.back();
            key.hash = wordHash(key.text, false, bytes);
        }
        keys_.push_back(key);
        return key;
    }

    [[nodiscard]] const std::vector<Key>& all() const noexcept { return keys_; }

private:
    std::vector<Key> keys_;
    std::vector<std::unique_ptr<std::string>> made_; // stable addresses for the keys' views
};

// The index of the first of a list of names with a given name key. Casts are
// small and keyed on every lookup of a batch: up to a few dozen names a scan of
// their keys' hashes beats any index, and a longer list is searched through its
// keys' order by hash, built once.
class FirstByKey {
public:
    template <typename Name>
    FirstByKey(std::size_t count, const Name& name) : keys_(count) {
        for (std::size_t i = 0; i < count; ++i) keys_.add(name(i));
        if (count <= scanLimit) return;
        order_.resize(count);
        for (std::size_t i = 0; i < count; ++i) order_[i] = i;
        // Stable, so that the first of equal hashes comes first.
        const auto& keys = keys_.all();
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a].hash < keys[b].hash; });
    }

    [[nodiscard]] std::optional<std::size_t> find(const Key& key) const {
        const auto& keys = keys_.all();
        if (order_.empty()) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == key) return i;
            }
            return std::nullopt;
        }
        auto at = std::lower_bound(order_.begin(), order_.end(), key.hash,
                                   [&](std::size_t index, std::uint64_t hash) { return keys[index].hash < hash; });
        for (; at != order_.end() && keys[*at].hash == key.hash; ++at) {
            if (keys[*at] == key) return *at;
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t scanLimit = 32;
    Keys keys_;
    std::vector<std::size_t> order_; // indices by hash, only for a long list
};

} // namespace

std::optional<std::vector<CastMember>> moving(std::string_view memberID, std::string_view ontoID,
                                              const std::vector<CastMember>& cast) {
    if (memberID == ontoID) return std::nullopt;
    const auto withID = [&](std::string_view id) {
        return std::find_if(cast.begin(), cast.end(), [&](const CastMember& member) { return member.id() == id; });
    };
    const auto source = withID(memberID);
    const auto target = withID(ontoID);
    if (source == cast.end() || target == cast.end()) return std::nullopt;

    const auto targetIndex = target - cast.begin();
    std::vector<CastMember> moved = cast;
    CastMember member = std::move(moved[static_cast<std::size_t>(source - cast.begin())]);
    moved.erase(moved.begin() + (source - cast.begin()));
    moved.insert(moved.begin() + targetIndex, std::move(member));
    return moved;
}

std::vector<CastMember> keeping(std::vector<CastMember> arranged, std::vector<CastMember> photosFrom) {
    const FirstByKey current(photosFrom.size(), [&](std::size_t i) -> const std::string& { return photosFrom[i].actor; });

    // Where each current member's address and photo went, once moved, so that a
    // second arranged entry of the same actor copies them from there.
    std::vector<std::optional<std::size_t>> thumbTakenBy(photosFrom.size());
    std::vector<std::optional<std::size_t>> photoTakenBy(photosFrom.size());
    Keys asked(arranged.size());
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        CastMember& member = arranged[i];
        const auto found = current.find(asked.add(member.actor));
        if (!found) continue;
        CastMember& source = photosFrom[*found];
        if (!member.thumbURL) {
            auto& taken = thumbTakenBy[*found];
            member.thumbURL = taken ? arranged[*taken].thumbURL : std::move(source.thumbURL);
            taken = i;
        }
        if (!member.photo) {
            auto& taken = photoTakenBy[*found];
            member.photo = taken ? arranged[*taken].photo : std::move(source.photo);
            taken = i;
        }
    }
    return arranged;
}

std::vector<CastMember> resequence(std::vector<CastMember> cast, const std::vector<std::string>& names) {
    // A name ranks by the index of its first occurrence.
    const FirstByKey ranks(names.size(), [&](std::size_t i) -> const std::string& { return names[i]; });

    struct Ranked {
        std::size_t position;
        std::size_t rank;
    };
    std::vector<Ranked> named;
    named.reserve(cast.size());
    Keys asked(cast.size());
    for (std::size_t i = 0; i < cast.size(); ++i) {
        if (const auto rank = ranks.find(asked.add(cast[i].actor))) named.push_back({i, *rank});
    }
    if (named.empty()) return cast;

    std::vector<Ranked> sorted = named;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<CastMember> members;
    members.reserve(named.size());
    for (const auto& each : sorted) members.push_back(std::move(cast[each.position]));
    for (std::size_t i = 0; i < named.size(); ++i) cast[named[i].position] = std::move(members[i]);
    return cast;
}

} // namespace tessary::CastOrder
