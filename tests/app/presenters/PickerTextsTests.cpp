/*
 * Checks the wording of the artwork picker: its title, the description and label of each tab, the
 * note on shared artwork, and the badges on the picture cards. Small builders make film and
 * episode metadata with optional parts left out, because much of the wording depends on what is
 * missing. Tabs are taken from the real tab lists, so the texts are tested against the slots and
 * scopes the picker offers. The last tests cover the choice between loading, grid and empty, the
 * column counts and the card badges.
 */
#include "presenters/picker/ArtworkPickerTexts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

namespace Sheet = ArtworkPickerSheet;
using Sheet::SlotTab;

// Without a year the release date is not set at all, which is how the title comes to lose its
// brackets.
MediaMetadata film(std::string title, std::optional<std::int64_t> year) {
    MediaMetadata metadata{.kind = MediaKind::film()};
    metadata.item.title = std::move(title);
    if (year) {
        metadata.item.releaseDate = PartialDate{.year = *year};
    }
    return metadata;
}

// Each absent argument leaves out the whole part it belongs to: no series means no collection, no
// season means no season record. The item title differs from the series names used here, so a test
// can tell which of the two a text was built from.
MediaMetadata episode(std::optional<std::string> series, std::optional<std::int64_t> season,
                      std::optional<std::int64_t> number) {
    MediaMetadata metadata{.kind = MediaKind::episode()};
    metadata.item.title = "The Lighthouse";
    metadata.item.episodeNumber = number;
    if (series) {
        metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = *series};
    }
    if (season) {
        metadata.season = SeasonMetadata{.number = *season, .title = "Season " + std::to_string(*season)};
    }
    return metadata;
}

// The result refers into the list that tabsFor supplies, so that list has to outlive this call. A
// mistyped id does not fail here but gives the first tab, and the test would then check the wrong
// one.
const SlotTab& tab(const MediaKind& kind, const std::string& id) {
    return Sheet::tabOrFirst(Sheet::tabsFor(kind), id);
}

TEST(PickerTexts, TitleByKind) {
    auto filmExtra = film("Night Harbour", 1987);
    filmExtra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette);
    auto seriesExtra = episode("Night Harbour", 2, 5);
    seriesExtra.kind = MediaKind::extra(ExtraScope::series, ExtraCategory::featurette);
    // The episode form needs both season and number; if either is absent, the item's own title is
    // used. A missing series does not trigger that fallback and leaves an empty name before the
    // dot. Extras follow their scope: the film's extra reads like a film, the series extra like an
    // episode.
    const std::vector<std::pair<MediaMetadata, std::string>> cases{
        {film("Night Harbour", 1987), "Night Harbour (1987)"},
        {film("Night Harbour", std::nullopt), "Night Harbour"},
        {filmExtra, "Night Harbour (1987)"},
        {episode("Night Harbour", 2, 5), "Night Harbour \u00B7 S2 E5"},
        {episode(std::nullopt, 2, 5), " \u00B7 S2 E5"},
        {episode("Night Harbour", 2, std::nullopt), "The Lighthouse"},
        {episode("Night Harbour", std::nullopt, 5), "The Lighthouse"},
        {seriesExtra, "Night Harbour \u00B7 S2 E5"},
    };
    for (const auto& [metadata, expected] : cases) {
        EXPECT_EQ(Sheet::pickerTitle(metadata), "Choose Artwork \u2014 " + expected);
    }
}

TEST(PickerTexts, SlotDescriptions) {
    const auto filmKind = MediaKind::film();
    const auto episodeKind = MediaKind::episode();
    const auto movie = film("Night Harbour", 1987);
    const auto show = episode("Night Harbour", 3, 5);
    struct Case {
        const SlotTab& tab;
        MediaMetadata metadata;
        bool videoNamed;
        std::string expected;
    };
    // The part shared by the four season backdrop cases, which differ just in the file name put
    // before it.
    const std::string seasonFanart =
        "-fanart.jpg: Plex's background for this season (its phone apps may show the square background instead). "
        "Choose a still from the season or a series backdrop.";
    // The videoNamed flag changes the file name for a film's landscape and clear logo:
    // landscape.jpg becomes <video>-landscape.jpg. The season backdrop takes its name from the
    // season number, padded to two digits, so 3 gives season03 and 12 stays season12. Season 0
    // becomes season-specials, and a missing season counts as 1, giving season01.
    const std::vector<Case> cases{
        {tab(filmKind, "poster"), movie, true, "Embedded as cover.jpg (+ small copy) and saved as film poster sidecars."},
        {tab(filmKind, "fanart"), movie, false,
         "Textless 16:9 backdrop \u2014 embedded as fanart.jpg and saved in the film folder."},
        {tab(filmKind, "landscape"), movie, false, "Embedded as cover_land.jpg and saved as landscape.jpg."},
        {tab(filmKind, "landscape"), movie, true, "Embedded as cover_land.jpg and saved as <video>-landscape.jpg."},
        {tab(filmKind, "clearlogo"), movie, false, "Transparent PNG logo \u2014 embedded and saved as clearlogo.png."},
        {tab(filmKind, "clearlogo"), movie, true,
         "Transparent PNG logo \u2014 embedded and saved as <video>-clearlogo.png."},
        {tab(filmKind, "square"), movie, true,
         "Film folder square.jpg: the background on the film's page in Plex's phone and tablet apps. Choose a "
         "backdrop to crop square."},
        {tab(episodeKind, "still"), show, true,
         "Embedded as cover_land.jpg (+ small copy) and saved beside this episode."},
        {tab(episodeKind, "episode-backdrop"), show, false,
         "The background Plex's TV apps show behind this episode, saved as <episode>-fanart.jpg and sent to Plex. "
         "Without one, the still is used. Choose a still from this episode or season, or a series backdrop."},
        {tab(episodeKind, "series-poster"), show, false,
         "Series folder poster.jpg and season-all-poster.jpg (never embedded inside episodes)."},
        {tab(episodeKind, "series-fanart"), show, false, "Series folder fanart.jpg sidecar."},
        {tab(episodeKind, "series-logo"), show, false, "Series folder clearlogo.png sidecar."},
        {tab(episodeKind, "series-square"), show, false,
         "Series folder square.jpg: the background on the show's page in Plex's phone and tablet apps. Choose a "
         "backdrop to crop square."},
        {tab(episodeKind, "season-poster"), show, false, "Season poster sidecars in the series and season folders."},
        {tab(episodeKind, "season-fanart"), show, false, "Series folder season03" + seasonFanart},
        {tab(episodeKind, "season-fanart"), episode("S", 0, 1), false, "Series folder season-specials" + seasonFanart},
        {tab(episodeKind, "season-fanart"), episode("S", 12, 1), false, "Series folder season12" + seasonFanart},
        {tab(episodeKind, "season-fanart"), episode("S", std::nullopt, 1), false,
         "Series folder season01" + seasonFanart},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sheet::slotDescription(c.tab, c.metadata, c.videoNamed), c.expected) << c.tab.id;
    }

    // A film's extra takes the film's landscape texts, any other the episode's.
    auto filmExtra = movie;
    filmExtra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    // This tab has the same id and slot as an episode's still, so the metadata's kind has to
    // decide between the two texts.
    const auto& extraStill = tab(filmExtra.kind, "still");
    EXPECT_EQ(Sheet::slotDescription(extraStill, filmExtra, true),
              "Embedded as cover_land.jpg and saved as <video>-landscape.jpg.");
    auto cut = show;
    cut.kind = MediaKind::tvAlternateCut("Extended");
    EXPECT_EQ(Sheet::slotDescription(tab(cut.kind, "still"), cut, true),
              "Embedded as cover_land.jpg (+ small copy) and saved beside this episode.");
    // A pair no tab offers.
    const SlotTab banner{"x", "X", ArtworkSlotKind::banner, SlotTab::TabScope::season, SlotTab::CardAspect::logo};
    // A combination of slot and scope without a text of its own gets this general sentence instead
    // of an empty one.
    EXPECT_EQ(Sheet::slotDescription(banner, show, false), "TMDB artwork ranked by your rules.");
}

TEST(PickerTexts, TabLabelShowsNoZeroCount) {
    const auto& poster = tab(MediaKind::film(), "poster");
    // A count of zero drops the brackets too, so the label is the bare title.
    EXPECT_EQ(Sheet::tabLabel(poster, 0), "Poster");
    EXPECT_EQ(Sheet::tabLabel(poster, 12), "Poster (12)");
}

TEST(PickerTexts, SharedArtworkNote) {
    const auto kind = MediaKind::episode();
    const auto show = episode("Example Show", 2, 1);
    const auto prefix = std::string("Shared artwork: choosing this image updates sidecars for all ");
    // An item tab changes no other episode, so there is no note, whatever the count.
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "still"), show, 8), std::nullopt);
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "series-poster"), show, 8),
              prefix + "8 episodes of Example Show in your list.");
    // The scope picks the name: a series tab uses the collection title, a season tab the season
    // title. Just a count of 1 takes the singular; 0 below is plural again.
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "season-fanart"), show, 1),
              prefix + "1 episode of Season 2 in your list.");
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "series-logo"), show, 0),
              prefix + "0 episodes of Example Show in your list.");
    // With neither collection nor season set, the note must fall back to "this series" or "this
    // season" instead of leaving a gap in the sentence.
    const auto bare = episode(std::nullopt, std::nullopt, 1);
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "series-square"), bare, 2),
              prefix + "2 episodes of this series in your list.");
    // The count is printed without a thousands separator.
    EXPECT_EQ(Sheet::sharedArtworkNote(tab(kind, "season-poster"), bare, 1000),
              prefix + "1000 episodes of this season in your list.");

    // The target scope keeps the tab's own slot: square stays square here, although the request
    // for its pictures asks for fanart.
    EXPECT_EQ(Sheet::targetScope(tab(kind, "season-fanart")), ArtworkPickerTargetScope::season(ArtworkSlotKind::fanart));
    EXPECT_EQ(Sheet::targetScope(tab(kind, "series-square")), ArtworkPickerTargetScope::series(ArtworkSlotKind::square));
    EXPECT_EQ(Sheet::targetScope(tab(kind, "episode-backdrop")),
              ArtworkPickerTargetScope::item(ArtworkSlotKind::episodeBackdrop));
}

TEST(PickerTexts, StateAreaAndColumns) {
    // Loading shows just while there is nothing to display. With 3 pictures already there the grid
    // stays up during a load, and the empty state needs the load to be over.
    EXPECT_EQ(Sheet::stateArea(true, 0), Sheet::StateArea::loading);
    EXPECT_EQ(Sheet::stateArea(true, 3), Sheet::StateArea::grid);
    EXPECT_EQ(Sheet::stateArea(false, 3), Sheet::StateArea::grid);
    EXPECT_EQ(Sheet::stateArea(false, 0), Sheet::StateArea::empty);
    EXPECT_EQ(Sheet::gridColumns(SlotTab::CardAspect::portrait), 5);
    EXPECT_EQ(Sheet::gridColumns(SlotTab::CardAspect::landscape), 3);
    EXPECT_EQ(Sheet::gridColumns(SlotTab::CardAspect::logo), 3);
}

ArtworkCandidate candidate(std::int64_t width, std::int64_t height, std::optional<std::string> language) {
    return {.id = "tmdb:x", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster, .imageURL = "http://x/a.png",
            .language = std::move(language), .width = width, .height = height};
}

TEST(PickerTexts, CardBadges) {
    using Status = Sheet::CardBadges::Status;
    struct Case {
        ArtworkCandidate candidate;
        ArtworkSlotKind slot;
        bool isBest;
        Status status;
        std::string language;
        bool hasLanguage;
        std::string size;
    };
    // Needs cropping depends on the slot's shape with some tolerance: 1000 by 1005 passes as
    // square, and 12000 by 6750 is exactly 16:9. A size of 0 by 0 has no ratio and gets no
    // cropping badge. A language code without a known name is shown in capitals, so "zz" gives
    // "ZZ", while no language reads "No text" and leaves hasLanguage false.
    const std::vector<Case> cases{
        {candidate(2000, 3000, "en"), ArtworkSlotKind::poster, true, Status::bestMatch, "English", true,
         "2000 \u00D7 3000"},
        {candidate(2000, 3000, "en"), ArtworkSlotKind::poster, false, Status::none, "English", true, "2000 \u00D7 3000"},
        // Cropping wins over the best place.
        {candidate(1000, 1000, std::nullopt), ArtworkSlotKind::fanart, true, Status::needsCropping, "No text", false,
         "1000 \u00D7 1000"},
        // A square picture fits the square slot, a backdrop does not.
        {candidate(1000, 1005, "fr"), ArtworkSlotKind::square, true, Status::bestMatch, "French", true,
         "1000 \u00D7 1005"},
        {candidate(1920, 1080, "de"), ArtworkSlotKind::square, false, Status::needsCropping, "German", true,
         "1920 \u00D7 1080"},
        // Logos never need cropping.
        {candidate(800, 310, "en"), ArtworkSlotKind::clearlogo, false, Status::none, "English", true, "800 \u00D7 310"},
        {candidate(0, 0, std::nullopt), ArtworkSlotKind::fanart, false, Status::none, "No text", false, "0 \u00D7 0"},
        {candidate(12000, 6750, "zz"), ArtworkSlotKind::fanart, false, Status::none, "ZZ", true, "12000 \u00D7 6750"},
    };
    for (const auto& c : cases) {
        const auto badges = Sheet::cardBadges(c.candidate, c.slot, c.isBest);
        EXPECT_EQ(badges.status, c.status) << c.size;
        EXPECT_EQ(badges.languageText, c.language) << c.size;
        EXPECT_EQ(badges.hasLanguage, c.hasLanguage) << c.size;
        EXPECT_EQ(badges.sizeText, c.size);
    }
    EXPECT_EQ(Sheet::statusBadgeText(Status::needsCropping), "Needs cropping");
    EXPECT_EQ(Sheet::statusBadgeText(Status::bestMatch), "Best match");
}

} // namespace
} // namespace tessary
