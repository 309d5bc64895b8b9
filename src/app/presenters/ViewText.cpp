/*
 * Both functions build display text by plain appending and keep no state between calls.
 */
#include "presenters/ViewText.hpp"

namespace tessary::ViewText {

std::string joinedParts(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        // Testing the result, not the position, keeps leading empty parts from adding a separator:
        // "", "A", "B" gives "A · B".
        if (!joined.empty()) {
            joined += " \u00B7 ";
        }
        joined += part;
    }
    return joined;
}

std::string changedValue(std::string_view oldValue, std::string_view newValue) {
    std::string text = "\u201C";
    text += oldValue;
    text += "\u201D \u2192 \u201C";
    text += newValue;
    text += "\u201D";
    return text;
}

} // namespace tessary::ViewText
