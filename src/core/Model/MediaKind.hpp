#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessary {

// What an extra belongs to; the raw value is the case name.
enum class ExtraScope { episode, season, series, film };

[[nodiscard]] std::string_view rawValue(ExtraScope scope) noexcept;

template <>
struct CaseList<ExtraScope> {
    static constexpr std::array cases{ExtraScope::episode, ExtraScope::season, ExtraScope::series, ExtraScope::film};
};

// The kind of an extra; the raw value is also its identifier and display word.
enum class ExtraCategory { behindTheScenes, deletedScene, featurette, interview, scene, short_, trailer, other };

[[nodiscard]] std::string_view rawValue(ExtraCategory category) noexcept;

template <>
struct CaseList<ExtraCategory> {
    static constexpr std::array cases{
        ExtraCategory::behindTheScenes, ExtraCategory::deletedScene, ExtraCategory::featurette,
        ExtraCategory::interview,       ExtraCategory::scene,        ExtraCategory::short_,
        ExtraCategory::trailer,         ExtraCategory::other,
    };
};

// The film or episode an extra belongs to.
struct ParentRef {
    std::string title; // may be empty
    std::optional<std::int64_t> year = std::nullopt;
    std::optional<std::int64_t> seasonNumber = std::nullopt;
    std::optional<std::int64_t> episodeNumber = std::nullopt;

    // The extra's comment: "Extra for S01E02 — Title" when both numbers are
    // known, else "Extra for Title" with " (year)" when the year is known.
    [[nodiscard]] std::string commentSummary() const;

    bool operator==(const ParentRef&) const = default;
};

// What a video file is: a TV episode, a film, an alternative cut of an episode or an extra.
struct MediaKind {
    // The four-way choice of kind in the editor; the raw value is also its
    // identifier and display word.
    enum class PickerKind { film, episode, extra, alternativeVersion };

    struct Episode {
        bool operator==(const Episode&) const = default;
    };
    struct Film {
        std::optional<std::string> edition = std::nullopt;
        std::optional<std::string> versionLabel = std::nullopt; // the label of an alternative version
        bool operator==(const Film&) const = default;
    };
    struct TVAlternateCut {
        std::string versionLabel;
        bool operator==(const TVAlternateCut&) const = default;
    };
    struct Extra {
        ExtraScope scope;
        ExtraCategory category;
        std::optional<ParentRef> parentRef = std::nullopt;
        bool operator==(const Extra&) const = default;
    };

    std::variant<Episode, Film, TVAlternateCut, Extra> value;

    [[nodiscard]] static MediaKind episode() { return {Episode{}}; }
    [[nodiscard]] static MediaKind film(std::optional<std::string> edition = std::nullopt,
                                        std::optional<std::string> versionLabel = std::nullopt) {
        return {Film{std::move(edition), std::move(versionLabel)}};
    }
    [[nodiscard]] static MediaKind tvAlternateCut(std::string versionLabel) {
        return {TVAlternateCut{std::move(versionLabel)}};
    }
    [[nodiscard]] static MediaKind extra(ExtraScope scope, ExtraCategory category,
                                         std::optional<ParentRef> parentRef = std::nullopt) {
        return {Extra{scope, category, std::move(parentRef)}};
    }

    [[nodiscard]] bool isEpisode() const noexcept { return std::holds_alternative<Episode>(value); }
    [[nodiscard]] bool isFilm() const noexcept { return std::holds_alternative<Film>(value); }
    [[nodiscard]] bool isTVAlternateCut() const noexcept { return std::holds_alternative<TVAlternateCut>(value); }
    [[nodiscard]] bool isExtra() const noexcept { return std::holds_alternative<Extra>(value); }

    // The payload of the case, or null for any other case.
    [[nodiscard]] const Film* asFilm() const noexcept { return std::get_if<Film>(&value); }
    [[nodiscard]] Film* asFilm() noexcept { return std::get_if<Film>(&value); }
    [[nodiscard]] const TVAlternateCut* asTVAlternateCut() const noexcept { return std::get_if<TVAlternateCut>(&value); }
    [[nodiscard]] TVAlternateCut* asTVAlternateCut() noexcept { return std::get_if<TVAlternateCut>(&value); }
    [[nodiscard]] const Extra* asExtra() const noexcept { return std::get_if<Extra>(&value); }
    [[nodiscard]] Extra* asExtra() noexcept { return std::get_if<Extra>(&value); }

    // "Film · Edition", "Alternative Version · Label", the extra's category word or "TV Episode".
    [[nodiscard]] std::string displayName() const;
    [[nodiscard]] PickerKind pickerKind() const noexcept;

    bool operator==(const MediaKind&) const = default;
};

[[nodiscard]] std::string_view rawValue(MediaKind::PickerKind kind) noexcept;

template <>
struct CaseList<MediaKind::PickerKind> {
    static constexpr std::array cases{
        MediaKind::PickerKind::film,
        MediaKind::PickerKind::episode,
        MediaKind::PickerKind::extra,
        MediaKind::PickerKind::alternativeVersion,
    };
};

KeyedCoding::Json encodeKeyed(const ParentRef& value);
ParentRef decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ParentRef>);
KeyedCoding::Json encodeKeyed(const MediaKind& value);
MediaKind decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<MediaKind>);

} // namespace tessary
