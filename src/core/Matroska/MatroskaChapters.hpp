#pragma once

#include "Model/RawValue.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The Matroska ChapterSkipType values. Atoms hold the raw number instead, so a
// value this enumeration lacks still goes back into the file unchanged.
enum class ChapterSkipType : std::uint64_t {
    noSkipping = 0,
    openingCredits = 1,
    endCredits = 2,
    recap = 3,
    nextPreview = 4,
    preview = 5,
    advertisement = 6,
    intermission = 7,
};

[[nodiscard]] constexpr std::uint64_t rawValue(ChapterSkipType type) noexcept {
    return static_cast<std::uint64_t>(type);
}

// A case only for 0 to 7.
[[nodiscard]] constexpr std::optional<ChapterSkipType> chapterSkipTypeFromRaw(std::uint64_t raw) noexcept {
    if (raw > 7) return std::nullopt;
    return static_cast<ChapterSkipType>(raw);
}

template <>
struct CaseList<ChapterSkipType> {
    static constexpr std::array cases{
        ChapterSkipType::noSkipping,    ChapterSkipType::openingCredits, ChapterSkipType::endCredits,
        ChapterSkipType::recap,         ChapterSkipType::nextPreview,    ChapterSkipType::preview,
        ChapterSkipType::advertisement, ChapterSkipType::intermission,
    };
};

// One top-level chapter of an edition. A chapter read from a file keeps its
// payload; an editor that changes its name sets isRenamed, one that changes its
// end or skip type sets isEdited. Its uid, start and hidden flag reach the file
// only from that payload, and nested chapters exist only inside it.
struct ChapterAtom {
    std::optional<std::uint64_t> uid; // drawn by the encoder when a new chapter has none
    std::uint64_t startNs = 0;
    std::optional<std::uint64_t> endNs;
    std::optional<std::string> name;
    std::optional<std::uint64_t> skipType; // raw ChapterSkipType value
    bool isHidden = false;
    bool hasNestedAtoms = false;
    std::optional<Bytes> originalPayload; // absent for a chapter the system creates
    bool isEdited = false;
    bool isRenamed = false;

    [[nodiscard]] bool isNew() const noexcept { return !originalPayload.has_value(); }

    bool operator==(const ChapterAtom&) const = default;
};

// One EditionEntry. The scalar fields are copies for readers; the encoder writes
// an edition's UID and flags only from the raw elements in otherChildren.
struct ChapterEdition {
    std::optional<std::uint64_t> uid;
    bool isOrdered = false;
    bool isDefault = false;
    bool isHidden = false;
    std::vector<ChapterAtom> atoms;
    // Every child but ChapterAtom, CRC-32 and Void, each as its complete raw element, in file order.
    std::vector<Bytes> otherChildren;

    bool operator==(const ChapterEdition&) const = default;
};

// The chapters of a file; all empty for a file without a Chapters element.
struct MatroskaChapterSummary {
    // ChapterAtoms directly inside the EditionEntries, all editions together.
    std::int64_t count = 0;
    // The first display's ChapString of each of those atoms that has one, in file order.
    std::vector<std::string> titles;
    std::vector<ChapterEdition> editions;

    bool operator==(const MatroskaChapterSummary&) const = default;
};

} // namespace tessary
