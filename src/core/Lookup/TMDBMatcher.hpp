#pragma once

#include "Lookup/LookupArtworkBundle.hpp"
#include "Lookup/LookupFileInput.hpp"
#include "Lookup/LookupFileResult.hpp"
#include "Lookup/MatchStatus.hpp"
#include "Model/ArtworkAsset.hpp"
#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Platform/UUID.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

class TMDBClient;
struct TMDBFailedFollowUps;
class LocalArtworkFinder;
struct MatroskaFile;
struct MediaMetadata;
struct ArtworkShape;

// The lookup engine: decides which TMDB film or series the queued files are.
// One per application, holding the shared client, which must outlive it.
//
// The resolvers block on the client, one request at a time, so they run on the
// lookup batch's worker; a stop reaches them through the client's failures.
// Everything else here is a pure function of its arguments.
class TMDBMatcher {
public:
    // The identity under which a film group is resolved once per batch.
    struct FilmGroupKey {
        struct Identity {
            struct TMDB {
                std::int64_t id;
                bool operator==(const TMDB&) const = default;
            };
            struct IMDb {
                std::string id; // lower-case
                bool operator==(const IMDb&) const = default;
            };
            struct TVDB {
                std::string id; // lower-case
                bool operator==(const TVDB&) const = default;
            };
            struct Title {
                std::string title; // the comparison form
                std::optional<std::int64_t> year = std::nullopt;
                bool operator==(const Title&) const = default;
            };

            std::variant<TMDB, IMDb, TVDB, Title> value;

            [[nodiscard]] static Identity tmdb(std::int64_t id) { return {TMDB{id}}; }
            [[nodiscard]] static Identity imdb(std::string id) { return {IMDb{std::move(id)}}; }
            [[nodiscard]] static Identity tvdb(std::string id) { return {TVDB{std::move(id)}}; }
            [[nodiscard]] static Identity title(std::string text, std::optional<std::int64_t> year) {
                return {Title{std::move(text), year}};
            }

            bool operator==(const Identity&) const = default;
        };

        std::string folder; // the lexical path of the film's folder
        Identity identity;

        bool operator==(const FilmGroupKey&) const = default;
    };

    // A matched film with its collection, kept by the batch for the extras of its folder.
    struct ResolvedFilm {
        TMDBMovieDetail movie;
        std::optional<TMDBCollectionDetail> collection = std::nullopt;
        bool operator==(const ResolvedFilm&) const = default;
    };

    // The result of resolving one film group.
    struct FilmGroupOutcome {
        struct Matched {
            TMDBMovieDetail movie;
            // Absent when the film is in none, or when it could not be fetched.
            std::optional<TMDBCollectionDetail> collection = std::nullopt;
            MatchMethod method; // never manual
            bool operator==(const Matched&) const = default;
        };

        std::variant<Matched, CheckMatchSuggestion, NeedsMatchInfo> value;

        [[nodiscard]] const Matched* asMatched() const noexcept { return std::get_if<Matched>(&value); }
        [[nodiscard]] const CheckMatchSuggestion* asCheckMatch() const noexcept {
            return std::get_if<CheckMatchSuggestion>(&value);
        }
        [[nodiscard]] const NeedsMatchInfo* asNeedsMatch() const noexcept {
            return std::get_if<NeedsMatchInfo>(&value);
        }
        bool operator==(const FilmGroupOutcome&) const = default;
    };

    explicit TMDBMatcher(TMDBClient& client) noexcept : client_(client) {}
    TMDBMatcher(const TMDBMatcher&) = delete;
    TMDBMatcher& operator=(const TMDBMatcher&) = delete;

    [[nodiscard]] TMDBClient& client() const noexcept { return client_; }

    // The key of the input's film group: in folderKey, or else in the lexical path
    // of the input's folder, by the first usable evidence of its name and tags.
    // Parses the file's name; touches nothing else.
    [[nodiscard]] static FilmGroupKey filmGroupKey(const LookupFileInput& input,
                                                   std::optional<std::string> folderKey = std::nullopt);

    // The queued files a film match chosen by hand for one file also covers: the
    // films of its group in its folder and the film extras that belong to that
    // group, in list order. Only the chosen file's own id for anything but a film.
    [[nodiscard]] static std::vector<UUID> filmMatchTargetIDs(const LookupFileInput& chosen,
                                                             const std::vector<LookupFileInput>& inputs);

    // The marker written into a TMDB identifier field when the file's saved
    // identifiers name another title and it has no saved TMDB identifier.
    static constexpr std::string_view savedAsAnotherMatchMarker = "saved-as-another-match";

    // The label of every picture the lookup downloads; clearing a changed match
    // removes only pictures carrying exactly this one.
    static constexpr std::string_view pictureSourceLabel = "TMDB";
    // The most cast photos downloaded at once.
    static constexpr std::size_t castPhotoDownloadsAtOnce = 6;

    // The candidate's picture as TMDB has it at full size, for the artwork
    // picker: no shape test, no cut. Absent on any failure, and when the bytes
    // are no picture the image layer can read. Blocks; a stop shows up as a failure.
    [[nodiscard]] std::optional<ArtworkAsset> downloadArtworkAsset(const ArtworkCandidate& candidate,
                                                                   std::stop_token stop = {});
    // A copy in which every cast member (item, then collection) without a photo
    // gets the TMDB picture of its address, where one can be fetched. Each
    // distinct address is fetched once, castPhotoDownloadsAtOnce at a time on
    // the client's threads (TMDBClient::fetchImages), waited for on the calling
    // thread under the caller's stop. Never fails.
    [[nodiscard]] MediaMetadata fillMissingCastPhotos(const MediaMetadata& metadata, std::stop_token stop = {});
    // Whether fillMissingCastPhotos has an address to fetch: a member of either
    // cast list with a picture address and no photo.
    [[nodiscard]] static bool castPhotosMissing(const MediaMetadata& metadata);

    // Looks up the queued files: one result per input, in input order. Films,
    // episodes and TV alternate cuts first (each film group and series resolved
    // once), then the extras from what those resolved, then the NFO texts and
    // pictures beside each video. All or nothing: a stop (tessary::Cancelled,
    // tested before each non-extra and once after the last) or a resolution
    // failure throws and no file has a result.
    [[nodiscard]] std::vector<LookupFileResult> lookupBatch(const std::vector<LookupFileInput>& inputs,
                                                            std::string_view language, std::string_view ratingCountry,
                                                            bool fetchArtworkBytes, bool bypassCache,
                                                            std::stop_token stop = {});

    // Applies the film the user chose to one file, its local NFO texts and
    // pictures merged at once; only hand edits are protected. Throws what the
    // film request throws. A finder shared by the files of one confirmation
    // lists each folder once; without one the call makes its own.
    [[nodiscard]] LookupFileResult applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input,
                                                        std::string_view language, std::string_view ratingCountry,
                                                        bool fetchArtworkBytes,
                                                        LocalArtworkFinder* localFinder = nullptr,
                                                        std::stop_token stop = {});

    // "TMDB doesn't have Season 2 episode 14 of Show." ("Specials" for season 0):
    // why a file's episode cannot be had, and the text of the not-found error of
    // a hand-chosen episode the season lacks.
    [[nodiscard]] static std::string missingEpisodeReason(std::int64_t seasonNumber, std::int64_t episodeNumber,
                                                          std::string_view seriesName);

    // Applies the series, season and episode the user chose to one file, its
    // local NFO texts and pictures merged at once; only hand edits are
    // protected, and the file keeps the season and episode its name gives.
    // Throws TMDBError::notFound when the season lacks the episode, and what
    // the series and season requests throw.
    [[nodiscard]] LookupFileResult applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                                           std::int64_t episodeNumber, const LookupFileInput& input,
                                                           std::string_view language, std::string_view ratingCountry,
                                                           bool fetchArtworkBytes,
                                                           LocalArtworkFinder* localFinder = nullptr,
                                                           std::stop_token stop = {});

private:
    friend class TMDBMatcherBatch;
    friend struct TMDBMatcherInternal;

    using SlotSet = std::set<ArtworkSlotKind>;
    using FieldSet = std::set<MetadataFieldKey>;

    // An episode's chosen still (cut to exactly 16:9) and the candidates the
    // picker offers for it.
    struct ResolvedEpisodeStill {
        std::optional<ArtworkAsset> asset = std::nullopt;
        std::vector<ArtworkCandidate> candidates;
        bool operator==(const ResolvedEpisodeStill&) const = default;
    };
    // Keyed "<series id>#<season>#<episode>"; owned by the batch.
    using ResolvedStills = std::map<std::string, ResolvedEpisodeStill>;

    // Which levels of an episode file lost their match and so their TMDB pictures.
    struct EpisodeArtworkClearing {
        bool series = false;
        bool season = false;
        bool episode = false;
    };

    // Where an episode's artwork steps look it up and what they may do.
    struct EpisodeArtworkRequest {
        const TMDBSeriesDetail& series;
        const TMDBSeasonDetail& season;
        const TMDBEpisodeDetail& episode;
        std::int64_t seasonNumber;  // as the batch looked the episode up
        std::int64_t episodeNumber;
        EpisodeArtworkClearing clearing;
        std::string_view language;
        bool fetchArtworkBytes;
        bool bypassCache;
    };

    // The English TMDB texts of one batch or one manual match, failures included
    // (an absent value), so that each is asked for once.
    struct EnglishSynopsisMemo {
        // "movie#<id>", "collection#<id>", "series#<id>": the overview as decoded.
        std::map<std::string, std::optional<std::string>> texts;
        // "<series id>#<season number>": the whole English season.
        std::map<std::string, std::optional<TMDBSeasonDetail>> seasons;
        bool operator==(const EnglishSynopsisMemo&) const = default;
    };

    // Pictures. Only the last component of an address is used, always at the
    // client's picture service, so a stored address is never fetched as it stands.
    [[nodiscard]] std::optional<ArtworkAsset> downloadRawArtworkAssetThrowing(const ArtworkCandidate& candidate,
                                                                              std::stop_token stop);
    // The first candidate, in order, that fits the slot and downloads; a shaped
    // slot's picture is cut to its exact shape. A not-found answer moves on; any
    // other failure ends the search with nothing.
    [[nodiscard]] std::optional<ArtworkAsset> downloadFirstAvailable(const std::vector<ArtworkCandidate>* candidates,
                                                                     ArtworkSlotKind slot, std::stop_token stop);
    // A picture within 1 % of the shape but not exactly it, cut from the centre;
    // anything else (or anything that cannot be cut) unchanged, byte for byte.
    [[nodiscard]] static ArtworkAsset trimAssetIfNeeded(const ArtworkAsset& asset, const ArtworkShape& shape);

    // Film artwork.
    static void clearOnlineFilmArtwork(MediaMetadata& metadata, const SlotSet& editedSlots);
    [[nodiscard]] static LookupArtworkBundle buildFilmArtworkBundle(const TMDBMovieDetail& movie,
                                                                    std::string_view language);
    void populateFilmArtwork(const LookupArtworkBundle& bundle, MediaMetadata& into, const SlotSet& editedSlots,
                             std::stop_token stop);

    // Episode still. Never fails; the language only ranks.
    [[nodiscard]] ResolvedEpisodeStill resolveEpisodeStill(const TMDBSeriesDetail& series,
                                                           const TMDBSeasonDetail& season,
                                                           const TMDBEpisodeDetail& episode,
                                                           std::string_view language, bool bypassCache,
                                                           std::stop_token stop);
    [[nodiscard]] static std::vector<ArtworkCandidate>
    makeFallbackEpisodeStillCandidates(const std::optional<std::string>& path, std::int64_t width,
                                       std::int64_t height);

    // Episode artwork.
    static void clearOnlineEpisodeArtwork(MediaMetadata& metadata, const SlotSet& editedSlots,
                                          EpisodeArtworkClearing clearing);
    [[nodiscard]] static LookupArtworkBundle buildEpisodeArtworkBundle(const TMDBSeriesDetail& series,
                                                                       const TMDBSeasonDetail& season,
                                                                       const TMDBEpisodeDetail& episode,
                                                                       std::string_view language);
    void populateEpisodeArtwork(const std::optional<ArtworkAsset>& resolvedStill, const LookupArtworkBundle& bundle,
                                MediaMetadata& into, const SlotSet& editedSlots, std::stop_token stop);
    // The batch's artwork steps of one matched episode file: clear, build, and
    // (when bytes are wanted) resolve the still once per batch and download.
    [[nodiscard]] LookupArtworkBundle applyEpisodeArtwork(const EpisodeArtworkRequest& request, MediaMetadata& into,
                                                          const SlotSet& protectedSlots, ResolvedStills& resolvedStills,
                                                          std::stop_token stop);

    // English synopses where the metadata language has none. Never fail: a
    // failed request is remembered in the memo and leaves its text out.
    void fillEnglishFilmSynopses(MediaMetadata& into, const FieldSet& editedFields, const TMDBMovieDetail& movie,
                                 const std::optional<TMDBCollectionDetail>& collection, std::string_view language,
                                 bool bypassCache, EnglishSynopsisMemo& memo, std::stop_token stop,
                                 TMDBFailedFollowUps* failedFollowUps);
    void fillEnglishEpisodeSynopses(MediaMetadata& into, const FieldSet& editedFields, const TMDBSeriesDetail& series,
                                    const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode,
                                    const std::optional<TMDBSeasonDetail>& placeSeason, std::string_view language,
                                    bool bypassCache, EnglishSynopsisMemo& memo, std::stop_token stop,
                                    TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] const std::optional<TMDBSeasonDetail>& englishSeason(const TMDBSeriesDetail& series,
                                                                       std::int64_t seasonNumber, bool bypassCache,
                                                                       EnglishSynopsisMemo& memo,
                                                                       std::stop_token stop,
                                                                       TMDBFailedFollowUps* failedFollowUps);

    // The evidence of one film.
    struct FilmNameAndTagInfo {
        ExternalIDs nameIDs; // as the name parser reads them
        ExternalIDs tagIDs;  // film-level tags, as written; other is empty
        std::string title;   // trimmed; may be empty
        std::optional<std::int64_t> year = std::nullopt;
        bool operator==(const FilmNameAndTagInfo&) const = default;
    };

    struct OrderedIDs {
        ExternalIDs name;
        ExternalIDs tag;
        bool operator==(const OrderedIDs&) const = default;
    };

    // The result of resolving one series group.
    struct TVSeriesOutcome {
        struct Matched {
            TMDBSeriesDetail series;
            MatchMethod method; // never manual
            bool operator==(const Matched&) const = default;
        };

        std::variant<Matched, CheckMatchSuggestion, NeedsMatchInfo> value;

        [[nodiscard]] const Matched* asMatched() const noexcept { return std::get_if<Matched>(&value); }
        [[nodiscard]] const CheckMatchSuggestion* asCheckMatch() const noexcept {
            return std::get_if<CheckMatchSuggestion>(&value);
        }
        [[nodiscard]] const NeedsMatchInfo* asNeedsMatch() const noexcept {
            return std::get_if<NeedsMatchInfo>(&value);
        }
        bool operator==(const TVSeriesOutcome&) const = default;
    };

    // The one piece of evidence that decides, in the fixed order: TMDB from the
    // name, TMDB from the tags, IMDb and TVDB from the name, IMDb and TVDB from the tags.
    struct DecidingID {
        enum class Kind { tmdb, imdb, tvdb };
        Kind kind;
        std::int64_t tmdbID = 0;  // for tmdb
        std::string externalID;   // for imdb and tvdb: trimmed, as written
    };

    // The parent film of a film extra among the films this batch resolved: the
    // only film of its folder (or, with none there and the folder not unmatched,
    // of the folder above), else the one film its parent reference fits.
    [[nodiscard]] static std::optional<ResolvedFilm>
    resolveExtraParentFilm(const std::optional<ParentRef>& existingParent, const std::string& directDir,
                           const std::string& grandDir,
                           const std::map<std::string, std::map<std::int64_t, ResolvedFilm>>& resolvedFilmsByFolder,
                           const std::set<std::string>& unmatchedFilmFolders);

    // Evidence.
    [[nodiscard]] static std::optional<std::string> nonEmpty(std::optional<std::string_view> text);
    [[nodiscard]] static FilmNameAndTagInfo filmNameAndTagInfo(const LookupFileInput& input);
    [[nodiscard]] static FilmGroupKey filmGroupKey(const FilmNameAndTagInfo& info, std::string folderKey);
    [[nodiscard]] static OrderedIDs extractOrderedIDs(const LookupFileInput& input);
    [[nodiscard]] static std::optional<DecidingID> decidingID(const OrderedIDs& ids);
    [[nodiscard]] static ExternalIDs savedTagIDs(const MatroskaFile* file, std::uint64_t level);
    [[nodiscard]] static std::string tvSeriesGroupKey(const LookupFileInput& input);
    [[nodiscard]] static std::optional<std::string> parsedExplicitEpisodeTitle(const std::filesystem::path& url);
    // True when the saved identifiers name another title than the match; then,
    // unless the identifiers were edited by hand, into receives the saved TMDB
    // identifier or the marker.
    // The film groups of the chosen folder (with the titles and years of their
    // films, in list order) and every folder that holds a film.
    struct FolderSurvey {
        std::vector<std::pair<FilmGroupKey, std::vector<std::pair<std::string, std::optional<std::int64_t>>>>> groups;
        std::set<std::string> filmFolders;
    };
    [[nodiscard]] static FolderSurvey surveyFolder(const std::string& chosenFolder,
                                                   const std::vector<const LookupFileInput*>& list);
    // Whether a film extra belongs to the chosen key's group.
    [[nodiscard]] static bool extraBelongs(const LookupFileInput& extra, const std::string& chosenFolder,
                                           const FilmGroupKey& chosenKey, const FolderSurvey& survey);
    [[nodiscard]] static bool savedTagNamesAnotherMatch(const ExternalIDs& saved, std::int64_t matchedTMDB,
                                                        const std::optional<std::string>& matchedIMDb,
                                                        std::optional<std::int64_t> matchedTVDB,
                                                        std::optional<std::string>& into,
                                                        const std::set<MetadataFieldKey>& editedFields);

    // Film resolution. Throw what the client throws, except TMDB's not found for
    // the deciding evidence, which is a needsMatch outcome. Here and in the
    // English synopses, every detail request hands the client failedFollowUps
    // (the batch's; none for a manual match).
    [[nodiscard]] FilmGroupOutcome resolveFilmGroup(const LookupFileInput& input, std::string_view language,
                                                    bool bypassCache, std::stop_token stop,
                                                    TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] FilmGroupOutcome findFilm(const std::string& externalID, TMDBExternalSource source,
                                            const std::string& label, std::string_view language, bool bypassCache,
                                            std::stop_token stop, TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] FilmGroupOutcome filmByID(std::int64_t id, MatchMethod method, std::string_view language,
                                            bool bypassCache, std::stop_token stop,
                                            TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] FilmGroupOutcome filmBySearch(const std::string& title, std::optional<std::int64_t> year,
                                                std::string_view language, bool bypassCache, std::stop_token stop,
                                                TMDBFailedFollowUps* failedFollowUps);
    // Never fails: a film that cannot be fetched leaves the preview empty. The
    // pool is not empty.
    [[nodiscard]] FilmGroupOutcome buildFilmCheckMatch(std::vector<TMDBMovieSearchItem> pool, std::string reason,
                                                       std::string_view language, bool bypassCache,
                                                       std::stop_token stop, TMDBFailedFollowUps* failedFollowUps);

    // Series resolution, under the same failure rules.
    [[nodiscard]] TVSeriesOutcome resolveTVSeriesGroup(const LookupFileInput& input, std::string_view language,
                                                       bool bypassCache, std::stop_token stop,
                                                       TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] TVSeriesOutcome findSeries(const std::string& externalID, TMDBExternalSource source,
                                             const std::string& label, std::string_view language,
                                             bool bypassCache, std::stop_token stop,
                                             TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] TVSeriesOutcome seriesByID(std::int64_t id, MatchMethod method, std::string_view language,
                                             bool bypassCache, std::stop_token stop,
                                             TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] TVSeriesOutcome seriesBySearch(const std::string& title, std::optional<std::int64_t> year,
                                                 std::string_view language, bool bypassCache, std::stop_token stop,
                                                 TMDBFailedFollowUps* failedFollowUps);
    [[nodiscard]] TVSeriesOutcome buildSeriesCheckMatch(std::vector<TMDBTVSearchItem> pool, std::string reason,
                                                        std::string_view language, bool bypassCache,
                                                        std::stop_token stop, TMDBFailedFollowUps* failedFollowUps);

    TMDBClient& client_;
};

} // namespace tessary

template <>
struct std::hash<tessary::TMDBMatcher::FilmGroupKey> {
    std::size_t operator()(const tessary::TMDBMatcher::FilmGroupKey& key) const noexcept;
};
