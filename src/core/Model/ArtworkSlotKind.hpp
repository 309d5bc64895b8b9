#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <string_view>

namespace tessary {

// The picture slots of a file; the raw value is the case name.
enum class ArtworkSlotKind { poster, fanart, landscape, clearlogo, banner, discArt, square, episodeBackdrop };

[[nodiscard]] std::string_view rawValue(ArtworkSlotKind kind) noexcept;

template <>
struct CaseList<ArtworkSlotKind> {
    static constexpr std::array cases{
        ArtworkSlotKind::poster,   ArtworkSlotKind::fanart,  ArtworkSlotKind::landscape, ArtworkSlotKind::clearlogo,
        ArtworkSlotKind::banner,   ArtworkSlotKind::discArt, ArtworkSlotKind::square,    ArtworkSlotKind::episodeBackdrop,
    };
};

} // namespace tessary
