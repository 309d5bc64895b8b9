/*
 * Checks how a queued file becomes the rows of the artwork card. slotsFor turns the file's kind
 * and metadata into an ordered list of slots, and slotView turns one slot, the file and a TMDB
 * flag into texts and button states. A slot points at pictures inside the file's metadata instead
 * of holding copies, so the file must outlive its slots and stay where it is. The texts for empty
 * slots, sizes and fallbacks are also tested directly, and the last test ties the slots to the
 * picker's tabs.
 */
#include "presenters/media/ArtworkCard.hpp"
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace tessary {
namespace {

using ArtworkCard::Slot;
using ArtworkCard::ThumbAspect;
using K = ArtworkSlotKind;
using S = ArtworkPickerTargetScope;

// The data is three filler bytes, not an image, so this suits code that reads the size, type and
// label but not code that decodes.
ArtworkAsset picture(std::string label, std::optional<std::int64_t> width = 1920,
                     std::optional<std::int64_t> height = 1080, std::string mime = "image/jpeg") {
    return {.data = {1, 2, 3}, .mimeType = std::move(mime), .width = width, .height = height,
            .sourceLabel = std::move(label)};
}

// Ready matters here: slotView turns off choosing, removing and drops for a file that is still
// being read.
QueuedFileItem fileOfKind(MediaKind kind) {
    QueuedFileItem item;
    item.status = QueuedFileStatus::ready;
    item.metadata.kind = std::move(kind);
    return item;
}

// Passing nullopt leaves the season metadata out altogether, which is not the same as season 0:
// the file prefix is "season01" for the first and "season-specials" for the second.
QueuedFileItem episode(std::optional<std::int64_t> season = 1) {
    auto item = fileOfKind(MediaKind::episode());
    item.metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    if (season) {
        item.metadata.season = SeasonMetadata{.number = *season, .title = "Season"};
    }
    return item;
}

// Takes the item by value, so the caller's own item stays unmatched. The match info says film even
// when the item is an episode, yet the tests below expect episode and series wording, so the texts
// must follow the media kind and not this flag.
QueuedFileItem matched(QueuedFileItem item) {
    item.matchStatus = MatchStatus::matched(MatchInfo{.method = MatchMethod::byID, .isFilm = true, .tmdbID = 1, .title = "T"});
    return item;
}

using Row = std::tuple<std::string, std::string, std::string, K, S, ThumbAspect>;

// Flattens the slots to tuples so that a whole list, order included, compares in one step. Asset
// and fallback pointers are left out; the fallback tests below look at those.
std::vector<Row> rows(const std::vector<Slot>& cardSlots) {
    std::vector<Row> out;
    for (const auto& slot : cardSlots) {
        // The slot kind is held twice, on the slot and in its scope, and the two must agree, since
        // some calls take both.
        EXPECT_EQ(slot.slot, slot.scope.slot) << slot.pickerTabID;
        out.emplace_back(slot.pickerTabID, slot.title, slot.subtitle, slot.slot, slot.scope, slot.aspect);
    }
    return out;
}

// The result refers into the vector passed in, so that vector must still exist when it is read.
// Callers keep the list in a local, or copy the slot with plain auto before a temporary list is
// gone. An unknown tab throws, since there is no slot to return.
const Slot& slotNamed(const std::vector<Slot>& cardSlots, const std::string& tab) {
    for (const auto& slot : cardSlots) {
        if (slot.pickerTabID == tab) {
            return slot;
        }
    }
    throw std::runtime_error("no slot " + tab);
}

TEST(MediaArtworkCard, SlotsOfEachKindInTheCardsOrderWithTheirCaptions) {
    const auto film = fileOfKind(MediaKind::film("Director's Cut", "Extended"));
    // The comparison is ordered, so moving a slot in the card breaks this test even when its texts
    // stay the same.
    EXPECT_EQ(rows(ArtworkCard::slotsFor(film, false, false)),
              (std::vector<Row>{
                  {"poster", "Poster", "In file (cover.jpg + small copy) & sidecars", K::poster, S::item(K::poster),
                   ThumbAspect::portrait},
                  {"landscape", "Landscape Still", "In file (cover_land.jpg) & landscape.jpg", K::landscape,
                   S::item(K::landscape), ThumbAspect::landscape},
                  {"fanart", "Backdrop", "In file (fanart.jpg) & folder backdrops", K::fanart, S::item(K::fanart),
                   ThumbAspect::landscape},
                  {"clearlogo", "Clear Logo", "Transparent PNG \u00B7 In file & clearlogo.png", K::clearlogo,
                   S::item(K::clearlogo), ThumbAspect::logo},
                  {"square", "Square Background", "Sidecar square.jpg \u00B7 Plex phones and tablets", K::square,
                   S::item(K::square), ThumbAspect::square},
              }));
    // The second argument changes the sidecar names in the captions from "landscape.jpg" to
    // "-landscape.jpg", and likewise for the logo. Indexes 1 and 3 are the landscape and clear
    // logo slots in the order just checked.
    const auto named = ArtworkCard::slotsFor(film, true, false);
    EXPECT_EQ(named[1].subtitle, "In file (cover_land.jpg) & -landscape.jpg");
    EXPECT_EQ(named[3].subtitle, "Transparent PNG \u00B7 In file & -clearlogo.png");

    // An episode's slots span three levels: item, series and season. Poster and fanart each occur
    // at two of them, so the slot kind alone doesn't identify a row; the tab id does. Season 4
    // also reaches the season backdrop's caption, as season04.
    EXPECT_EQ(rows(ArtworkCard::slotsFor(episode(4), false, false)),
              (std::vector<Row>{
                  {"still", "Episode Still", "In file (cover_land.jpg + small copy) & 2 sidecars", K::landscape,
                   S::item(K::landscape), ThumbAspect::landscape},
                  {"episode-backdrop", "Episode Backdrop",
                   "Sidecar -fanart.jpg \u00B7 sent to Plex as the episode's background", K::episodeBackdrop,
                   S::item(K::episodeBackdrop), ThumbAspect::landscape},
                  {"series-poster", "Series Poster", "Shared sidecar \u00B7 poster.jpg (never embedded)", K::poster,
                   S::series(K::poster), ThumbAspect::portrait},
                  {"season-poster", "Season Poster", "Shared sidecar \u00B7 season poster in folders", K::poster,
                   S::season(K::poster), ThumbAspect::portrait},
                  {"series-fanart", "Series Backdrop", "Shared sidecar \u00B7 series folder fanart.jpg", K::fanart,
                   S::series(K::fanart), ThumbAspect::landscape},
                  {"season-fanart", "Season Backdrop", "Shared sidecar \u00B7 series folder season04-fanart.jpg",
                   K::fanart, S::season(K::fanart), ThumbAspect::landscape},
                  {"series-logo", "Clear Logo", "Shared sidecar \u00B7 series folder clearlogo.png", K::clearlogo,
                   S::series(K::clearlogo), ThumbAspect::logo},
                  {"series-square", "Square Background",
                   "Shared sidecar \u00B7 series folder square.jpg \u00B7 Plex phones and tablets", K::square,
                   S::series(K::square), ThumbAspect::square},
              }));

    // Alternate cuts and extras get this single slot. It keeps the "still" tab id of an episode,
    // but its title and caption differ.
    const Row still{"still", "Still", "In file (cover_land.jpg + small copy) & sidecar .jpg", K::landscape,
                    S::item(K::landscape), ThumbAspect::landscape};
    for (const auto& kind : {MediaKind::tvAlternateCut("Original Broadcast"),
                             MediaKind::extra(ExtraScope::film, ExtraCategory::trailer),
                             MediaKind::extra(ExtraScope::season, ExtraCategory::featurette)}) {
        EXPECT_EQ(rows(ArtworkCard::slotsFor(fileOfKind(kind), false, false)), std::vector<Row>{still});
    }
    EXPECT_EQ(ArtworkCard::trailingNote(ArtworkCard::kindGroup(film.metadata.kind)),
              "Drop an image or pick from TMDB \u00B7 Small copy added last for VLC");
}

TEST(MediaArtworkCard, SeasonFilePrefix) {
    // A missing season number counts as season 1.
    EXPECT_EQ(ArtworkCard::seasonFilePrefix(episode(std::nullopt)), "season01");
    // Season 0 gets a word instead of "season00".
    EXPECT_EQ(ArtworkCard::seasonFilePrefix(episode(0)), "season-specials");
    EXPECT_EQ(ArtworkCard::seasonFilePrefix(episode(4)), "season04");
    // Padding to two digits never shortens a longer number.
    EXPECT_EQ(ArtworkCard::seasonFilePrefix(episode(123)), "season123");
}

TEST(MediaArtworkCard, EpisodeSlotsTakeFolderPicturesBeforeTheirOwnAndFallBackInOrder) {
    // No series folder pictures are set yet, so this first part shows what the slots take from the
    // episode's own artwork.
    auto item = episode();
    item.metadata.artwork.poster = picture("own-poster.jpg");
    item.metadata.artwork.fanart = picture("own-fanart.jpg");
    item.metadata.artwork.landscape = picture("still.jpg");
    {
        const auto cardSlots = ArtworkCard::slotsFor(item, false, false);
        // Without folder pictures, the series and season posters both point at the one poster the
        // episode has. The comparison is by address, so a copy with equal content would fail.
        EXPECT_EQ(slotNamed(cardSlots, "series-poster").asset, &*item.metadata.artwork.poster);
        EXPECT_EQ(slotNamed(cardSlots, "season-poster").asset, &*item.metadata.artwork.poster);
        const auto& seasonFanart = slotNamed(cardSlots, "season-fanart");
        EXPECT_EQ(seasonFanart.asset, nullptr);
        EXPECT_EQ(seasonFanart.fallback, &*item.metadata.artwork.fanart);
        EXPECT_EQ(seasonFanart.fallbackNote, "Series backdrop until you choose one");
        const auto& backdrop = slotNamed(cardSlots, "episode-backdrop");
        EXPECT_EQ(backdrop.asset, nullptr);
        // The episode backdrop falls back to the episode's still, although a fanart picture is
        // present too.
        EXPECT_EQ(backdrop.fallback, &*item.metadata.artwork.landscape);
        EXPECT_EQ(slotNamed(cardSlots, "series-square").fallback, &*item.metadata.artwork.fanart);
    }
    // Slots are worked out when slotsFor runs, so folder pictures set now don't reach the earlier
    // list. That list ends with its block, and a new one is built below.
    item.metadata.artwork.seriesArt = FolderArtworkBundle{.poster = picture("series-poster.jpg"),
                                                          .fanart = picture("series-fanart.jpg")};
    const auto cardSlots = ArtworkCard::slotsFor(item, false, false);
    EXPECT_EQ(slotNamed(cardSlots, "series-poster").asset, &*item.metadata.artwork.seriesArt->poster);
    // A poster in the series bundle replaces the episode's own for the series slot only; the
    // season poster keeps the episode's own.
    EXPECT_EQ(slotNamed(cardSlots, "season-poster").asset, &*item.metadata.artwork.poster);
    // The season backdrop and the square both move to the series fanart, so a folder picture goes
    // before the episode's own as a fallback too.
    EXPECT_EQ(slotNamed(cardSlots, "season-fanart").fallback, &*item.metadata.artwork.seriesArt->fanart);
    EXPECT_EQ(slotNamed(cardSlots, "series-square").fallback, &*item.metadata.artwork.seriesArt->fanart);
}

TEST(MediaArtworkCard, FilmSquareFallsBackToTheBackdropOnlyWithTheOptionalPictures) {
    auto film = fileOfKind(MediaKind::film());
    film.metadata.artwork.fanart = picture("fanart.jpg", 3840, 2160);
    // Plain auto copies the slot out of the temporary list. Its fallback pointer stays good
    // because it points into film, not into the list.
    const auto on = slotNamed(ArtworkCard::slotsFor(film, false, true), "square");
    EXPECT_EQ(on.fallback, &*film.metadata.artwork.fanart);
    // The centre square of a 3840 by 2160 backdrop would be 2160 a side, but the line stops at
    // 2000.
    EXPECT_EQ(ArtworkCard::slotView(on, film, true).secondLine, "2000 \u00D7 2000 \u00B7 Centre of the backdrop");
    const auto off = slotNamed(ArtworkCard::slotsFor(film, false, false), "square");
    EXPECT_EQ(off.fallback, nullptr);
    // With the third argument of slotsFor false, the same fanart is no longer offered, and the row
    // falls to the square's empty text.
    EXPECT_EQ(ArtworkCard::slotView(off, matched(film), true).secondLine, "Plex keeps its own until you choose one");
}

TEST(MediaArtworkCard, EmptySlotTexts) {
    auto film = matched(fileOfKind(MediaKind::film()));
    // Copied after matching, so the two films differ only in the poster being marked as edited.
    // That alone turns the TMDB text into the plain drop text, as the last row of the table shows.
    auto edited = film;
    edited.editedArtworkSlots.insert(K::poster);
    const auto show = matched(episode());
    const auto filmExtra = matched(fileOfKind(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)));
    const auto cut = matched(fileOfKind(MediaKind::tvAlternateCut("Cut")));
    const std::string drop = "Drop an image here";
    // The rows point at the locals above, so those must outlive the table. The TMDB text takes its
    // last word from the scope and kind: film, series, season or episode, where an alternate cut
    // reads as an episode and a film extra as a film. Season backdrops, episode backdrops and
    // clear logos get the plain text even for a matched file.
    const std::vector<std::tuple<const QueuedFileItem*, S, std::string>> cases{
        {&film, S::item(K::poster), "TMDB has no 2:3 poster for this film. Choose one to crop."},
        {&film, S::item(K::fanart), "TMDB has no 16:9 backdrop for this film. Choose one to crop."},
        {&film, S::item(K::landscape), "TMDB has no 16:9 landscape image for this film. Choose one to crop."},
        {&filmExtra, S::item(K::landscape), "TMDB has no 16:9 landscape image for this film. Choose one to crop."},
        {&cut, S::item(K::landscape), "TMDB has no 16:9 still for this episode. Choose one to crop."},
        {&show, S::item(K::landscape), "TMDB has no 16:9 still for this episode. Choose one to crop."},
        {&show, S::series(K::poster), "TMDB has no 2:3 poster for this series. Choose one to crop."},
        {&show, S::series(K::fanart), "TMDB has no 16:9 backdrop for this series. Choose one to crop."},
        {&show, S::season(K::poster), "TMDB has no 2:3 poster for this season. Choose one to crop."},
        {&show, S::season(K::fanart), drop},
        {&show, S::item(K::episodeBackdrop), drop},
        {&show, S::series(K::clearlogo), drop},
        {&film, S::item(K::clearlogo), drop},
        {&film, S::item(K::square), "Plex keeps its own until you choose one"},
        {&edited, S::item(K::poster), drop},
    };
    for (const auto& [item, scope, text] : cases) {
        // The slot kind goes in both by itself and inside the scope, and both come from the same
        // row, so they can't disagree here.
        EXPECT_EQ(ArtworkCard::emptySlotMessage(*item, scope.slot, scope), text)
            << rawValue(scope.slot) << " at level " << static_cast<int>(scope.level);
    }
    // TMDB can't be said to lack a poster for a file that was never matched, so the poster gets
    // the plain text. The square's text doesn't depend on a match.
    const auto unmatched = fileOfKind(MediaKind::film());
    EXPECT_EQ(ArtworkCard::emptySlotMessage(unmatched, K::poster, S::item(K::poster)), drop);
    EXPECT_EQ(ArtworkCard::emptySlotMessage(unmatched, K::square, S::item(K::square)),
              "Plex keeps its own until you choose one");
}

TEST(MediaArtworkCard, TMDBIdentityForArtwork) {
    // Takes the item by value and returns the changed copy, so each row of the table has its own
    // file.
    auto withID = [](QueuedFileItem item, std::string id) {
        item.metadata.externalIDs.tmdb = std::move(id);
        return item;
    };
    // The id goes on the collection here, not on the file itself; for an episode that is the place
    // that counts.
    auto seriesWithID = episode();
    seriesWithID.metadata.collection->externalIDs.tmdb = "tv/1399";
    auto noCollection = episode();
    noCollection.metadata.collection.reset();
    // An id is accepted bare or with a "movie/" or "tv/" prefix. A match status is enough without
    // any id, as the last two rows show, and an episode with no collection simply has no identity.
    const std::vector<std::pair<QueuedFileItem, bool>> cases{
        {withID(fileOfKind(MediaKind::film()), "603"), true},
        {withID(fileOfKind(MediaKind::film()), "movie/603"), true},
        {withID(fileOfKind(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)), "603"), true},
        {fileOfKind(MediaKind::film()), false},
        {noCollection, false},
        {episode(), false},
        {seriesWithID, true},
        {withID(episode(), "603"), false}, // an episode goes by its series
        {matched(episode()), true},
        {matched(fileOfKind(MediaKind::film())), true},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // The index is printed because the rows have no names of their own.
        EXPECT_EQ(ArtworkCard::hasTMDBMatchForArtwork(cases[index].first), cases[index].second) << "case " << index;
    }
}

TEST(MediaArtworkCard, SizeAndFallbackLines) {
    EXPECT_EQ(ArtworkCard::sizeLine(picture("poster.jpg", 1000, 1500)), "1000 \u00D7 1500 \u00B7 poster.jpg");
    // With no size known, the image format takes its place at the front of the line.
    EXPECT_EQ(ArtworkCard::sizeLine(picture("logo.png", std::nullopt, std::nullopt, "image/png")),
              "PNG \u00B7 logo.png");
    auto unlabelled = picture("x", std::nullopt, 10, "image/webp");
    // Without a label the line ends in "Selected image". The height of 10 isn't shown, because a
    // size needs both sides.
    unlabelled.sourceLabel.reset();
    EXPECT_EQ(ArtworkCard::sizeLine(unlabelled), "JPEG \u00B7 Selected image");

    const std::string note = "Centre of the backdrop";
    // A square line gives the size of the centre cut, not of the picture: the shorter side, at
    // most 2000. So 3840 by 2160 gives 2000.
    EXPECT_EQ(ArtworkCard::fallbackLine(picture("a", 3840, 2160), note, ThumbAspect::square),
              "2000 \u00D7 2000 \u00B7 " + note);
    // Here the shorter side, 1000, is under the limit and is used as it is.
    EXPECT_EQ(ArtworkCard::fallbackLine(picture("a", 1500, 1000), note, ThumbAspect::square),
              "1000 \u00D7 1000 \u00B7 " + note);
    // With one side unknown no cut can be worked out, so the note stands alone.
    EXPECT_EQ(ArtworkCard::fallbackLine(picture("a", std::nullopt, 1000), note, ThumbAspect::square), note);
    // For a landscape slot the picture's full size is shown, with no cut.
    EXPECT_EQ(ArtworkCard::fallbackLine(picture("a", 1920, 1080), note, ThumbAspect::landscape),
              "1920 \u00D7 1080 \u00B7 " + note);
    EXPECT_EQ(ArtworkCard::fallbackLine(picture("a", 1920, std::nullopt), note, ThumbAspect::landscape), note);
}

TEST(MediaArtworkCard, SlotRowButtonsFollowTheFileAndItsKind) {
    auto film = matched(fileOfKind(MediaKind::film()));
    film.metadata.artwork.poster = picture("p.jpg", 1000, 1500);
    // The poster comes first for a film, so front() is the slot that was just given a picture. The
    // copy still points into film, which has to stay in place for the rest of the test.
    const auto slot = ArtworkCard::slotsFor(film, false, false).front();
    const auto ready = ArtworkCard::slotView(slot, film, true);
    EXPECT_TRUE(ready.setBadge && ready.accentBorder && ready.removeShown && ready.tmdbShown && ready.tmdbEnabled);
    EXPECT_EQ(ready.tmdbAccessibleName, "Choose Poster from TMDB");
    EXPECT_EQ(ready.removeAccessibleName, "Remove Poster");
    EXPECT_EQ(ready.chooseAccessibleName, "Choose Poster\u2026"); // each slot's Choose button its own name
    EXPECT_FALSE(ArtworkCard::slotView(slot, film, false).tmdbEnabled); // no usable key: shown, disabled

    // Only the status changes. slotView reads it from the file at each call, so the slot made
    // earlier can be used again, and Remove goes away although the picture is still set.
    film.status = QueuedFileStatus::reading;
    const auto reading = ArtworkCard::slotView(slot, film, true);
    EXPECT_FALSE(reading.chooseEnabled || reading.tmdbEnabled || reading.removeShown || reading.acceptsDrops);

    const auto extra = matched(fileOfKind(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)));
    // The extra is matched and the TMDB flag is true, so it is the kind of file that hides the
    // button here, unlike the missing key above, which only disables it.
    EXPECT_FALSE(ArtworkCard::slotView(ArtworkCard::slotsFor(extra, false, false).front(), extra, true).tmdbShown);

    // A fallback without a note shows the picture but the empty text.
    auto show = episode();
    show.metadata.artwork.landscape = picture("still.jpg");
    // A copy, so that the note can be taken away while the fallback keeps pointing at the still in
    // show.
    auto backdrop = slotNamed(ArtworkCard::slotsFor(show, false, false), "episode-backdrop");
    backdrop.fallbackNote.reset();
    const auto view = ArtworkCard::slotView(backdrop, show, true);
    EXPECT_FALSE(view.setBadge || view.accentBorder);
    EXPECT_EQ(view.secondLine, "Drop an image here");
}

TEST(MediaArtworkCard, EverySlotsTabIsAmongItsFilesPickerTabsWithTheSameSlotAndLevel) {
    using TabScope = ArtworkPickerSheet::SlotTab::TabScope;
    // The card and the picker each have their own enum for the level, so one is translated before
    // they are compared.
    const auto level = [](ArtworkPickerTargetScope::Level value) {
        switch (value) {
        case ArtworkPickerTargetScope::Level::item: return TabScope::item;
        case ArtworkPickerTargetScope::Level::series: return TabScope::series;
        case ArtworkPickerTargetScope::Level::season: return TabScope::season;
        }
        return TabScope::item;
    };
    for (const auto& kind : {MediaKind::film(), MediaKind::film("Director's Cut"), MediaKind::episode(),
                             MediaKind::tvAlternateCut("Cut"), MediaKind::extra(ExtraScope::film, ExtraCategory::scene),
                             MediaKind::extra(ExtraScope::series, ExtraCategory::interview)}) {
        const auto item = fileOfKind(kind);
        const auto& tabs = ArtworkPickerSheet::tabsFor(item);
        // The check runs one way: each slot needs a tab with its id, but a tab that no slot uses
        // would pass unnoticed.
        for (const auto& slot : ArtworkCard::slotsFor(item, false, true)) {
            const auto tab = std::find_if(tabs.begin(), tabs.end(),
                                          [&](const auto& candidate) { return candidate.id == slot.pickerTabID; });
            // This has to stop the test rather than just record a failure, because the next lines
            // read through the iterator.
            ASSERT_NE(tab, tabs.end()) << slot.pickerTabID << " for " << kind.displayName();
            EXPECT_EQ(tab->slot, slot.slot) << slot.pickerTabID;
            EXPECT_EQ(tab->scope, level(slot.scope.level)) << slot.pickerTabID;
        }
    }
}

} // namespace
} // namespace tessary
