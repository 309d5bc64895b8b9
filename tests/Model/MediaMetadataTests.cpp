/*
 * Checks the record kept for one media file: its kind, the titles and summaries derived from that
 * kind, and the keyed JSON form it is saved in. Two helpers build otherwise empty records, so each
 * case sets only what it examines. The early tests are tables of kinds with the expected text or
 * flags; the later ones encode records, compare or damage the JSON, and decode it again. Exact
 * strings matter throughout, because raw values and key names are what saved data is read back by.
 */
#include "Model/MediaMetadata.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using std::nullopt;

// An item with a title and empty lists; the fields not named keep their defaults, so a test that
// compares two items sees only the differences it made itself.
ItemMetadata item(std::string title) {
    return ItemMetadata{.title = std::move(title), .genres = {}, .countries = {}, .ratings = {}, .directors = {},
                        .writers = {}, .producers = {}, .cast = {}};
}

// Wraps such an item in a record of the given kind. Collection, season and the chapter and skip
// fields stay unset, which the tests of absent values rely on.
MediaMetadata metadata(MediaKind kind, std::string title = "Film") {
    return MediaMetadata{.kind = std::move(kind), .item = item(std::move(title)), .synopsisState = {},
                         .externalIDs = {}, .artwork = {}, .preservedCustomTags = {}};
}

// The label comes from a film's edition or an alternate cut's version label. A film's own version
// label is not used here, so "Remaster" leaves the title as "Film", although it does appear in the
// display name.
TEST(MediaMetadata, SegmentTitleAddsOnlyANonBlankEditionOrCutLabel) {
    struct Case {
        MediaKind kind;
        const char* title;
        const char* expected;
    };
    // Blank means spaces, tabs and other Unicode spaces such as U+3000, but not line breaks. The
    // test only decides whether a label is added; the label itself goes in untrimmed, so " Final
    // Cut" keeps its space inside the parentheses.
    const Case cases[] = {
        {MediaKind::film("Final Cut"), "Film", "Film (Final Cut)"},
        {MediaKind::film(" Final Cut"), "Film", "Film ( Final Cut)"}, // written as stored
        {MediaKind::film("  \t\u3000"), "Film", "Film"},
        {MediaKind::film(""), "Film", "Film"},
        {MediaKind::film("\n"), "Film", "Film (\n)"}, // line breaks do not count as blank here
        {MediaKind::film(nullopt, "Remaster"), "Film", "Film"},
        {MediaKind::tvAlternateCut("Extended"), "Pilot", "Pilot (Extended)"},
        {MediaKind::tvAlternateCut(""), "Pilot", "Pilot"},
        {MediaKind::tvAlternateCut("   "), "Pilot", "Pilot"},
        {MediaKind::episode(), "Pilot", "Pilot"},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "P"}), "Teaser", "Teaser"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metadata(c.kind, c.title).segmentTitle(), c.expected) << c.kind.displayName();
    }
}

// A film shows its edition, or its version label when the edition is absent or empty. The picker
// looks at the edition alone: film("", "Remaster") displays the label but stays a film, while any
// non-empty edition, even a single space, makes it an alternative version.
TEST(MediaKind, DisplayNamesAndPickerKinds) {
    using Picker = MediaKind::PickerKind;
    struct Case {
        MediaKind kind;
        const char* displayName;
        Picker picker;
    };
    // The blank rule for segment titles does not apply here: film(" ") shows the separator
    // followed by the space. An extra is shown by its category, whose raw value for the case named
    // other is "Extra".
    const Case cases[] = {
        {MediaKind::film(), "Film", Picker::film},
        {MediaKind::film("Extended"), "Film \u00B7 Extended", Picker::alternativeVersion},
        {MediaKind::film("", "Remaster"), "Film \u00B7 Remaster", Picker::film},
        {MediaKind::film(nullopt, "Director's Cut"), "Film \u00B7 Director's Cut", Picker::film},
        {MediaKind::film("Extended", "Remaster"), "Film \u00B7 Extended", Picker::alternativeVersion},
        {MediaKind::film(" "), "Film \u00B7  ", Picker::alternativeVersion}, // nothing is trimmed
        {MediaKind::film("", ""), "Film", Picker::film},
        {MediaKind::tvAlternateCut("Extended"), "Alternative Version \u00B7 Extended", Picker::alternativeVersion},
        {MediaKind::tvAlternateCut(""), "Alternative Version", Picker::alternativeVersion},
        {MediaKind::extra(ExtraScope::series, ExtraCategory::other), "Extra", Picker::extra},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::behindTheScenes), "Behind the Scenes", Picker::extra},
        {MediaKind::episode(), "TV Episode", Picker::episode},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind.displayName(), c.displayName);
        EXPECT_EQ(c.kind.pickerKind(), c.picker) << c.displayName;
    }
}

// With both season and episode the summary uses a code, padded to at least two digits, so 1 and 2
// give S01E02 and 123 is written in full. If either is missing, both are ignored and the title and
// year are used instead.
TEST(ParentRef, CommentSummary) {
    struct Case {
        ParentRef parent;
        const char* expected;
    };
    // An empty title drops the dash after a code. Without a code nothing is dropped, so the text
    // ends in a space, or has two spaces before the year.
    const Case cases[] = {
        {{"Show", nullopt, 1, 2}, "Extra for S01E02 \u2014 Show"},
        {{"Show", 2019, 1, 2}, "Extra for S01E02 \u2014 Show"}, // the year is not used with a code
        {{"", nullopt, 1, 2}, "Extra for S01E02"},
        {{"Show", nullopt, 123, 4}, "Extra for S123E04 \u2014 Show"},
        {{"Show", 2019, 1, nullopt}, "Extra for Show (2019)"},
        {{"Show", nullopt, nullopt, 2}, "Extra for Show"},
        {{""}, "Extra for "},
        {{"", 2019}, "Extra for  (2019)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parent.commentSummary(), c.expected);
}

// The flags overlap. An extra belongs to the film family only when its scope is film, and neither
// extras nor alternate cuts write an NFO, even those in the film family.
TEST(MediaMetadata, KindTests) {
    struct Case {
        MediaKind kind;
        bool writesNFO, isFilmFamily, isExtra, isTVAlternateCut;
    };
    const Case cases[] = {
        {MediaKind::film(), true, true, false, false},
        {MediaKind::film("Extended"), true, true, false, false},
        {MediaKind::episode(), true, false, false, false},
        {MediaKind::tvAlternateCut("Extended"), false, false, false, true},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), false, true, true, false},
        {MediaKind::extra(ExtraScope::episode, ExtraCategory::trailer), false, false, true, false},
        {MediaKind::extra(ExtraScope::season, ExtraCategory::scene), false, false, true, false},
        {MediaKind::extra(ExtraScope::series, ExtraCategory::featurette), false, false, true, false},
    };
    for (const auto& c : cases) {
        const auto m = metadata(c.kind);
        // The encoded kind names the failing case, since the display name is the same for a film
        // trailer and an episode trailer.
        SCOPED_TRACE(KeyedCoding::encodedText(c.kind));
        EXPECT_EQ(m.writesNFO(), c.writesNFO);
        EXPECT_EQ(m.isFilmFamily(), c.isFilmFamily);
        EXPECT_EQ(m.isExtra(), c.isExtra);
        EXPECT_EQ(m.isTVAlternateCut(), c.isTVAlternateCut);
    }
}

// Lookup from a raw value is exact, including letter case. Changing a raw value would make data
// saved with the old one unreadable.
TEST(MediaKind, RawValuesAreExactAndInDeclaredOrder) {
    EXPECT_EQ(fromRaw<ExtraCategory>("Behind the Scenes"), ExtraCategory::behindTheScenes);
    EXPECT_EQ(fromRaw<ExtraCategory>("Behind The Scenes"), nullopt);
    EXPECT_EQ(fromRaw<ExtraCategory>("trailer"), nullopt);
    EXPECT_EQ(fromRaw<ExtraCategory>("Extra"), ExtraCategory::other);
    // The enumerator ends in an underscore because short is a C++ keyword; the raw value has none.
    EXPECT_EQ(fromRaw<ExtraCategory>("Short"), ExtraCategory::short_);
    EXPECT_EQ(fromRaw<ExtraScope>("film"), ExtraScope::film);
    EXPECT_EQ(fromRaw<ExtraScope>("Film"), nullopt);
    EXPECT_EQ(fromRaw<MediaKind::PickerKind>("TV Episode"), MediaKind::PickerKind::episode);
    EXPECT_EQ(fromRaw<MediaKind::PickerKind>("Alternative Version"), MediaKind::PickerKind::alternativeVersion);
    // The raw value is the text "TV Episode", not the name of the enumerator.
    EXPECT_EQ(fromRaw<MediaKind::PickerKind>("episode"), nullopt);

    // Comparing the whole list fixes the order as well as the values, so a case that is added,
    // moved or renamed shows up here.
    std::vector<std::string_view> categories;
    for (auto c : allCases<ExtraCategory>()) categories.push_back(rawValue(c));
    EXPECT_EQ(categories, (std::vector<std::string_view>{"Behind the Scenes", "Deleted Scene", "Featurette",
                                                         "Interview", "Scene", "Short", "Trailer", "Extra"}));
    std::vector<std::string_view> pickers;
    for (auto p : allCases<MediaKind::PickerKind>()) pickers.push_back(rawValue(p));
    EXPECT_EQ(pickers, (std::vector<std::string_view>{"Film", "TV Episode", "Extra", "Alternative Version"}));
    std::vector<std::string_view> scopes;
    for (auto s : allCases<ExtraScope>()) scopes.push_back(rawValue(s));
    EXPECT_EQ(scopes, (std::vector<std::string_view>{"episode", "season", "series", "film"}));
}

// A kind is written as an object with a single key naming the case and the case's fields inside
// it. Absent fields are left out, so a plain film is an empty object under "film".
TEST(MediaKind, KeyedFormHoldsExactlyOneCaseKey) {
    struct Case {
        MediaKind kind;
        const char* text;
    };
    const Case cases[] = {
        {MediaKind::episode(), R"({"episode":{}})"},
        {MediaKind::film(), R"({"film":{}})"},
        {MediaKind::film("Extended", "4K"), R"({"film":{"edition":"Extended","versionLabel":"4K"}})"},
        {MediaKind::tvAlternateCut("Uncut"), R"({"tvAlternateCut":{"versionLabel":"Uncut"}})"},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::behindTheScenes),
         R"({"extra":{"scope":"film","category":"Behind the Scenes"}})"},
        {MediaKind::extra(ExtraScope::episode, ExtraCategory::other, ParentRef{"Show", nullopt, 1, 2}),
         R"({"extra":{"scope":"episode","category":"Extra","parentRef":{"title":"Show","seasonNumber":1,"episodeNumber":2}}})"},
    };
    for (const auto& c : cases) {
        // The comparison is on the text, so the order of the fields is fixed too.
        EXPECT_EQ(KeyedCoding::encodedText(c.kind), c.text);
        EXPECT_EQ(KeyedCoding::decodedText<MediaKind>(c.text), c.kind) << c.text;
    }

    // No key, two known keys and one unknown key all give the same message: an unknown key such as
    // "movie" does not count as a case.
    for (const char* text : {R"({})", R"({"film":{},"episode":{}})", R"({"movie":{}})"}) {
        try {
            (void)KeyedCoding::decodedText<MediaKind>(text);
            ADD_FAILURE() << "read " << text;
        } catch (const KeyedCodingError& error) {
            EXPECT_EQ(error.errorDescription(), "Invalid number of keys found, expected one.") << text;
        }
    }
    // A case key with a broken payload fails too, for its own reason.
    for (const char* text : {R"({"tvAlternateCut":{}})", R"({"extra":{"scope":"film","category":"trailer"}})",
                             R"({"episode":null})"}) {
        // Here the case key is accepted and its content fails: a missing version label, a category
        // in the wrong letter case, and null where even a kind without fields needs an object.
        EXPECT_THROW((void)KeyedCoding::decodedText<MediaKind>(text), KeyedCodingError) << text;
    }
}

// Absent and empty are separate states for these fields, and a decoder that turned one into the
// other would make unequal records equal.
TEST(MediaMetadata, ChapterAndSkipWorkStartsAbsentAndAbsentDiffersFromEmpty) {
    const auto plain = metadata(MediaKind::episode(), "Pilot");
    EXPECT_EQ(plain.skipSegments, nullopt);
    EXPECT_EQ(plain.chapterImport, nullopt);
    EXPECT_EQ(plain.chapterNameEdits, nullopt);

    auto emptySegments = plain;
    // Calling emplace without arguments makes the optional hold an empty container, which is not
    // the same as leaving it unset.
    emptySegments.skipSegments.emplace();
    auto emptyEdits = plain;
    emptyEdits.chapterNameEdits.emplace();
    EXPECT_NE(plain, emptySegments);
    EXPECT_NE(plain, emptyEdits);

    // The difference survives the keyed form: absent is left out, empty is written.
    EXPECT_EQ(KeyedCoding::decode<MediaMetadata>(KeyedCoding::encode(emptySegments)), emptySegments);
    EXPECT_EQ(KeyedCoding::decode<MediaMetadata>(KeyedCoding::encode(emptyEdits)), emptyEdits);
    EXPECT_FALSE(KeyedCoding::encode(plain).contains("skipSegments"));
    EXPECT_EQ(KeyedCoding::encode(emptyEdits)["chapterNameEdits"].dump(), "{}");
}

// Decoding brings text to composed form (NFC), so the two spellings of "Café" become the same
// bytes. Records built in memory skip that step and compare byte by byte.
TEST(MediaMetadata, TextEqualityIsCanonicalOnceReadThroughTheKeyedForm) {
    const std::string composed = "Caf\u00E9 \u00C5ngstr\u00F6m";     // NFC
    const std::string decomposed = "Cafe\u0301 A\u030Angstro\u0308m"; // NFD
    const auto fromComposed = metadata(MediaKind::film("\u00C9dition"), composed);
    const auto fromDecomposed = metadata(MediaKind::film("E\u0301dition"), decomposed);
    // An assertion, because the rest shows nothing if the two records were equal from the start.
    ASSERT_NE(fromComposed, fromDecomposed); // in memory, only normalised text compares by ==

    auto decomposedJSON = KeyedCoding::encode(fromDecomposed);
    // The tag is added to the JSON in its decomposed spelling, to show that normalising also
    // reaches text nested inside a list.
    decomposedJSON["preservedCustomTags"].push_back(
        KeyedCoding::encode(CustomTag{.targetTypeValue = 50, .name = "NOTE", .value = "nai\u0308ve"}));
    auto composedJSON = KeyedCoding::encode(fromComposed);
    composedJSON["preservedCustomTags"].push_back(
        KeyedCoding::encode(CustomTag{.targetTypeValue = 50, .name = "NOTE", .value = "na\u00EFve"}));

    const auto a = KeyedCoding::decode<MediaMetadata>(composedJSON);
    const auto b = KeyedCoding::decode<MediaMetadata>(decomposedJSON);
    EXPECT_EQ(a, b);
    // Equality alone would also hold if both sides were decomposed; this settles that the composed
    // form is the result.
    EXPECT_EQ(b.item.title, composed);
    EXPECT_EQ(b.segmentTitle(), composed + " (\u00C9dition)");
}

// Equality covers the fields, so one lost in encoding or decoding makes the final comparison fail.
// A new field needs a value here that differs from its default, or its loss would go unnoticed.
TEST(MediaMetadata, KeyedFormRoundTripsEveryField) {
    auto full = metadata(MediaKind::extra(ExtraScope::film, ExtraCategory::deletedScene, ParentRef{"Film", 2001}),
                         "Cut scene");
    full.collection = CollectionMetadata{.isFilmCollection = true,
                                         .title = "Saga",
                                         .genres = {},
                                         .namedSeasons = {},
                                         .seasonSummaries = {},
                                         .cast = {},
                                         .externalIDs = {.tmdb = "collection/3", .other = {}}};
    full.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    full.item.releaseDate = PartialDate{2001, 5, 6};
    SourceSynopsis synopsis{.sourceID = "tmdb", .sourceName = "TMDB", .text = "S", .detailLabel = "English"};
    full.synopsisState.candidates = {synopsis};
    full.synopsisState.activeSelection = SynopsisChoice::source("tmdb");
    full.externalIDs.imdb = "tt1";
    full.artwork.poster = ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/png", .width = 1, .height = 1,
                                       .sourceLabel = "poster.png"};
    full.preservedCustomTags = {CustomTag{.targetTypeValue = 70, .targetType = "COLLECTION", .name = "X", .value = "y"}};
    // The optional fields are filled in and include is false, so that none of them could match by
    // falling back to an empty state.
    full.skipSegments = std::vector<SkipSegment>{{.kind = SkipKind::credits,
                                                  .startMs = 1000,
                                                  .endMs = 5000,
                                                  .match = "agnostic",
                                                  .confidence = 0.75,
                                                  .source = "SkipDB",
                                                  .include = false,
                                                  .fitProblem = "too late"}};
    // The second start is the largest unsigned 64-bit number. It would not survive a detour
    // through a signed integer or a double, so this guards the number type used in the JSON. The
    // first chapter has an empty name, which must be kept.
    full.chapterImport = ChapterImport{.chapters = {{.startNs = 0, .name = ""}, {.startNs = 18446744073709551615u, .name = "End"}},
                                       .sourceFileName = "chapters.txt",
                                       .mode = ChapterImportMode::namesOnly};
    full.chapterNameEdits = std::map<std::int64_t, std::string>{{0, "Opening"}, {10, "Ten"}};

    const auto json = KeyedCoding::encode(full);
    // The integer keys of the map become text, as JSON object keys must be strings.
    EXPECT_EQ(json["chapterNameEdits"].dump(), R"({"0":"Opening","10":"Ten"})");
    EXPECT_EQ(json["skipSegments"][0]["kind"], "credits");
    EXPECT_EQ(json["chapterImport"]["mode"], "namesOnly");
    // Going through dump and parsing the text again also tests the written form, not only the JSON
    // value in memory.
    EXPECT_EQ(KeyedCoding::decodedText<MediaMetadata>(json.dump()), full);

    // Each damaged copy starts from the good JSON and changes one thing, so the exception can come
    // only from that change: first a mode that is no raw value, then a key that is not an integer.
    auto badMode = json;
    badMode["chapterImport"]["mode"] = "names";
    EXPECT_THROW((void)KeyedCoding::decode<MediaMetadata>(badMode), KeyedCodingError);
    auto badKey = json;
    badKey["chapterNameEdits"]["first"] = "x";
    EXPECT_THROW((void)KeyedCoding::decode<MediaMetadata>(badKey), KeyedCodingError);
}

// Two segments that differ only in include or in the fit problem must not compare equal, or a
// change to just that field would look like no change.
TEST(SkipSegment, EveryFieldTakesPartInEquality) {
    const SkipSegment base{.kind = SkipKind::intro, .startMs = 0, .endMs = 1000, .match = "agnostic",
                           .confidence = 0.5, .source = "SkipDB", .include = true};
    auto excluded = base;
    excluded.include = false;
    auto misfit = base;
    // An empty problem text is still a value and differs from the absent one in the base.
    misfit.fitProblem = "";
    EXPECT_NE(base, excluded);
    EXPECT_NE(base, misfit);
    // These raw values are lower case and matched exactly, so "Intro" is refused where "intro"
    // would be needed.
    EXPECT_EQ(fromRaw<SkipKind>("preview"), SkipKind::preview);
    EXPECT_EQ(fromRaw<SkipKind>("Intro"), nullopt);
    EXPECT_EQ(fromRaw<ChapterImportMode>("replace"), ChapterImportMode::replace);
}

} // namespace
} // namespace tessary
