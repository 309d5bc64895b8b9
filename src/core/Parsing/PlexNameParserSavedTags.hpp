#pragma once

#include "Parsing/PlexNameParser.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reading side of the file's own tags, beside mergeExisting (declared with
// the name parser): the season title a file carries, and which season titles are
// only default names that a real one may replace.
namespace tessary::PlexNameParser {

// The trimmed title of the first untargeted level-60 tag (with an explicit
// TargetTypeValue) that is not an edition and has a non-blank "TITLE"; absent
// otherwise.
[[nodiscard]] std::optional<std::string> seasonTitle(const MatroskaFile& in);

// A blank title, "Season " and the number, or "Specials" for season 0, in any
// letter case after trimming white space and newlines.
[[nodiscard]] bool isDefaultSeasonName(std::string_view title, std::int64_t number);

} // namespace tessary::PlexNameParser
