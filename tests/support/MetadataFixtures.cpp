/*
 * Builds fixed metadata records and save options for tests to write and compare. The episode, the
 * alternate cut and the extras start from the same series and season helpers, so their shared
 * levels are identical and differences lie in the kind, the item and its own identifiers. Each
 * call returns a new value, so a test can change its copy without touching what another test gets.
 */
#include "support/MetadataFixtures.hpp"

namespace tessary::MetadataFixtures {
namespace {

// Collection level of the television fixtures. Its identifiers, rating and summary differ from
// those of the episode, so a value read from the wrong level shows up. Its release date equals the
// episode's and cannot tell the two apart.
CollectionMetadata series() {
    CollectionMetadata s{
        .isFilmCollection = false,
        .title = "Doctor Who",
        .sortTitle = "Doctor Who (2005)",
        .summary = "The Doctor travels in time and space.",
        .genres = {"Drama", "Sci-Fi & Fantasy"},
        .releaseDate = PartialDate{.year = 2005, .month = 3, .day = 26},
        .studio = "BBC Wales",
        .totalParts = 13,
        .contentRating = ContentRating{.code = "12", .country = "GB"},
        .externalIDs = {.tmdb = "57243", .imdb = "tt0436992", .tvdb = "78804"},
    };
    // setBBC needs an existing object, which is why the record is a named local and not returned
    // straight from its initializer.
    s.externalIDs.setBBC("b006q2x0");
    return s;
}

// The release date has a year and a month but no day. Together with the full dates and the
// year-only date in extra, this covers three precisions of PartialDate.
SeasonMetadata season() {
    return SeasonMetadata{.number = 1,
                          .title = "Series One",
                          .summary = "The Doctor meets Rose.",
                          .totalEpisodes = 13,
                          .releaseDate = PartialDate{.year = 2005, .month = 3}};
}

} // namespace

// The film and its collection carry different identifiers, such as 603 and 2344 for TMDB, so the
// two levels can be told apart. The composed text also differs from the summary and the detailed
// synopsis, and it is the active selection although the candidate list is empty. The last cast
// member has no character, which covers a credit with an actor alone. No season is set.
MediaMetadata filmWithCollection() {
    return MediaMetadata{
        .kind = MediaKind::film("Director's Cut"),
        .collection = CollectionMetadata{.isFilmCollection = true,
                                         .title = "The Matrix Collection",
                                         .sortTitle = "Matrix Collection",
                                         .summary = "The Matrix films.",
                                         .totalParts = 4,
                                         .externalIDs = {.tmdb = "2344", .imdb = "tt9999999", .tvdb = "1"}},
        .item = ItemMetadata{
            .title = "The Matrix",
            .sortTitle = "Matrix",
            .tagline = "Welcome to the Real World",
            .releaseDate = PartialDate{.year = 1999, .month = 3, .day = 31},
            .summary = "A hacker learns the truth.",
            .detailedSynopsis = "Thomas Anderson, a hacker, learns that reality is a simulation.",
            .genres = {"Action", "Science Fiction"},
            .studio = "Warner Bros.",
            .contentRating = ContentRating{.code = "R", .country = "US"},
            .directors = {"Lana Wachowski", "Lilly Wachowski"},
            .writers = {"Lana Wachowski", "Lilly Wachowski"},
            .producers = {"Joel Silver"},
            .cast = {CastMember{.actor = "Keanu Reeves", .character = "Neo"},
                     CastMember{.actor = "Carrie-Anne Moss", .character = "Trinity"},
                     CastMember{.actor = "Gloria Foster"}},
        },
        .synopsisState =
            SynopsisState{
                .candidates = {},
                .composed = ComposedSynopsis{.text = "Composed.",
                                             .modelID = "local-model",
                                             .sourceNames = {"TMDB", "Wikipedia"},
                                             .spelling = LibrarySpelling::british,
                                             .checksPassed = {true, true, true, true}},
                .activeSelection = SynopsisChoice::composed(),
            },
        .externalIDs = {.tmdb = "603", .imdb = "tt0133093", .tvdb = "169"},
    };
}

// The item has its own rating and identifiers but no TMDB one, while its series has one; a TMDB
// identifier found at episode level must therefore have come from the series. Genres and studio
// are likewise set on the series alone.
MediaMetadata episode() {
    MediaMetadata m{
        .kind = MediaKind::episode(),
        .collection = series(),
        .season = season(),
        .item = ItemMetadata{
            .title = "Rose",
            .episodeNumber = 1,
            .releaseDate = PartialDate{.year = 2005, .month = 3, .day = 26},
            .summary = "Rose Tyler meets the Doctor.",
            .detailedSynopsis = "Shop assistant Rose Tyler meets a mysterious stranger called the Doctor.",
            .contentRating = ContentRating{.code = "PG", .country = "GB"},
            .versionNote = "Broadcast version",
            .directors = {"Keith Boak"},
            .writers = {"Russell T Davies"},
            .producers = {"Phil Collinson"},
            .cast = {CastMember{.actor = "Christopher Eccleston", .character = "The Doctor"},
                     CastMember{.actor = "Billie Piper", .character = "Rose Tyler"}},
        },
        .synopsisState = {.candidates = {}, .composed = std::nullopt, .activeSelection = SynopsisChoice::manualEdit()},
        .externalIDs = {.imdb = "tt0562992", .tvdb = "297989"},
    };
    // This differs from the identifier that series() sets, so both levels can be checked in one
    // record.
    m.externalIDs.setBBC("b0074dlv");
    return m;
}

// Shares title, number, series and season with episode(). What sets it apart is the kind with its
// label, the other summary and the empty identifiers at item level; the series keeps its own.
MediaMetadata alternateCut() {
    return MediaMetadata{
        .kind = MediaKind::tvAlternateCut("Extended"),
        .collection = series(),
        .season = season(),
        .item = ItemMetadata{.title = "Rose", .episodeNumber = 1, .summary = "The longer cut."},
        .synopsisState = {.candidates = {}, .composed = std::nullopt, .activeSelection = SynopsisChoice::manualEdit()},
        .externalIDs = {},
    };
}

// Starts from a record on the series with an empty title and a placeholder kind. Each case then
// puts in the real kind and title, and adds or replaces only what its scope needs. The item's year
// stays 2005 and its summary stays the same in all four scopes.
MediaMetadata extra(ExtraScope scope) {
    MediaMetadata m{
        .kind = MediaKind::episode(),
        .collection = series(),
        .item = ItemMetadata{.title = "", .releaseDate = PartialDate{.year = 2005}, .summary = "A look behind."},
        .synopsisState = {.candidates = {}, .composed = std::nullopt, .activeSelection = SynopsisChoice::manualEdit()},
        .externalIDs = {},
    };
    switch (scope) {
    // The whole collection is replaced, so no series field survives in a film extra, and the
    // season stays unset. The parent's year is 1999 while the item's is 2005, which keeps the two
    // years distinct.
    case ExtraScope::film:
        m.kind = MediaKind::extra(scope, ExtraCategory::trailer, ParentRef{.title = "The Matrix", .year = 1999});
        m.collection = CollectionMetadata{.isFilmCollection = true,
                                          .title = "The Matrix Collection",
                                          .releaseDate = PartialDate{.year = 1999},
                                          .externalIDs = {.tmdb = "2344", .imdb = "tt9999999"}};
        m.item.title = "Official Trailer";
        break;
    // The one scope without a ParentRef: the series from the starting record is the parent. It is
    // also the one with a version note.
    case ExtraScope::series:
        m.kind = MediaKind::extra(scope, ExtraCategory::featurette);
        m.item.title = "Making Doctor Who";
        m.item.versionNote = "From the box set";
        break;
    // The parent is named by the series title and a season number, which match series() and
    // season().
    case ExtraScope::season:
        m.kind = MediaKind::extra(scope, ExtraCategory::deletedScene, ParentRef{.title = "Doctor Who", .seasonNumber = 1});
        m.season = season();
        m.item.title = "Deleted Scenes";
        break;
    // The parent's title is the episode's, not the series'. The episode number lives in the
    // ParentRef alone; the item's own episodeNumber stays unset.
    case ExtraScope::episode:
        m.kind = MediaKind::extra(scope, ExtraCategory::interview,
                                  ParentRef{.title = "Rose", .seasonNumber = 1, .episodeNumber = 1});
        m.season = season();
        m.item.title = "Billie Piper Interview";
        break;
    }
    return m;
}

// The save mode is the one choice left to the caller. Each field is spelled out, so these tests do
// not depend on the defaults of TagWriteOptions.
TagWriteOptions embeddingOptions(SaveMode mode) {
    return {.writeEmbeddedTags = true,
            .writeEmbeddedArtwork = true,
            .writeKodiMetadataAttachment = true,
            .writeSidecarNFO = false,
            .writeSidecarArtwork = false,
            .writeOptionalFolderAndSquareArt = false,
            .saveMode = mode,
            .overwriteExistingSidecars = false,
            .filmSidecarNaming = FilmSidecarNaming::folder,
            .writeSkipMarkers = false};
}

} // namespace tessary::MetadataFixtures
