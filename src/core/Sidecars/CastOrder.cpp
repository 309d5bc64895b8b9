#include "Sidecars/CastOrder.hpp"

#include "Platform/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>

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
    std::unordered_map<std::string, std::size_t> current;
    current.reserve(photosFrom.size());
    for (std::size_t i = 0; i < photosFrom.size(); ++i) current.try_emplace(nameKey(photosFrom[i].actor), i);

    // Where each current member's address and photo went, once moved, so that a
    // second arranged entry of the same actor copies them from there.
    std::vector<std::optional<std::size_t>> thumbTakenBy(photosFrom.size());
    std::vector<std::optional<std::size_t>> photoTakenBy(photosFrom.size());
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        CastMember& member = arranged[i];
        const auto found = current.find(nameKey(member.actor));
        if (found == current.end()) continue;
        CastMember& source = photosFrom[found->second];
        if (!member.thumbURL) {
            auto& taken = thumbTakenBy[found->second];
            member.thumbURL = taken ? arranged[*taken].thumbURL : std::move(source.thumbURL);
            taken = i;
        }
        if (!member.photo) {
            auto& taken = photoTakenBy[found->second];
            member.photo = taken ? arranged[*taken].photo : std::move(source.photo);
            taken = i;
        }
    }
    return arranged;
}

std::vector<CastMember> resequence(std::vector<CastMember> cast, const std::vector<std::string>& names) {
    std::unordered_map<std::string, std::size_t> ranks;
    for (const auto& name : names) ranks.try_emplace(nameKey(name), ranks.size());

    struct Ranked {
        std::size_t position;
        std::size_t rank;
    };
    std::vector<Ranked> named;
    for (std::size_t i = 0; i < cast.size(); ++i) {
        if (const auto found = ranks.find(nameKey(cast[i].actor)); found != ranks.end()) {
            named.push_back({i, found->second});
        }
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
