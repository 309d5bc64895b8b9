#include "presenters/editors/SharedTextCards.hpp"

#include "Parsing/PlexNameParser.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace SharedTextCards;

QueuedFileItem episode(QueuedFileStatus status = QueuedFileStatus::ready) {
    auto item = QueuedFileItem::added("/tv/Show/Show - S01E02.mkv", PlexNameParser::parse("/tv/Show/Show - S01E02.mkv"));
    item.status = status;
    item.metadata.kind = MediaKind::episode();
    item.metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    item.metadata.season = SeasonMetadata{.number = 1, .title = ""};
    return item;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(SharedTextCards, EditorHeightFollowsUserPerceivedCharacters) {
    // "e" + combining acute is one character of two code points.
    const std::string accented = "e\u0301";
    struct Row {
        std::optional<std::string> text;
        int height;
    };
    for (const auto& [text, height] : std::vector<Row>{{std::nullopt, 64},
                                                       {repeated("a", 240), 64},
                                                       {repeated("a", 241), 96},
                                                       {repeated(accented, 240), 64},
                                                       {repeated(accented, 241), 96}})
        EXPECT_EQ(editorMinimumHeight(text), height) << (text ? text->size() : 0);

    // The series and season editors follow their own texts.
    auto file = episode();
    file.metadata.collection->summary = repeated("a", 241);
    file.metadata.season->summary = repeated("a", 240);
    const auto card = seriesAndSeasonCard(file, false);
    EXPECT_EQ(card.seriesEditorMinimumHeight, 96);
    EXPECT_EQ(card.seasonEditorMinimumHeight, 64);
}

TEST(SharedTextCards, TypedSynopsesStoreNothingOnlyForBlankText) {
    EXPECT_EQ(typedSummary(""), std::nullopt);
    EXPECT_EQ(typedSummary(" \t\u00A0"), std::nullopt);
    // Line breaks are text for the item synopsis, blank for the shared ones.
    EXPECT_EQ(typedSummary(" \n"), " \n");
    EXPECT_EQ(typedSharedSummary(" \n\u0085\t"), std::nullopt);
    EXPECT_EQ(typedSummary("  A plot. "), "  A plot. ");
    EXPECT_EQ(typedSharedSummary("  A plot. "), "  A plot. ");
}

TEST(SharedTextCards, TrailingNoteFollowsTheActiveSynopsis) {
    struct Row {
        SynopsisChoice choice;
        bool edited;
        std::optional<std::string> note;
    };
    for (const auto& [choice, edited, note] : std::vector<Row>{
             {SynopsisChoice::source("tmdb"), false, "Using TMDB"},
             {SynopsisChoice::source("local-nfo"), true, "Using local-nfo"},
             {SynopsisChoice::composed(), true, "Composed"},
             {SynopsisChoice::manualEdit(), true, "Edited by hand"},
             {SynopsisChoice::manualEdit(), false, std::nullopt},
         })
        EXPECT_EQ(synopsisTrailingNote(choice, edited), note);
}

TEST(SharedTextCards, CandidatesPutTMDBFirstAndShowUseAndBadges) {
    auto file = episode();
    file.metadata.item.summary = "Local text";
    file.metadata.synopsisState = SynopsisState{
        .candidates = {{.sourceID = "nfo", .sourceName = "NFO", .text = "Local text", .detailLabel = ""},
                       {.sourceID = "tmdb", .sourceName = "TMDB", .text = "T", .detailLabel = "English"},
                       {.sourceID = "other", .sourceName = "Other", .text = "O"}},
        .activeSelection = SynopsisChoice::source("nfo"),
    };
    const auto card = synopsisCard(file);
    ASSERT_EQ(card.candidates.size(), 3U);
    EXPECT_EQ(card.candidates[0].sourceID, "tmdb");
    EXPECT_EQ(card.candidates[1].sourceID, "nfo");
    EXPECT_EQ(card.candidates[2].sourceID, "other");
    EXPECT_EQ(card.candidates[0].detailBadge, "English");
    EXPECT_EQ(card.candidates[1].detailBadge, std::nullopt); // an empty label shows no badge
    EXPECT_FALSE(card.candidates[0].inUse);
    EXPECT_TRUE(card.candidates[1].inUse);
    EXPECT_EQ(card.trailingNote, "Using nfo");
    EXPECT_TRUE(card.editorEnabled);

    // Composed shows no box in use, even when a candidate has the same text.
    file.metadata.synopsisState.activeSelection = SynopsisChoice::composed();
    file.status = QueuedFileStatus::reading;
    const auto busy = synopsisCard(file);
    EXPECT_TRUE(std::ranges::none_of(busy.candidates, &CandidateBox::inUse));
    EXPECT_FALSE(busy.editorEnabled);
    EXPECT_FALSE(busy.candidates[0].useEnabled);
}

TEST(SharedTextCards, SeriesAndSeasonNamesAndCastSubtitles) {
    EXPECT_EQ(seasonName({.number = 0, .title = ""}), "Specials");
    EXPECT_EQ(seasonName({.number = 3, .title = ""}), "Season 3");
    EXPECT_EQ(seasonName({.number = 3, .title = "The Return"}), "The Return");
    EXPECT_EQ(seriesCastSubtitle(0), "tvshow.nfo · none yet");
    EXPECT_EQ(seriesCastSubtitle(1), "tvshow.nfo · 1 actor");
    EXPECT_EQ(seriesCastSubtitle(2), "tvshow.nfo · 2 actors · drag to reorder");

    auto file = episode();
    auto card = seriesAndSeasonCard(file, false);
    EXPECT_EQ(card.seriesSubtitle, "tvshow.nfo · every episode of Show");
    EXPECT_EQ(card.seasonLabel, "Season 1 synopsis");
    EXPECT_EQ(card.seasonSubtitle, "season.nfo and tvshow.nfo · every episode of Show");
    EXPECT_TRUE(card.hasSeason);
    file.metadata.season.reset();
    EXPECT_FALSE(seriesAndSeasonCard(file, false).hasSeason);
    EXPECT_TRUE(showsSeriesAndSeasonCard(file));
    file.metadata.kind = MediaKind::film();
    EXPECT_FALSE(showsSeriesAndSeasonCard(file));
}

TEST(SharedTextCards, SeriesCastCollapsesPastTwelveMembers) {
    struct Row {
        std::size_t members;
        bool showAll;
        std::size_t shown;
        std::optional<std::string> toggle;
    };
    for (const auto& [members, showAll, shown, toggle] : std::vector<Row>{
             {12, false, 12, std::nullopt},
             {13, false, 12, "Show all 13"},
             {13, true, 13, "Show fewer"},
             {1200, false, 12, "Show all 1200"},
         }) {
        auto file = episode();
        for (std::size_t i = 0; i < members; ++i)
            file.metadata.collection->cast.push_back({.actor = "Actor " + std::to_string(i)});
        const auto card = seriesAndSeasonCard(file, showAll);
        EXPECT_EQ(card.shownCastCount, shown) << members;
        EXPECT_EQ(card.toggleText, toggle) << members;
    }
}

TEST(SharedTextCards, ChipTooltipsNameThePhotoSource) {
    const CastMember bare{.actor = "Ann"};
    const CastMember addressed{.actor = "Ann", .thumbURL = "https://image.example/a.jpg"};
    CastMember labelled = addressed;
    labelled.photo = ArtworkAsset{.data = {1}, .mimeType = "image/jpeg", .sourceLabel = "Dropped file"};
    const std::string help = "Drag to reorder. Drop a photo here to use it for Ann.";
    EXPECT_EQ(castPhotoHelp(bare), help);
    EXPECT_EQ(castPhotoHelp(addressed), help + " Photo: TMDB.");
    EXPECT_EQ(castPhotoHelp(labelled), help + " Photo: Dropped file.");
}

TEST(SharedTextCards, AddRowTrimsSpacesAndTabsOnly) {
    const auto added = addedCastMember(" \tA ", "   ");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->actor, "A");
    EXPECT_EQ(added->character, std::nullopt);
    EXPECT_EQ(added->id(), "A|");
    EXPECT_EQ(characterLine(*added), std::nullopt);
    EXPECT_EQ(addedCastMember("B", " Hero ")->character, "Hero");
    EXPECT_EQ(characterLine(*addedCastMember("B", " Hero ")), "as Hero");
    EXPECT_EQ(addedCastMember(" \t ", "x"), std::nullopt);
    EXPECT_FALSE(canAddCastMember(" \t", episode(QueuedFileStatus::ready)));
    EXPECT_FALSE(canAddCastMember("A", episode(QueuedFileStatus::reading)));
    // A failed save was of a file that had been read; a failed read leaves nothing to add to.
    auto savedFailed = episode(QueuedFileStatus::failed);
    savedFailed.parsedMKV = MatroskaFile{};
    EXPECT_TRUE(canAddCastMember("A", savedFailed));
    EXPECT_FALSE(canAddCastMember("A", episode(QueuedFileStatus::failed)));

    // Two members with one id go together.
    const std::vector<CastMember> cast{{.actor = "A"}, {.actor = "B"}, {.actor = "A"}};
    const auto rest = removingCastMember(cast, "A|");
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0].actor, "B");
}

TEST(SharedTextCards, DragPayloadsAndGridColumns) {
    EXPECT_EQ(castDragPayload({.actor = "A", .character = "Hero"}), "tessary-cast:A|Hero");
    EXPECT_EQ(draggedCastID("tessary-cast:A|Hero"), "A|Hero");
    EXPECT_EQ(draggedCastID("A|Hero"), std::nullopt);
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{
             {0, 1}, {269, 1}, {545, 1}, {546, 2}, {821, 2}, {822, 3}})
        EXPECT_EQ(castGridColumns(width), columns) << width;
}

TEST(SharedTextCards, OnlyWebPhotoAddressesAreFetched) {
    struct Row {
        std::string address;
        bool fetched;
    };
    for (const auto& [address, fetched] : std::vector<Row>{{"https://image.example/p/a.jpg", true},
                                                           {"http://127.0.0.1:8080/a.jpg", true},
                                                           {"file:///dev/zero", false},
                                                           {"ftp://host/a.jpg", false},
                                                           {"data:image/png;base64,AAAA", false},
                                                           {"not an address", false}})
        EXPECT_EQ(fetchablePhotoAddress({.actor = "A", .thumbURL = address}).has_value(), fetched) << address;
}

} // namespace
} // namespace tessary
