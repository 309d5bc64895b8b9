/*
 * Turns the program's records into text that GoogleTest can show when a comparison fails.
 * GoogleTest looks up PrintTo through the argument's type, so overloads for types from an inner
 * namespace are defined in that namespace. Small values are streamed by hand, while larger records
 * go through printRecord, which hands each field to GoogleTest's PrintToString and so comes back
 * to the overloads here for nested records. Variants are split by std::visit or std::get_if. The
 * functions read their argument and write to the stream; they keep no state between calls.
 */
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tessary {

// A JPEG of 1000 by 1500 prints as "1000x1500 image/jpeg", width first.
void PrintTo(const ImageDimensions& dimensions, std::ostream* os) {
    *os << dimensions.width << "x" << dimensions.height << " " << dimensions.mimeType;
}

// The last two numbers are width and height, not the far corner: (10, 20, 100, 50) ends at x 110
// and y 70.
void PrintTo(const PixelCropRect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

// Uses the same layout as the crop rectangle, so the text alone does not tell which of the two
// types was printed.
void PrintTo(const ViewRect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

// The stage appears as the zero-based index of its variant alternative. Reordering the
// alternatives therefore changes this number without any change here.
void PrintTo(const TagWriteProgress& progress, std::ostream* os) {
    *os << "{stage " << progress.stage().value.index();
    // A stage without sidecar counts yields a null pointer, and the bracket is left out: "{stage
    // 2, fraction 0.5, done -, total -}".
    if (const auto* counts = progress.stage().sidecarCounts()) {
        *os << " (" << counts->current << "/" << counts->total << ")";
    }
    *os << ", fraction " << progress.fraction();
    *os << ", done " << (progress.bytesDone() ? std::to_string(*progress.bytesDone()) : "-");
    *os << ", total " << (progress.bytesTotal() ? std::to_string(*progress.bytesTotal()) : "-") << "}";
}

// A missing old value prints as a bare dash, while an empty one prints as a pair of quotes, so the
// two stay distinguishable. The new value is quoted in both cases.
void PrintTo(const FieldChangePreview& row, std::ostream* os) {
    *os << "{" << row.label << ": " << (row.before ? "\"" + *row.before + "\"" : "-") << " -> \"" << row.after
        << "\"}";
}

// The notation is half-open: "10..<14" stands for the four bytes 10 to 13.
void PrintTo(const ByteRange& range, std::ostream* os) { *os << range.start << "..<" << range.end; }

// The patch's bytes are left out. Two patches of equal length and offset print alike even when
// their contents differ, so unequal patches can show identical text.
void PrintTo(const BytePatch& patch, std::ostream* os) { *os << patch.data.size() << " bytes at " << patch.offset; }

// Prints the target path first, then the outcome by name and, when there is one, the error
// message.
void PrintTo(const RecoveredJournalSummary& summary, std::ostream* os) {
    // The outcome's numeric value is the index into this table, so the names must stand in the
    // order of the enumerators. A new enumerator needs its name at the matching place.
    static const char* const outcomes[] = {"restored", "waitingForDrive", "fileGone", "differentFile", "savedAgainSince",
                                           "failed", "unfinishedCopy"};
    *os << "{" << summary.targetPath << ", " << outcomes[static_cast<int>(summary.outcome)];
    // The quotes mark where the message begins and ends, even when it contains commas. Without a
    // message the comma is dropped too.
    if (summary.errorMessage) *os << ", \"" << *summary.errorMessage << "\"";
    *os << "}";
}

// Optional numbers and names fall back to a dash, and flags appear just when they are set. An atom
// without an original payload is marked "new"; otherwise the payload is given as a byte count, not
// as content. A fresh atom with uid 5 and the name Intro prints as {uid 5, start 0, end -, name
// "Intro", skip -, new}.
void PrintTo(const ChapterAtom& a, std::ostream* os) {
    *os << "{uid " << (a.uid ? std::to_string(*a.uid) : "-") << ", start " << a.startNs << ", end "
        << (a.endNs ? std::to_string(*a.endNs) : "-") << ", name " << (a.name ? "\"" + *a.name + "\"" : "-")
        << ", skip " << (a.skipType ? std::to_string(*a.skipType) : "-") << (a.isHidden ? ", hidden" : "")
        << (a.hasNestedAtoms ? ", nested" : "")
        << (a.originalPayload ? ", payload " + std::to_string(a.originalPayload->size()) + " bytes" : ", new")
        << (a.isEdited ? ", edited" : "") << (a.isRenamed ? ", renamed" : "") << "}";
}

// The children that are not modelled as atoms are given as a count, so a difference inside them
// does not show in the text.
void PrintTo(const ChapterEdition& e, std::ostream* os) {
    *os << "{uid " << (e.uid ? std::to_string(*e.uid) : "-") << (e.isOrdered ? ", ordered" : "")
        << (e.isDefault ? ", default" : "") << (e.isHidden ? ", hidden" : "") << ", " << e.otherChildren.size()
        << " other children, atoms:";
    // Each atom starts on its own indented line, which keeps editions with many chapters readable.
    // An edition without atoms ends right after "atoms:".
    for (const auto& atom : e.atoms) {
        *os << "\n  ";
        // Called directly and not through PrintToString, so the text goes straight to the same
        // stream.
        PrintTo(atom, os);
    }
    *os << "}";
}

// The fit comes first, on one line, and the warnings follow on lines of their own.
void PrintTo(const ChapterImportReport& r, std::ostream* os) {
    // The visitor is a generic lambda, compiled once for each alternative of the fit.
    std::visit(
        [os](const auto& fit) {
            using Fit = ChapterImportReport::Fit;
            using T = std::decay_t<decltype(fit)>;
            // The choice must be made with if constexpr: a branch reads members that the other
            // alternatives do not have, and an ordinary if would not compile. The last branch
            // takes whatever alternative is left and reads nothing from it.
            if constexpr (std::is_same_v<T, Fit::Matches>) {
                *os << "matches(" << fit.maxDifferenceMs << " ms, " << fit.fileChapters << " chapters)";
            } else if constexpr (std::is_same_v<T, Fit::DoesNotLineUp>) {
                *os << "doesNotLineUp(" << fit.unmatched << ")";
            } else {
                *os << "noChapters";
            }
        },
        r.fit.value);
    // Warnings are printed whichever fit was found, so a report without chapters can still show
    // why.
    for (const auto& warning : r.warnings) *os << "\n  " << warning;
}

// Method and URL share the first line; headers follow in the order in which the container yields
// them.
void PrintTo(const HTTPRequest& request, std::ostream* os) {
    *os << request.method << " " << request.url;
    for (const auto& [name, value] : request.headers) *os << "\n  " << name << ": " << value;
    // The time-out line is left out when none was set, so its absence differs from a time-out of 0
    // ms.
    if (request.timeout) *os << "\n  (time-out " << request.timeout->count() << " ms)";
}

// The message stands in quotes and the technical details in brackets, so a failure shows which of
// the two texts is wrong.
void PrintTo(const TMDBError& error, std::ostream* os) {
    *os << "TMDBError \"" << error.errorDescription() << "\" (" << error.technicalDetails() << ")";
}

// The body is copied byte for byte into a string, zero bytes included. The byte count before it
// shows differences that the text may hide, such as trailing spaces or unprintable bytes.
void PrintTo(const HTTPResponse& response, std::ostream* os) {
    *os << "status " << response.statusCode;
    // Header names and values are printed unquoted, one pair per line, as for a request.
    for (const auto& [name, value] : response.headers) *os << "\n  " << name << ": " << value;
    *os << "\n  body (" << response.data.size() << " bytes): " << std::string(response.data.begin(), response.data.end());
}

// Two alternatives are tested by name, and the final branch reports "unchanged" for what remains.
// A further alternative would also print as "unchanged" until it gets a branch.
void PrintTo(const SkipChapterPlan& plan, std::ostream* os) {
    if (const auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value)) {
        *os << "planned:";
        for (const auto& edition : planned->editions) {
            *os << "\n";
            // The edition's printer also lists its atoms, so a plan shows the complete chapter
            // tree before its notes.
            PrintTo(edition, os);
        }
        // The "note:" prefix sets these lines apart from the indented atom lines above them.
        for (const auto& note : planned->notes) *os << "\n  note: " << note;
    } else if (const auto* unsupported = std::get_if<SkipChapterPlan::Unsupported>(&plan.value)) {
        *os << "unsupported: " << unsupported->reason;
    } else {
        *os << "unchanged";
    }
}

// Fields that may be empty go through PrintToString, which shows an empty optional as "(nullopt)".
// The leading :: is needed because tessary has a testing namespace of its own, which a plain
// testing:: would find first.
void PrintTo(const ArtworkCandidate& c, std::ostream* os) {
    *os << "{" << c.id << ", " << c.sourceID << ", " << rawValue(c.slot) << ", " << c.imageURL << ", language "
        << ::testing::PrintToString(c.language) << ", " << c.width << "x" << c.height << ", votes "
        << ::testing::PrintToString(c.voteAverage) << " of " << ::testing::PrintToString(c.voteCount) << "}";
}

namespace {

// Pairs a printed name with a reference to the value, so large records are not copied. A Field
// must not outlive its value; here both last until the printRecord call ends.
template <typename T>
struct Field {
    std::string_view name;
    const T& value;
};

// Lets the compiler deduce T from the value, so callers write just the name and the member.
template <typename T>
Field<T> field(std::string_view name, const T& value) {
    return {name, value};
}

// "Type{name value, …}", each value as GoogleTest prints it (nested records through their PrintTo).
template <typename... T>
void printRecord(std::ostream* os, std::string_view type, const Field<T>&... fields) {
    *os << type << "{";
    // Empty for the first field and ", " from then on, because the comma operator sets it after
    // each field is written. The fold runs from left to right, so the text keeps the order of the
    // arguments. Fields x and y with 1 and 2 under the type name P print as "P{x 1, y 2}", and no
    // fields at all give "P{}".
    std::string_view separator;
    ((*os << separator << fields.name << " " << ::testing::PrintToString(fields.value), separator = ", "), ...);
    *os << "}";
}

} // namespace

// As in the other printRecord callers, the names are plain strings beside the members. Renaming a
// member does not change the printed name, and a new member stays invisible in failure messages
// until it is added here.
void PrintTo(const PlexItem& v, std::ostream* os) {
    printRecord(os, "PlexItem", field("ratingKey", v.ratingKey), field("title", v.title), field("type", v.type),
                field("subtype", v.subtype), field("index", v.index), field("locations", v.locations),
                field("files", v.files), field("year", v.year), field("guid", v.guid),
                field("externalIDs", v.externalIDs), field("summary", v.summary), field("lockedFields", v.lockedFields));
}

// Strings inside a record come out in quotes, since PrintToString prints a std::string that way;
// an empty key is thus visible as a pair of quotes.
void PrintTo(const PlexLibrary& v, std::ostream* os) {
    printRecord(os, "PlexLibrary", field("key", v.key), field("title", v.title), field("type", v.type),
                field("locations", v.locations), field("agent", v.agent));
}

void PrintTo(const PlexServerInfo& v, std::ostream* os) {
    printRecord(os, "PlexServerInfo", field("name", v.name), field("machineIdentifier", v.machineIdentifier),
                field("version", v.version));
}

// The guid comes first because name and year can be the same for two candidates.
void PrintTo(const PlexMatchCandidate& v, std::ostream* os) {
    printRecord(os, "PlexMatchCandidate", field("guid", v.guid), field("name", v.name), field("year", v.year));
}

void PrintTo(const PlexFoundServer& v, std::ostream* os) {
    printRecord(os, "PlexFoundServer", field("name", v.name), field("address", v.address),
                field("machineIdentifier", v.machineIdentifier));
}

// The owning item and the show are printed as nested values within the same braces.
void PrintTo(const PlexExtraOwner& v, std::ostream* os) {
    // Indexed by the numeric value of the level, so the order must match the enumerators: value 0
    // gives "episode" and value 3 gives "film".
    static const char* const levels[] = {"episode", "season", "show", "film"};
    // The name is wrapped in a std::string because GoogleTest prints a char pointer with its
    // address, which would differ between runs. The temporary lives until the full call ends, long
    // enough for the reference in Field.
    printRecord(os, "PlexExtraOwner", field("level", std::string(levels[static_cast<int>(v.level)])),
                field("item", v.item), field("show", v.show));
}

void PrintTo(const PlexExtraTarget& v, std::ostream* os) {
    printRecord(os, "PlexExtraTarget", field("ratingKey", v.ratingKey), field("title", v.title));
}

void PrintTo(const PlexError& error, std::ostream* os) {
    *os << "PlexError{" << error.errorDescription() << " | " << error.technicalDetails() << "}";
}

// The title and the original title are both shown, so a match made on the wrong one of them can be
// recognised.
void PrintTo(const TMDBSearchMatchChoice& v, std::ostream* os) {
    printRecord(os, "TMDBSearchMatchChoice", field("tmdbID", v.tmdbID), field("isFilm", v.isFilm),
                field("title", v.title), field("originalTitle", v.originalTitle), field("year", v.year),
                field("overview", v.overview), field("posterPath", v.posterPath), field("popularity", v.popularity));
}

// The method is converted to its raw text first; passed as an enumerator it would print as a
// number or as bytes.
void PrintTo(const MatchInfo& v, std::ostream* os) {
    printRecord(os, "MatchInfo", field("method", std::string(rawValue(v.method))), field("isFilm", v.isFilm),
                field("tmdbID", v.tmdbID), field("title", v.title), field("year", v.year),
                field("collectionName", v.collectionName), field("collectionTMDBID", v.collectionTMDBID),
                field("seasonNumber", v.seasonNumber), field("episodeNumber", v.episodeNumber),
                field("episodeTitle", v.episodeTitle), field("episodeTMDBID", v.episodeTMDBID));
}

// The suggested fields come first and the candidates and previews last, since those are nested
// values and can make the line very long.
void PrintTo(const CheckMatchSuggestion& v, std::ostream* os) {
    printRecord(os, "CheckMatchSuggestion", field("reason", v.reason), field("isFilm", v.isFilm),
                field("suggestedTMDBID", v.suggestedTMDBID), field("suggestedTitle", v.suggestedTitle),
                field("suggestedYear", v.suggestedYear), field("suggestedOverview", v.suggestedOverview),
                field("suggestedPosterPath", v.suggestedPosterPath),
                field("suggestedSeasonNumber", v.suggestedSeasonNumber),
                field("suggestedEpisodeNumber", v.suggestedEpisodeNumber),
                field("suggestedEpisodeTitle", v.suggestedEpisodeTitle), field("candidates", v.candidates),
                field("previewFilm", v.previewFilm), field("previewSeries", v.previewSeries),
                field("previewSeason", v.previewSeason), field("previewEpisode", v.previewEpisode));
}

void PrintTo(const NeedsMatchInfo& v, std::ostream* os) {
    printRecord(os, "NeedsMatchInfo", field("reason", v.reason), field("candidates", v.candidates));
}

// As for the match method, the category is printed by its raw text. The other fields describe the
// parent, not the extra itself.
void PrintTo(const ExtraMatchInfo& v, std::ostream* os) {
    printRecord(os, "ExtraMatchInfo", field("parentTitle", v.parentTitle), field("parentYear", v.parentYear),
                field("parentTMDBID", v.parentTMDBID), field("category", std::string(rawValue(v.category))));
}

// The text starts with the label from pillLabel, followed by the data of the current state.
void PrintTo(const MatchStatus& v, std::ostream* os) {
    *os << v.pillLabel() << " ";
    std::visit(
        [os](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            // These two states have no details to print, so empty braces stand in for the payload.
            if constexpr (std::is_same_v<Payload, MatchStatus::NotLookedUp> ||
                          std::is_same_v<Payload, MatchStatus::LookingUp>) {
                *os << "{}";
            } else {
                // The overload is picked at compile time for each payload type. A new state
                // therefore needs either a PrintTo for its type or a place in the condition above,
                // or this does not compile.
                PrintTo(payload, os);
            }
        },
        v.value);
}

// The printed name is that of the alternative in lower case, such as "sent" or "failed", and not
// the name of the outer type.
void PrintTo(const PlexSendOutcome& v, std::ostream* os) {
    std::visit(
        [&](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, PlexSendOutcome::Sent>) {
                printRecord(os, "sent", field("server", c.server), field("note", c.note));
            } else if constexpr (std::is_same_v<Case, PlexSendOutcome::NotInPlex>) {
                // A reason is printed here, where a failure has a message and a success a note.
                // The field names thus differ between the cases along with the prefix.
                printRecord(os, "notInPlex", field("server", c.server), field("reason", c.reason));
            } else {
                // Takes the remaining alternative, which must have the members server and message;
                // one without them would stop the build here.
                printRecord(os, "failed", field("server", c.server), field("message", c.message));
            }
        },
        v.value);
}

// The prefix tells which service the number belongs to, as the same digits can be valid for more
// than one.
void PrintTo(const TMDBDirectInput& v, std::ostream* os) {
    if (const auto* tmdb = std::get_if<TMDBDirectInput::TMDBID>(&v.value)) {
        // Three results from an optional two-way hint: an absent hint gives "none", film gives
        // "film", and any other value gives "tv". The ID 603 with a film hint prints as
        // "tmdbID{603, hint film}".
        const char* hint = !tmdb->hint ? "none" : *tmdb->hint == TMDBDirectInput::MediaHint::film ? "film" : "tv";
        *os << "tmdbID{" << tmdb->id << ", hint " << hint << "}";
    } else if (const auto* imdb = std::get_if<TMDBDirectInput::IMDbID>(&v.value)) {
        *os << "imdbID{" << imdb->id << "}";
    } else if (const auto* tvdb = std::get_if<TMDBDirectInput::TVDBID>(&v.value)) {
        *os << "tvdbID{" << tvdb->id << "}";
    }
}

// The folder is part of the key, so it is printed before the identity: equal identities in two
// folders remain visibly different.
void PrintTo(const TMDBMatcher::FilmGroupKey& v, std::ostream* os) {
    using Identity = TMDBMatcher::FilmGroupKey::Identity;
    *os << "FilmGroupKey{" << v.folder << ", ";
    // The four tests need no else, because a variant holds one alternative at a time and
    // std::get_if returns null for the others.
    if (const auto* tmdb = std::get_if<Identity::TMDB>(&v.identity.value)) *os << "tmdb " << tmdb->id;
    if (const auto* imdb = std::get_if<Identity::IMDb>(&v.identity.value)) *os << "imdb " << imdb->id;
    if (const auto* tvdb = std::get_if<Identity::TVDB>(&v.identity.value)) *os << "tvdb " << tvdb->id;
    // Without an identifier the title and year form the identity. The title is quoted by hand, and
    // the year goes through PrintToString so that a missing one can be shown.
    if (const auto* title = std::get_if<Identity::Title>(&v.identity.value)) {
        *os << "title \"" << title->title << "\" year " << ::testing::PrintToString(title->year);
    }
    *os << "}";
}

// Each accessor gives a pointer that is null unless the outcome is of that kind, so the tests run
// in turn until one matches.
void PrintTo(const TMDBMatcher::FilmGroupOutcome& v, std::ostream* os) {
    // The film is cut down to its ID and title, and the collection to its ID or "none". The
    // complete film record would bury the outcome in the failure message.
    if (const auto* matched = v.asMatched()) {
        *os << "matched{" << rawValue(matched->method) << ", film " << matched->movie.id << " \""
            << matched->movie.title << "\", collection "
            << (matched->collection ? std::to_string(matched->collection->id) : std::string("none")) << "}";
    } else if (const auto* check = v.asCheckMatch()) {
        // This and the next case add no prefix of their own; the record's own printer supplies the
        // type name.
        PrintTo(*check, os);
    } else if (const auto* needs = v.asNeedsMatch()) {
        PrintTo(*needs, os);
    }
}

// Outcome of one item to send, which is a different type from PlexSendOutcome and carries no
// server.
void PrintTo(const PlexSendItem::Outcome& v, std::ostream* os) {
    using Outcome = PlexSendItem::Outcome;
    // Reasons and messages stand in brackets; states without data are printed as a bare word. The
    // last branch writes "noPicture" for whichever alternative is not named before it.
    std::visit(
        [&](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, Outcome::NotInPlex>) {
                *os << "notInPlex(" << c.reason << ")";
            } else if constexpr (std::is_same_v<Case, Outcome::Failed>) {
                *os << "failed(" << c.message << ")";
            } else if constexpr (std::is_same_v<Case, Outcome::Waiting>) {
                *os << "waiting";
            } else if constexpr (std::is_same_v<Case, Outcome::Sent>) {
                *os << "sent";
            } else {
                *os << "noPicture";
            }
        },
        v.value);
}

// Written by hand with "name: value" pairs, unlike the printRecord output. Absent optionals show
// as "none", and inSeasonFolder follows the stream's default format, so a bool appears as 1 or 0.
void PrintTo(const PlexSendItem& v, std::ostream* os) {
    *os << "PlexSendItem{localURL: " << v.localURL << ", serverPath: " << v.serverPath
        << ", kind: " << (v.kind == PlexSendItem::Kind::episode ? "episode" : "extra") << ", picture: "
        << (v.picture ? v.picture->string() : std::string("none")) << ", season: "
        << (v.seasonNumber ? std::to_string(*v.seasonNumber) : std::string("none")) << ", episode: "
        << (v.episodeNumber ? std::to_string(*v.episodeNumber) : std::string("none"))
        << ", inSeasonFolder: " << v.inSeasonFolder << ", outcome: ";
    // The outcome comes last and is delegated, so its wording is the same here as when an outcome
    // is compared alone.
    PrintTo(v.outcome, os);
    *os << "}";
}

// The qualified name defines the overload that belongs to PlexPaths, where GoogleTest looks for
// it. printRecord and field are still found, because PlexPaths lies inside tessary.
void PlexPaths::PrintTo(const ServerLocation& v, std::ostream* os) {
    printRecord(os, "ServerLocation", field("link", v.link), field("path", v.path));
}

// The order is printed too, so two lists with the same people but another billing can be told
// apart.
void PrintTo(const TMDBCastItem& v, std::ostream* os) {
    printRecord(os, "TMDBCastItem", field("id", v.id), field("name", v.name), field("character", v.character),
                field("profilePath", v.profilePath), field("order", v.order));
}

void PrintTo(const TMDBCrewItem& v, std::ostream* os) {
    printRecord(os, "TMDBCrewItem", field("id", v.id), field("name", v.name), field("job", v.job),
                field("department", v.department), field("profilePath", v.profilePath));
}

// GoogleTest stops after 32 elements of a container and writes an ellipsis, so a difference
// further down a long list does not show in the text.
void PrintTo(const TMDBCredits& v, std::ostream* os) {
    printRecord(os, "TMDBCredits", field("cast", v.cast), field("crew", v.crew));
}

// Prints as plain "Role", without the enclosing type, which keeps lists of roles short.
void PrintTo(const TMDBAggregateCastItem::Role& v, std::ostream* os) {
    printRecord(os, "Role", field("character", v.character), field("episodeCount", v.episodeCount));
}

// Each role has its own episode count, and totalEpisodeCount belongs to the person as a whole;
// both are shown so they can be compared.
void PrintTo(const TMDBAggregateCastItem& v, std::ostream* os) {
    printRecord(os, "TMDBAggregateCastItem", field("id", v.id), field("name", v.name),
                field("profilePath", v.profilePath), field("roles", v.roles),
                field("totalEpisodeCount", v.totalEpisodeCount), field("order", v.order));
}

void PrintTo(const TMDBAggregateCredits& v, std::ostream* os) {
    printRecord(os, "TMDBAggregateCredits", field("cast", v.cast));
}

void PrintTo(const TMDBExternalIDs& v, std::ostream* os) {
    printRecord(os, "TMDBExternalIDs", field("imdbID", v.imdbID), field("tvdbID", v.tvdbID));
}

// Height is printed before width here, the reverse of ImageDimensions and ArtworkCandidate, so
// read the names and not the positions.
void PrintTo(const TMDBImageItem& v, std::ostream* os) {
    printRecord(os, "TMDBImageItem", field("aspectRatio", v.aspectRatio), field("height", v.height),
                field("width", v.width), field("iso639_1", v.iso639_1), field("iso3166_1", v.iso3166_1),
                field("filePath", v.filePath), field("voteAverage", v.voteAverage), field("voteCount", v.voteCount));
}

// The lists keep their names even when empty: a container without elements prints as "{}".
void PrintTo(const TMDBImagesBlock& v, std::ostream* os) {
    printRecord(os, "TMDBImagesBlock", field("backdrops", v.backdrops), field("posters", v.posters),
                field("logos", v.logos), field("stills", v.stills));
}

void PrintTo(const TMDBGenre& v, std::ostream* os) {
    printRecord(os, "TMDBGenre", field("id", v.id), field("name", v.name));
}

void PrintTo(const TMDBProductionCompany& v, std::ostream* os) {
    printRecord(os, "TMDBProductionCompany", field("id", v.id), field("name", v.name),
                field("originCountry", v.originCountry));
}

void PrintTo(const TMDBProductionCountry& v, std::ostream* os) {
    printRecord(os, "TMDBProductionCountry", field("iso3166_1", v.iso3166_1), field("name", v.name));
}

// The short reference to a collection, without its parts; the detail record below prints those as
// well.
void PrintTo(const TMDBCollectionRef& v, std::ostream* os) {
    printRecord(os, "TMDBCollectionRef", field("id", v.id), field("name", v.name), field("posterPath", v.posterPath),
                field("backdropPath", v.backdropPath));
}

// The certification and the type stand beside the date, so several releases in one country can be
// told apart.
void PrintTo(const TMDBReleaseDateEntry& v, std::ostream* os) {
    printRecord(os, "TMDBReleaseDateEntry", field("certification", v.certification), field("type", v.type),
                field("releaseDate", v.releaseDate));
}

// The dates are printed inside their country's braces, which keeps each certification tied to the
// country it applies to.
void PrintTo(const TMDBReleaseDatesCountry& v, std::ostream* os) {
    printRecord(os, "TMDBReleaseDatesCountry", field("iso3166_1", v.iso3166_1), field("releaseDates", v.releaseDates));
}

void PrintTo(const TMDBReleaseDatesBlock& v, std::ostream* os) {
    printRecord(os, "TMDBReleaseDatesBlock", field("results", v.results));
}

// The whole film comes out as one line. Nested values such as credits and images bring their own
// braces, so a field is best found by its name and not by its place.
void PrintTo(const TMDBMovieDetail& v, std::ostream* os) {
    printRecord(os, "TMDBMovieDetail", field("id", v.id), field("title", v.title),
                field("originalTitle", v.originalTitle), field("overview", v.overview), field("tagline", v.tagline),
                field("releaseDate", v.releaseDate), field("posterPath", v.posterPath),
                field("backdropPath", v.backdropPath), field("imdbID", v.imdbID), field("voteAverage", v.voteAverage),
                field("voteCount", v.voteCount), field("popularity", v.popularity), field("genres", v.genres),
                field("productionCompanies", v.productionCompanies),
                field("productionCountries", v.productionCountries),
                field("belongsToCollection", v.belongsToCollection), field("credits", v.credits),
                field("releaseDates", v.releaseDates), field("externalIDs", v.externalIDs), field("images", v.images),
                field("originalLanguage", v.originalLanguage));
}

// ID and title alone, so a collection with many films stays short.
void PrintTo(const TMDBCollectionPart& v, std::ostream* os) {
    printRecord(os, "TMDBCollectionPart", field("id", v.id), field("title", v.title));
}

// The parts are printed before the images, in the order in which the collection holds them.
void PrintTo(const TMDBCollectionDetail& v, std::ostream* os) {
    printRecord(os, "TMDBCollectionDetail", field("id", v.id), field("name", v.name), field("overview", v.overview),
                field("posterPath", v.posterPath), field("backdropPath", v.backdropPath), field("parts", v.parts),
                field("images", v.images));
}

// Films use title and releaseDate, where the television records below use name and firstAirDate.
void PrintTo(const TMDBMovieSearchItem& v, std::ostream* os) {
    printRecord(os, "TMDBMovieSearchItem", field("id", v.id), field("title", v.title),
                field("originalTitle", v.originalTitle), field("overview", v.overview),
                field("releaseDate", v.releaseDate), field("posterPath", v.posterPath),
                field("backdropPath", v.backdropPath), field("popularity", v.popularity),
                field("voteAverage", v.voteAverage), field("voteCount", v.voteCount));
}

void PrintTo(const TMDBMovieSearchResponse& v, std::ostream* os) {
    printRecord(os, "TMDBMovieSearchResponse", field("page", v.page), field("results", v.results),
                field("totalResults", v.totalResults));
}

void PrintTo(const TMDBNetwork& v, std::ostream* os) {
    printRecord(os, "TMDBNetwork", field("id", v.id), field("name", v.name), field("originCountry", v.originCountry));
}

// Gives a count of episodes, whereas TMDBSeasonDetail prints the episodes themselves.
void PrintTo(const TMDBSeasonSummary& v, std::ostream* os) {
    printRecord(os, "TMDBSeasonSummary", field("id", v.id), field("seasonNumber", v.seasonNumber),
                field("name", v.name), field("overview", v.overview), field("airDate", v.airDate),
                field("episodeCount", v.episodeCount), field("posterPath", v.posterPath));
}

void PrintTo(const TMDBContentRatingEntry& v, std::ostream* os) {
    printRecord(os, "TMDBContentRatingEntry", field("iso3166_1", v.iso3166_1), field("rating", v.rating));
}

void PrintTo(const TMDBContentRatingsBlock& v, std::ostream* os) {
    printRecord(os, "TMDBContentRatingsBlock", field("results", v.results));
}

// Credits and aggregateCredits are separate fields of a series and are both printed, so a value
// filled into the wrong one can be seen.
void PrintTo(const TMDBSeriesDetail& v, std::ostream* os) {
    printRecord(os, "TMDBSeriesDetail", field("id", v.id), field("name", v.name), field("originalName", v.originalName),
                field("overview", v.overview), field("firstAirDate", v.firstAirDate), field("status", v.status),
                field("numberOfSeasons", v.numberOfSeasons), field("numberOfEpisodes", v.numberOfEpisodes),
                field("posterPath", v.posterPath), field("backdropPath", v.backdropPath),
                field("voteAverage", v.voteAverage), field("voteCount", v.voteCount),
                field("popularity", v.popularity), field("genres", v.genres), field("networks", v.networks),
                field("seasons", v.seasons), field("credits", v.credits), field("contentRatings", v.contentRatings),
                field("externalIDs", v.externalIDs), field("images", v.images),
                field("aggregateCredits", v.aggregateCredits), field("originalLanguage", v.originalLanguage));
}

// Crew and guest stars are fields of the episode itself; there is no credits record as in the
// film, series and season details.
void PrintTo(const TMDBEpisodeDetail& v, std::ostream* os) {
    printRecord(os, "TMDBEpisodeDetail", field("id", v.id), field("name", v.name), field("overview", v.overview),
                field("airDate", v.airDate), field("episodeNumber", v.episodeNumber),
                field("seasonNumber", v.seasonNumber), field("stillPath", v.stillPath),
                field("voteAverage", v.voteAverage), field("voteCount", v.voteCount), field("crew", v.crew),
                field("guestStars", v.guestStars));
}

// Prints the episodes in full, so the line grows with the season, and credits and images follow
// after them.
void PrintTo(const TMDBSeasonDetail& v, std::ostream* os) {
    printRecord(os, "TMDBSeasonDetail", field("id", v.id), field("seasonNumber", v.seasonNumber),
                field("name", v.name), field("overview", v.overview), field("airDate", v.airDate),
                field("posterPath", v.posterPath), field("episodes", v.episodes), field("credits", v.credits),
                field("images", v.images));
}

void PrintTo(const TMDBEpisodeImagesResponse& v, std::ostream* os) {
    printRecord(os, "TMDBEpisodeImagesResponse", field("id", v.id), field("stills", v.stills));
}

// Mirrors the film search item, with name, originalName and firstAirDate in place of the title
// fields and the release date.
void PrintTo(const TMDBTVSearchItem& v, std::ostream* os) {
    printRecord(os, "TMDBTVSearchItem", field("id", v.id), field("name", v.name), field("originalName", v.originalName),
                field("overview", v.overview), field("firstAirDate", v.firstAirDate),
                field("posterPath", v.posterPath), field("backdropPath", v.backdropPath),
                field("popularity", v.popularity), field("voteAverage", v.voteAverage),
                field("voteCount", v.voteCount));
}

void PrintTo(const TMDBTVSearchResponse& v, std::ostream* os) {
    printRecord(os, "TMDBTVSearchResponse", field("page", v.page), field("results", v.results),
                field("totalResults", v.totalResults));
}

// Film and series results are kept in separate lists, so the text shows under which of the two a
// match was found.
void PrintTo(const TMDBFindResponse& v, std::ostream* os) {
    printRecord(os, "TMDBFindResponse", field("movieResults", v.movieResults), field("tvResults", v.tvResults));
}

namespace ChapterImporter {
// Same form as FieldChangePreview, with the chapter's index in place of a label: index 2 without
// an old name and with the new name Finale prints as {2: - -> "Finale"}.
void PrintTo(const PlannedRename& r, std::ostream* os) {
    *os << "{" << r.index << ": " << (r.before ? "\"" + *r.before + "\"" : "-") << " -> \"" << r.after << "\"}";
}
} // namespace ChapterImporter

namespace MatroskaParser {
// std::hex stays in force on the stream, so std::dec must follow the ID; otherwise the ranges
// would also print in hexadecimal. The ID is shown in hex, the usual way to write EBML IDs.
void PrintTo(const ChildSlice& slice, std::ostream* os) {
    *os << "0x" << std::hex << slice.id << std::dec << " [";
    // The qualified call is used because the PrintTo of MatroskaParser hides the outer overloads
    // from ordinary name lookup.
    tessary::PrintTo(slice.elementRange, os);
    *os << ", payload ";
    tessary::PrintTo(slice.payloadRange, os);
    *os << "]";
}
} // namespace MatroskaParser

namespace PlexNameParser {
// Missing parts print as a dash. An empty string that is present prints as nothing between two
// labels, so it can be told from a missing one.
void PrintTo(const NameTokens& t, std::ostream* os) {
    *os << "title '" << t.title << "' year " << (t.year ? std::to_string(*t.year) : "-") << " tmdb "
        << t.ids.tmdb.value_or("-") << " imdb " << t.ids.imdb.value_or("-") << " tvdb " << t.ids.tvdb.value_or("-")
        << " edition " << t.edition.value_or("-") << " label " << t.versionLabel.value_or("-");
}
} // namespace PlexNameParser

// Printed as indented JSON, because the record consists of long texts, maps and cast lists that
// would be hard to compare on one line.
void PrintTo(const LocalNFOSynopses& found, std::ostream* os) {
    KeyedCoding::Json json = KeyedCoding::Json::object();
    // The key is left out when there is no text, so a missing synopsis differs from an empty one.
    // The same goes for the season.
    if (found.series) json["series"] = *found.series;
    if (found.season) json["season"] = *found.season;
    // JSON object keys are strings, so season 1 becomes the key "1". Starting from an empty object
    // makes an empty map print as {} and not as null.
    const auto numbered = [](const std::map<std::int64_t, std::string>& map) {
        KeyedCoding::Json out = KeyedCoding::Json::object();
        for (const auto& [number, text] : map) out[std::to_string(number)] = text;
        return out;
    };
    // Cast members go through encodeKeyed, so they show the fields of the program's own encoding.
    // An empty list prints as [].
    const auto members = [](const std::vector<CastMember>& cast) {
        KeyedCoding::Json out = KeyedCoding::Json::array();
        for (const auto& member : cast) out.push_back(encodeKeyed(member));
        return out;
    };
    // The three maps are printed even when empty, so their keys are present in each output.
    json["seasonPlots"] = numbered(found.seasonPlots);
    json["showSeasonNames"] = numbered(found.showSeasonNames);
    json["folderSeasonNames"] = numbered(found.folderSeasonNames);
    json["seriesCastOrder"] = found.seriesCastOrder;
    json["itemCastOrder"] = found.itemCastOrder;
    // An arranged cast that was never set has no key, while one that was set but is empty shows as
    // [].
    if (found.arrangedSeriesCast) json["arrangedSeriesCast"] = members(*found.arrangedSeriesCast);
    if (found.arrangedItemCast) json["arrangedItemCast"] = members(*found.arrangedItemCast);
    *os << json.dump(1);
}

} // namespace tessary
