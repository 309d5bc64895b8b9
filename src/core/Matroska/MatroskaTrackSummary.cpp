/*
 * Maps a TrackType number to a track kind and a kind to its lower-case name, without state; an
 * absent number and an unknown one both become other.
 */
#include "Matroska/MatroskaTrackSummary.hpp"

namespace tessary {

MatroskaTrackSummary::TrackKind
MatroskaTrackSummary::kindForTrackType(std::optional<std::uint64_t> trackType) noexcept {
    if (!trackType) return TrackKind::other;
    switch (*trackType) {
    case 1: return TrackKind::video;
    case 2: return TrackKind::audio;
    case 17: return TrackKind::subtitle;
    default: return TrackKind::other;
    }
}

std::string_view rawValue(MatroskaTrackSummary::TrackKind kind) noexcept {
    using Kind = MatroskaTrackSummary::TrackKind;
    switch (kind) {
    case Kind::video: return "video";
    case Kind::audio: return "audio";
    case Kind::subtitle: return "subtitle";
    case Kind::other: return "other";
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new kind is not handled above.
    return {};
}

} // namespace tessary
