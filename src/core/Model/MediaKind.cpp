/*
 * Turns the media kind of a file, a variant of episode, film, alternative cut of a TV episode and
 * extra, into display text, a picker choice and keyed JSON, and reads it back from JSON. The
 * display name, the picker choice and the encoder each visit the variant with one overload per
 * alternative, so an alternative added to it does not compile until each visitor handles it.
 * Decoding has no such check: it picks the alternative by the case name stored in the JSON. The
 * encoder and decoder of a type must therefore change together, as they share only the spelling of
 * their names.
 */
#include "Model/MediaKind.hpp"

#include <fmt/format.h>

namespace tessary {

using KeyedCoding::Json;
using KeyedCoding::ObjectReader;
using KeyedCoding::ObjectWriter;

std::string_view rawValue(ExtraScope scope) noexcept {
    switch (scope) {
    case ExtraScope::episode: return "episode";
    case ExtraScope::season: return "season";
    case ExtraScope::series: return "series";
    case ExtraScope::film: return "film";
    }
    // Reached only by a value that has no case above, such as one cast from an integer; the result
    // is then an empty view. Without a default label, compilers can warn when an enumerator has no
    // case.
    return {};
}

std::string_view rawValue(ExtraCategory category) noexcept {
    switch (category) {
    case ExtraCategory::behindTheScenes: return "Behind the Scenes";
    case ExtraCategory::deletedScene: return "Deleted Scene";
    case ExtraCategory::featurette: return "Featurette";
    case ExtraCategory::interview: return "Interview";
    case ExtraCategory::scene: return "Scene";
    // The enumerator ends in an underscore because "short" is a C++ keyword; the text does not
    // carry it.
    case ExtraCategory::short_: return "Short";
    case ExtraCategory::trailer: return "Trailer";
    case ExtraCategory::other: return "Extra";
    }
    return {};
}

std::string_view rawValue(MediaKind::PickerKind kind) noexcept {
    switch (kind) {
    case MediaKind::PickerKind::film: return "Film";
    case MediaKind::PickerKind::episode: return "TV Episode";
    case MediaKind::PickerKind::extra: return "Extra";
    case MediaKind::PickerKind::alternativeVersion: return "Alternative Version";
    }
    return {};
}

// An episode reference needs both numbers: season 1, episode 2 and the title "Pilot" give "Extra
// for S01E02 — Pilot", and the year is left out. With only one of the two set, that number is
// ignored and the title is used, followed by the year in brackets if there is one.
std::string ParentRef::commentSummary() const {
    if (seasonNumber && episodeNumber) {
        // Two digits are a minimum width, so episode 100 gives "E100" and nothing is cut off.
        const std::string code = fmt::format("S{:02}E{:02}", *seasonNumber, *episodeNumber);
        if (title.empty()) return "Extra for " + code;
        return "Extra for " + code + " \u2014 " + title;
    }
    if (!year) return "Extra for " + title;
    return "Extra for " + title + " (" + std::to_string(*year) + ")";
}

namespace {

constexpr std::string_view separator = " \u00B7 ";

// An absent text and an empty one count alike, so an empty edition neither leaves a dangling
// separator in the display name nor changes the picker kind.
bool presentAndNotEmpty(const std::optional<std::string>& text) noexcept {
    return text && !text->empty();
}

} // namespace

std::string MediaKind::displayName() const {
    struct Visitor {
        std::string operator()(const Episode&) const { return "TV Episode"; }
        std::string operator()(const Film& film) const {
            // The edition wins over the version label: with both set, the label is not shown.
            if (presentAndNotEmpty(film.edition)) return "Film" + std::string(separator) + *film.edition;
            if (presentAndNotEmpty(film.versionLabel)) return "Film" + std::string(separator) + *film.versionLabel;
            return "Film";
        }
        std::string operator()(const TVAlternateCut& cut) const {
            if (cut.versionLabel.empty()) return "Alternative Version";
            return "Alternative Version" + std::string(separator) + cut.versionLabel;
        }
        std::string operator()(const Extra& extra) const { return std::string(rawValue(extra.category)); }
    };
    return std::visit(Visitor{}, value);
}

// Can differ from the display name: a film with an edition is picked as an alternative version,
// yet its display name still starts with "Film".
MediaKind::PickerKind MediaKind::pickerKind() const noexcept {
    struct Visitor {
        PickerKind operator()(const Episode&) const noexcept { return PickerKind::episode; }
        // Only an edition makes a film an alternative version; a version label alone does not.
        PickerKind operator()(const Film& film) const noexcept {
            return presentAndNotEmpty(film.edition) ? PickerKind::alternativeVersion : PickerKind::film;
        }
        PickerKind operator()(const TVAlternateCut&) const noexcept { return PickerKind::alternativeVersion; }
        PickerKind operator()(const Extra&) const noexcept { return PickerKind::extra; }
    };
    return std::visit(Visitor{}, value);
}

Json encodeKeyed(const ParentRef& value) {
    return ObjectWriter{}
        .field("title", value.title)
        .field("year", value.year)
        .field("seasonNumber", value.seasonNumber)
        .field("episodeNumber", value.episodeNumber)
        .done();
}

ParentRef decodeKeyed(const Json& json, KeyedCoding::Tag<ParentRef>) {
    const ObjectReader in(json);
    return ParentRef{
        .title = in.field<std::string>("title"),
        .year = in.field<std::optional<std::int64_t>>("year"),
        .seasonNumber = in.field<std::optional<std::int64_t>>("seasonNumber"),
        .episodeNumber = in.field<std::optional<std::int64_t>>("episodeNumber"),
    };
}

Json encodeKeyed(const MediaKind& value) {
    struct Visitor {
        Json operator()(const MediaKind::Episode&) const { return KeyedCoding::unionCase("episode"); }
        Json operator()(const MediaKind::Film& film) const {
            return KeyedCoding::unionCase(
                "film", ObjectWriter{}.field("edition", film.edition).field("versionLabel", film.versionLabel).done());
        }
        Json operator()(const MediaKind::TVAlternateCut& cut) const {
            return KeyedCoding::unionCase("tvAlternateCut", ObjectWriter{}.field("versionLabel", cut.versionLabel).done());
        }
        Json operator()(const MediaKind::Extra& extra) const {
            return KeyedCoding::unionCase("extra", ObjectWriter{}
                                                       .field("scope", extra.scope)
                                                       .field("category", extra.category)
                                                       .field("parentRef", extra.parentRef)
                                                       .done());
        }
    };
    return std::visit(Visitor{}, value.value);
}

MediaKind decodeKeyed(const Json& json, KeyedCoding::Tag<MediaKind>) {
    const auto [name, payload] = KeyedCoding::readUnionCase(json, {"episode", "film", "tvAlternateCut", "extra"});
    // Built before the name is looked at, so an episode's payload passes through here too, though
    // no field of it is read.
    const ObjectReader in(payload);
    if (name == "episode") return MediaKind::episode();
    if (name == "film") {
        return MediaKind::film(in.field<std::optional<std::string>>("edition"),
                               in.field<std::optional<std::string>>("versionLabel"));
    }
    if (name == "tvAlternateCut") return MediaKind::tvAlternateCut(in.field<std::string>("versionLabel"));
    // Whatever name is left is taken as "extra" without a comparison, so a case added to the list
    // above needs its own branch before this line.
    return MediaKind::extra(in.field<ExtraScope>("scope"), in.field<ExtraCategory>("category"),
                            in.field<std::optional<ParentRef>>("parentRef"));
}

} // namespace tessary
