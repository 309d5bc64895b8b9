/*
 * Gives each source role its text as a view of a literal, or an empty view for other values.
 */
#include "Model/MetadataSource.hpp"

namespace tessary {

std::string_view rawValue(SourceRole role) noexcept {
    switch (role) {
    case SourceRole::primary: return "primary";
    case SourceRole::supplementaryMetadata: return "supplementaryMetadata";
    case SourceRole::artworkOnly: return "artworkOnly";
    }
    return {};
}

} // namespace tessary
