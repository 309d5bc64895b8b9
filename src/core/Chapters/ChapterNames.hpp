#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Spots chapter names that say nothing (a chapter word with a number in one of
// several languages, a bare number, a time, or no name) and gives their tidy
// replacement, "Chapter " and the chapter's position.
namespace tessary::ChapterNames {

// Trimmed of white space and line breaks: empty, a bare number, a time or a chapter word with a number.
[[nodiscard]] bool isGeneric(std::string_view name);

// The indices, ascending, whose names tidying would change: generic names that
// are not already the tidy name of their position, leaving out hand-edited ones.
[[nodiscard]] std::vector<std::int64_t> placesToTidy(const std::vector<std::optional<std::string>>& names,
                                                     const std::set<std::int64_t>& handEdited);

// Whether tidying would change the name at index (counted from 0): a generic
// name that is not already the tidy name of its position.
[[nodiscard]] bool needsTidy(std::int64_t index, std::string_view name);

// "Chapter <position>", the position counted from 1.
[[nodiscard]] std::string tidyName(std::int64_t position);

} // namespace tessary::ChapterNames
