#pragma once

#include "Model/CastMember.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Orders of a cast that someone chose: a member dragged onto another's place, a
// list arranged by hand taken as it is, and a cast put in the order of a list of
// actor names. Members and names are matched by their name key; moves by the
// member's identifier. All are pure.
namespace tessary::CastOrder {

// The actor name trimmed of white space and newlines, then lower-cased.
[[nodiscard]] std::string nameKey(std::string_view actor);

// The cast with the member of the first identifier moved to the index of the
// member of the second (the first of each when several share it): towards the
// end it lands just after that member, towards the start just before it. Absent
// when the identifiers are equal or either names no member.
[[nodiscard]] std::optional<std::vector<CastMember>> moving(std::string_view memberID, std::string_view ontoID,
                                                            const std::vector<CastMember>& cast);

// The arranged list, in its own order and with its own roles, each member
// taking the picture address and the photo it lacks from the first current
// member of the same name key. Current members it does not name are dropped.
// The current cast is taken by value: handed over, its photos are moved rather
// than copied.
[[nodiscard]] std::vector<CastMember> keeping(std::vector<CastMember> arranged, std::vector<CastMember> photosFrom);

// The cast with its named members put in the order of their names' first
// occurrence, in the places those members held; members of equal rank keep
// their order, unnamed members their places. Nothing is added or removed.
[[nodiscard]] std::vector<CastMember> resequence(std::vector<CastMember> cast, const std::vector<std::string>& names);

} // namespace tessary::CastOrder
