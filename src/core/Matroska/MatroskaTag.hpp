#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The Targets of one Tag. A Tag without Targets has every field absent or empty.
struct MatroskaTargets {
    std::optional<std::uint64_t> targetTypeValue;
    std::optional<std::string> targetType;
    std::vector<std::uint64_t> trackUIDs;
    std::vector<std::uint64_t> editionUIDs;
    std::vector<std::uint64_t> chapterUIDs;
    std::vector<std::uint64_t> attachmentUIDs;

    // TargetTypeValue, or 50 (the film or episode level) when it is absent.
    [[nodiscard]] std::uint64_t effectiveTypeValue() const noexcept { return targetTypeValue.value_or(50); }
    // The tag applies to particular tracks, editions, chapters or attachments, not to the whole file.
    [[nodiscard]] bool isSpecificTarget() const noexcept {
        return !trackUIDs.empty() || !editionUIDs.empty() || !chapterUIDs.empty() || !attachmentUIDs.empty();
    }

    bool operator==(const MatroskaTargets&) const = default;
};

// One SimpleTag with the SimpleTags nested in it.
struct MatroskaSimpleTag {
    std::string name;
    std::optional<std::string> stringValue;
    std::optional<Bytes> binaryValue;
    std::optional<std::string> language;
    std::optional<std::string> languageBCP47;
    // True when TagDefault is absent, false when it is empty, else whether it is non-zero.
    bool isDefault = true;
    std::vector<MatroskaSimpleTag> nested;

    bool operator==(const MatroskaSimpleTag&) const = default;
};

// One Tag element.
struct MatroskaTag {
    MatroskaTargets targets;
    std::vector<MatroskaSimpleTag> simpleTags;
    // The complete element as read, so a tag nobody rewrites goes back byte for
    // byte; absent for a tag built in memory.
    std::optional<Bytes> rawElement;

    bool operator==(const MatroskaTag&) const = default;
};

} // namespace tessary
