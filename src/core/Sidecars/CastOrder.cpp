#include "Sidecars/CastOrder.hpp"

#include "Platform/Text.hpp"

#include <algorithm>
#include <cstddef>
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

// The index of the first of a list of names with a given name key. Casts are
// small and keyed on every lookup of a batch: up to a few dozen names a scan of
// their keys beats any index, and a longer list is searched through its keys'
// order, built once.
class FirstByKey {
public:
    template <typename Name>
    FirstByKey(std::size_t count, const Name& name) {
        keys_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) keys_.push_back(nameKey(name(i)));
        if (count <= scanLimit) return;
        order_.resize(count);
        for (std::size_t i = 0; i < count; ++i) order_[i] = i;
        // Stable, so that the first of equal keys comes first.
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
    }

    [[nodiscard]] std::optional<std::size_t> find(const std::string& key) const {
        if (order_.empty()) {
            const auto found = std::find(keys_.begin(), keys_.end(), key);
            if (found == keys_.end()) return std::nullopt;
            return static_cast<std::size_t>(found - keys_.begin());
        }
        const auto found = std::lower_bound(order_.begin(), order_.end(), key,
                                            [&](std::size_t index, const std::string& wanted) { return keys_[index] < wanted; });
        if (found == order_.end() || keys_[*found] != key) return std::nullopt;
        return *found;
    }

private:
    static constexpr std::size_t scanLimit = 32;
    std::vector<std::string> keys_;
    std::vector<std::size_t> order_; // indices by key, only for a long list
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
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        CastMember& member = arranged[i];
        const auto found = current.find(nameKey(member.actor));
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
    for (std::size_t i = 0; i < cast.size(); ++i) {
        if (const auto rank = ranks.find(nameKey(cast[i].actor))) named.push_back({i, *rank});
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
