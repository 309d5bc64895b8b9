#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessary::ViewText {

// Several parts of one line, joined by " · " (empty parts left out).
std::string joinedParts(const std::vector<std::string>& parts);

// A changed value shown as “old” → “new”.
std::string changedValue(std::string_view oldValue, std::string_view newValue);

} // namespace tessary::ViewText
