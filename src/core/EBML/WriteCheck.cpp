/*
 * Maps each write check to the text of its enumerator, and other values to empty text.
 */
#include "EBML/WriteCheck.hpp"

namespace tessary {

std::string_view rawValue(WriteCheck check) noexcept {
    switch (check) {
    case WriteCheck::automatic: return "automatic";
    case WriteCheck::wholeFile: return "wholeFile";
    case WriteCheck::writtenParts: return "writtenParts";
    }
    return {};
}

} // namespace tessary
