/*
 * Maps each picture slot to its text; the views point at string literals, so they stay valid for
 * the whole run.
 */
#include "Model/ArtworkSlotKind.hpp"

namespace tessary {

std::string_view rawValue(ArtworkSlotKind kind) noexcept {
    switch (kind) {
    case ArtworkSlotKind::poster: return "poster";
    case ArtworkSlotKind::fanart: return "fanart";
    case ArtworkSlotKind::landscape: return "landscape";
    case ArtworkSlotKind::clearlogo: return "clearlogo";
    case ArtworkSlotKind::banner: return "banner";
    case ArtworkSlotKind::discArt: return "discArt";
    case ArtworkSlotKind::square: return "square";
    case ArtworkSlotKind::episodeBackdrop: return "episodeBackdrop";
    }
    // A value outside the enumerators gives an empty view, not an error.
    return {};
}

} // namespace tessary
