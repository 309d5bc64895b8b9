#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// One TrackEntry.
struct MatroskaTrackSummary {
    // The raw value is the case name.
    enum class TrackKind { video, audio, subtitle, other };

    std::uint64_t number = 0; // TrackNumber, 0 when absent
    std::uint64_t uid = 0;    // TrackUID, 0 when absent
    TrackKind kind = TrackKind::other;
    std::string codecID;
    std::optional<std::string> name;
    std::optional<std::string> language; // LanguageBCP47 when present, else Language
    std::optional<std::uint64_t> pixelWidth;
    std::optional<std::uint64_t> pixelHeight;
    std::optional<std::uint64_t> channels;

    // The identity in lists: the UID, or the track number when the UID is 0.
    [[nodiscard]] std::uint64_t id() const noexcept { return uid != 0 ? uid : number; }

    // TrackType 1 is video, 2 audio, 17 subtitle; any other value or none is other.
    [[nodiscard]] static TrackKind kindForTrackType(std::optional<std::uint64_t> trackType) noexcept;

    bool operator==(const MatroskaTrackSummary&) const = default;
};

[[nodiscard]] std::string_view rawValue(MatroskaTrackSummary::TrackKind kind) noexcept;

template <>
struct CaseList<MatroskaTrackSummary::TrackKind> {
    static constexpr std::array cases{
        MatroskaTrackSummary::TrackKind::video,
        MatroskaTrackSummary::TrackKind::audio,
        MatroskaTrackSummary::TrackKind::subtitle,
        MatroskaTrackSummary::TrackKind::other,
    };
};

} // namespace tessary
