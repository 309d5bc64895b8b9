/*
 * Gives each save mode its raw word and its user-facing label; a value outside the enumeration
 * gets an empty view from both.
 */
#include "Model/SaveMode.hpp"

namespace tessary {

std::string_view rawValue(SaveMode mode) noexcept {
    switch (mode) {
    case SaveMode::inPlace: return "inPlace";
    case SaveMode::newCopy: return "newCopy";
    }
    return {};
}

std::string_view displayName(SaveMode mode) noexcept {
    switch (mode) {
    case SaveMode::inPlace: return "Update file in place";
    case SaveMode::newCopy: return "Save as a new copy";
    }
    return {};
}

} // namespace tessary
