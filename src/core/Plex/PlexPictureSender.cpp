/*
 * Delivers artwork to Plex servers and refreshes films there, one server at a time. Each public
 * operation wraps its arguments in a step and hands it to eachServer, which picks the link, checks
 * address and token, builds a client and turns a step's exception into a failed outcome. The steps
 * share one pattern: look the item up, on a miss ask the server to scan or refresh, look again
 * through retry, and change artwork or fields only once the item is found. The static helpers
 * prepare what goes in, such as the rendered bytes or the field names to unlock, and need no
 * server.
 */
#include "Plex/PlexPictureSender.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/ContinuousClock.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexExtraLocator.hpp"
#include "Plex/PlexLibrary.hpp"
#include "Plex/PlexPaths.hpp"
#include "Plex/PlexRefreshCheck.hpp"
#include "Sidecars/FilmFolderLayout.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <new>
#include <set>

namespace tessary {
namespace {

// Used after a scan for an episode or a film. It is an upper limit: with only two entries in
// retryDelays there are two repeats. Posters use the whole list of delays instead.
constexpr std::size_t lookupRepeats = 3;
constexpr std::int64_t maxWidth = 1920;
constexpr std::int64_t maxHeight = 1080;
constexpr double jpegQuality = 0.9;

// The folder that holds a server path: everything before its last "/".
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // With the slash at index 0, substr would give an empty string, so "/a.mkv" answers "/".
    // "/tv/Show/a.mkv" answers "/tv/Show".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A scan only hastens what Plex does anyway; the look-ups after it decide.
void scanIgnoringFailure(const PlexClient& client, const std::string& libraryKey, const std::string& folder) {
    // Only a PlexError is swallowed. Anything else thrown here still travels up to eachServer and
    // ends the work on this server.
    try {
        client.scan(libraryKey, folder);
    } catch (const PlexError&) {
    }
}

// The link's library as the server lists it; absent when the list fails or lacks it.
std::optional<PlexLibrary> libraryOf(const PlexClient& client, const PlexFolderLink& link) {
    std::vector<PlexLibrary> libraries;
    try {
        libraries = client.libraries();
    } catch (const PlexError&) {
        // Callers read the absent value in two ways: adviceIfNFOLibrary treats the library as one
        // that may read NFO files, while refreshFilm skips the re-match and the synopsis.
        return std::nullopt;
    }
    const auto found = std::find_if(libraries.begin(), libraries.end(),
                                    [&](const PlexLibrary& library) { return library.key == link.libraryKey; });
    if (found == libraries.end()) return std::nullopt;
    return *found;
}

// An unknown library may read NFO files, so it gets the advice too.
std::optional<std::string> adviceIfNFOLibrary(const std::optional<PlexLibrary>& library, const PlexExtraOwner& owner,
                                              const PlexFolderLink& link, const PlexClient& client) {
    // A library known not to use the NFO agent leaves here, before any file test or request for
    // episode lists. Past this line a failed request throws, and the server's outcome becomes a
    // failure.
    if (library && !library->usesNFOAgent()) return std::nullopt;
    return PlexRefreshCheck::whatToTagFirst(owner, link, client, LocalFileAccessGateway{});
}

std::string noTokenText(const std::string& serverName) {
    return "There's no Plex token for " + serverName + " in Settings.";
}

} // namespace

bool PlexPictureSender::sendsPicture(const MediaMetadata& metadata) noexcept {
    return metadata.kind.isTVAlternateCut() || metadata.kind.isExtra();
}

bool PlexPictureSender::sendsBackground(const MediaMetadata& metadata) noexcept { return metadata.kind.isEpisode(); }

bool PlexPictureSender::refreshesFilm(const MediaMetadata& metadata) noexcept { return metadata.kind.isFilm(); }

bool PlexPictureSender::sendsToPlex(const MediaMetadata& metadata) noexcept {
    return sendsPicture(metadata) || sendsBackground(metadata) || refreshesFilm(metadata);
}

std::optional<ArtworkAsset> PlexPictureSender::source(const MediaMetadata& metadata) {
    const auto& art = metadata.artwork;
    // The episode test must come before the general one, because an episode prefers its own
    // backdrop and never falls back to fanart.
    if (metadata.kind.isEpisode()) return art.episodeBackdrop ? art.episodeBackdrop : art.landscape;
    if (sendsPicture(metadata)) return art.landscape ? art.landscape : art.fanart;
    return std::nullopt;
}

std::optional<Bytes> PlexPictureSender::picture(const MediaMetadata& metadata) {
    const auto chosen = source(metadata);
    if (!chosen) return std::nullopt;
    // Only an episode asks for a shape; the other kinds pass none.
    const std::optional<ArtworkShape> shape =
        metadata.kind.isEpisode() ? std::optional(ArtworkShape::widescreen16x9) : std::nullopt;
    try {
        return ArtworkProcessor::render(chosen->data, maxWidth, maxHeight, ArtworkProcessor::OutputFormat::jpeg(jpegQuality),
                                        shape, false)
            .data;
    } catch (const Error&) {
        // A picture that cannot be rendered is simply not sent.
        return std::nullopt;
    }
}

std::vector<PlexServerConfig> PlexPictureSender::serversHolding(const std::filesystem::path& file,
                                                         const std::vector<PlexServerConfig>& in) {
    std::vector<PlexServerConfig> found;
    for (const auto& server : in) {
        // The test stops at the first link that fits, so a server with two matching folders is
        // still listed once.
        const bool holds = std::any_of(server.folders.begin(), server.folders.end(), [&](const PlexFolderLink& link) {
            return PlexPaths::serverPath(file, link).has_value();
        });
        if (holds) found.push_back(server);
    }
    return found;
}

bool PlexPictureSender::writesFolderPictures(const std::filesystem::path& video, const MediaMetadata& metadata,
                                             FilmSidecarNaming naming, const FileAccessGateway& gateway) {
    const auto layout = FilmFolderLayout::examine(video, metadata, naming, gateway);
    return layout.ownFolder && layout.onlyFilm;
}

std::vector<std::string> PlexPictureSender::filmFields(const MediaMetadata& metadata, bool squareFromBackdrop,
                                                       bool squareFileWritten) {
    const auto& art = metadata.artwork;
    std::vector<std::string> fields;
    if (art.poster) fields.emplace_back("thumb");
    if (art.fanart) fields.emplace_back("art");
    if (art.clearlogo) fields.emplace_back("clearLogo");
    // A source for the square picture is not enough: the file must have been written too. With
    // fanart alone and both flags true the result is "art" and "squareArt"; with squareFileWritten
    // false it is just "art".
    if (squareFileWritten && (art.square || (squareFromBackdrop && art.fanart))) fields.emplace_back("squareArt");
    return fields;
}

PlexPictureSender::FilmIDs PlexPictureSender::filmIDs(const MediaMetadata& metadata) {
    FilmIDs ids;
    if (metadata.externalIDs.tmdb) {
        const std::string trimmed = Text::trimmingWhitespace(*metadata.externalIDs.tmdb);
        // The lowercased copy serves only the prefix tests, so "TV/12" is turned away like
        // "tv/12". Such values name a series or a collection, and their number would point at an
        // unrelated film.
        const std::string folded = Text::lowercased(trimmed);
        if (!trimmed.empty() && !folded.starts_with("tv/") && !folded.starts_with("collection/")) {
            // The number is taken from the trimmed text: stored white space
            // would otherwise reach the search and never match Plex's identifier.
            ids.tmdb = ExternalIDs{.tmdb = trimmed}.tmdbNumericID();
        }
    }
    if (metadata.externalIDs.imdb) {
        // " TT0000123 " becomes "tt0000123", the form matchAgain compares with. A bare "0000123"
        // lacks the prefix and leaves imdb absent.
        std::string folded = Text::lowercased(Text::trimmingWhitespace(*metadata.externalIDs.imdb));
        if (folded.starts_with("tt")) ids.imdb = std::move(folded);
    }
    return ids;
}

PlexPictureSender::MatchCheck PlexPictureSender::matchAgain(const PlexItem& item, const MediaMetadata& metadata,
                                                            const std::string& agent, const PlexClient& client) {
    const FilmIDs ids = filmIDs(metadata);
    if (!ids.tmdb && !ids.imdb) return MatchCheck::unchanged;
    std::set<std::string> listed;
    // Both sides are compared in lower case, so the server's spelling of an identifier does not
    // matter.
    for (const auto& id : item.externalIDs) listed.insert(Text::lowercased(id));
    if (ids.tmdb && listed.contains("tmdb://" + *ids.tmdb)) return MatchCheck::unchanged;
    if (ids.imdb && listed.contains("imdb://" + *ids.imdb)) return MatchCheck::unchanged;

    // The TMDB number goes first. Reading ids.imdb in the other branch is valid because the check
    // at the top returned when both were absent.
    const std::string title = ids.tmdb ? "tmdb-" + *ids.tmdb : "imdb-" + *ids.imdb;
    const auto candidates = client.matchCandidates(item.ratingKey, title, agent);
    // Nothing is changed on the server unless the choice is unambiguous; with no candidate or with
    // two, the user has to decide.
    if (candidates.size() != 1) return MatchCheck::needsFixMatch;
    if (item.guid == candidates.front().guid) return MatchCheck::unchanged;
    client.match(item.ratingKey, candidates.front());
    return MatchCheck::rematched;
}

// The template can be defined in this source file because it is private and used only here. A use
// from another source file would need the definition in the header.
template <typename Lookup>
auto PlexPictureSender::retry(std::size_t count, std::stop_token stop, const Lookup& lookup) const
    -> decltype(lookup()) {
    // Asking for 3 with five delays waits and looks three times; an empty retryDelays means no
    // repeat at all.
    const std::size_t attempts = std::min(count, retryDelays.size());
    for (std::size_t i = 0; i < attempts; ++i) {
        // A wait cut short by the stop is not a failure; the look-up follows at
        // once and fails fast on the stopped client.
        (void)ContinuousClock::sleep(retryDelays[i], stop);
        // Any engaged optional ends the loop, even one holding an empty list, as the owners
        // look-up may return. An exception from the look-up ends it too, without using the
        // remaining delays.
        if (auto found = lookup()) return found;
    }
    return {};
}

std::vector<PlexSendOutcome> PlexPictureSender::eachServer(const std::filesystem::path& holding, std::stop_token stop,
                                                           const Step& step) const {
    std::vector<PlexSendOutcome> outcomes;
    // serversHolding returns copies, and the loop keeps that vector alive to its end. The link
    // pointer set below aims into the current copy, so it stays valid while the step runs.
    for (const auto& server : serversHolding(holding, servers)) {
        const PlexFolderLink* link = nullptr;
        std::string serverPath;
        for (const auto& candidate : server.folders) {
            // The first link that fits wins, and later ones are not tried even if the step finds
            // nothing. serversHolding applied the same test, which is why link can be dereferenced
            // below without a null check.
            if (auto path = PlexPaths::serverPath(holding, candidate)) {
                link = &candidate;
                serverPath = std::move(*path);
                break;
            }
        }
        const auto base = PlexClient::baseURL(server.address);
        if (!base) {
            outcomes.push_back(PlexSendOutcome::failed(server.name, PlexError::badAddress(server.address).errorDescription()));
            continue;
        }
        // The callback may be unset, and calling an empty std::function would throw. A missing
        // callback, an absent token and an empty token all end in the same outcome.
        const auto serverToken = token ? token(server.id) : std::nullopt;
        if (!serverToken || serverToken->empty()) {
            outcomes.push_back(PlexSendOutcome::failed(server.name, noTokenText(server.name)));
            continue;
        }
        const PlexClient client(*base, *serverToken, transport, stop);
        try {
            // Target holds references to locals of this loop, so a step must not keep it beyond
            // the call.
            outcomes.push_back(step(Target{client, *link, serverPath, server.name}));
        } catch (const std::bad_alloc&) {
            // This handler has to stand before the one for std::exception, its base class, or
            // running out of memory would be reported as a failure of one server.
            throw;
        } catch (const std::exception& error) {
            outcomes.push_back(
                PlexSendOutcome::failed(server.name, TMDBRedaction::sanitiseText(describe(error).sentence, *serverToken)));
        }
    }
    return outcomes;
}

std::vector<PlexSendOutcome> PlexPictureSender::send(ByteView picture, const std::filesystem::path& file,
                                                     const MediaMetadata& metadata, std::stop_token stop) const {
    if (!metadata.kind.isEpisode()) return sendExtraPoster(picture, file, metadata, stop);
    // Capturing by reference is sound because eachServer runs every step before it returns.
    return eachServer(file, stop, [&](const Target& target) { return sendBackground(picture, metadata, target, stop); });
}

std::vector<PlexSendOutcome> PlexPictureSender::sendExtraPoster(ByteView picture, const std::filesystem::path& file,
                                                                const MediaMetadata& metadata,
                                                                std::stop_token stop) const {
    return eachServer(file, stop, [&](const Target& target) { return sendPoster(picture, metadata, target, stop); });
}

std::vector<PlexSendOutcome> PlexPictureSender::refreshFilm(const std::filesystem::path& file,
                                                            const MediaMetadata& metadata,
                                                            const std::vector<std::string>& fields,
                                                            std::stop_token stop) const {
    // The inner call takes the metadata first and a Target, so it selects the private overload and
    // does not recurse.
    return eachServer(file, stop, [&](const Target& target) { return refreshFilm(metadata, fields, target, stop); });
}

PlexSendOutcome PlexPictureSender::sendBackground(ByteView picture, const MediaMetadata& metadata,
                                                  const Target& target, std::stop_token stop) const {
    const PlexExtraLocator locator(target.client);
    const auto lookup = [&] { return locator.episode(target.serverPath, target.link, metadata); };
    // The first look comes without a scan or a wait, so an episode already listed goes straight to
    // the upload.
    auto episode = lookup();
    if (!episode) {
        scanIgnoringFailure(target.client, target.link.libraryKey, parentOf(target.serverPath));
        episode = retry(lookupRepeats, stop, lookup);
    }
    if (!episode) {
        return PlexSendOutcome::notInPlex(target.serverName, "Plex hasn't found this episode yet; send it again once it has");
    }
    target.client.uploadBackground(picture, episode->ratingKey);
    return PlexSendOutcome::sent(target.serverName);
}

PlexSendOutcome PlexPictureSender::sendPoster(ByteView picture, const MediaMetadata& metadata, const Target& target,
                                              std::stop_token stop) const {
    const PlexExtraLocator locator(target.client);
    const auto askOwners = [&] { return locator.owners(target.serverPath, target.link, metadata); };
    auto owners = askOwners();
    if (!owners) {
        const auto folder = PlexPaths::ownerFolder(target.serverPath, target.link);
        // The owner's folder is preferred, since the show or film itself is what the server has
        // yet to list; the file's direct parent is the fallback.
        scanIgnoringFailure(target.client, target.link.libraryKey, folder.value_or(parentOf(target.serverPath)));
        owners = retry(retryDelays.size(), stop, askOwners);
    }
    // Absent means the retries ran out, empty that the look-up answered with no owner. Both must
    // stop here, because the code below calls front().
    if (!owners || owners->empty()) {
        return PlexSendOutcome::notInPlex(target.serverName,
                                          "Plex hasn't found this show or film yet; send it again once it has");
    }
    const auto findExtra = [&] { return locator.find(target.serverPath, *owners); };
    auto extra = findExtra();
    if (!extra) {
        const auto library = libraryOf(target.client, target.link);
        // The advice comes before the refresh, so nothing is refreshed while NFO files may be
        // missing. Only the first owner is checked and refreshed, although findExtra searches them
        // all.
        if (auto advice = adviceIfNFOLibrary(library, owners->front(), target.link, target.client)) {
            return PlexSendOutcome::notInPlex(target.serverName, std::move(*advice));
        }
        target.client.refresh(owners->front().item.ratingKey);
        // This second round uses the full list of delays again. With delays of 2 s and 5 s, a file
        // whose owner and extra both appear late can wait 7 s above and 7 s here.
        extra = retry(retryDelays.size(), stop, findExtra);
    }
    if (!extra) return PlexSendOutcome::notInPlex(target.serverName, "Plex is still catching up; send it again in a minute");
    target.client.uploadPoster(picture, extra->ratingKey);
    return PlexSendOutcome::sent(target.serverName);
}

PlexSendOutcome PlexPictureSender::refreshFilm(const MediaMetadata& metadata, const std::vector<std::string>& fields,
                                               const Target& target, std::stop_token stop) const {
    const PlexExtraLocator locator(target.client);
    const auto lookup = [&] { return locator.film(target.serverPath, target.link, metadata); };
    auto film = lookup();
    if (!film) {
        scanIgnoringFailure(target.client, target.link.libraryKey, parentOf(target.serverPath));
        film = retry(lookupRepeats, stop, lookup);
    }
    if (!film) return PlexSendOutcome::notInPlex(target.serverName, "Plex hasn't found this film yet; send it again once it has");

    const auto library = libraryOf(target.client, target.link);
    const PlexExtraOwner owner{.level = PlexExtraOwner::Level::film, .item = *film, .show = std::nullopt};
    // Unlike the poster path, this check also runs when the film was found at once. Returning here
    // leaves the match, the synopsis and the locks as they were.
    if (auto advice = adviceIfNFOLibrary(library, owner, target.link, target.client)) {
        return PlexSendOutcome::notInPlex(target.serverName, std::move(*advice));
    }

    std::optional<std::string> note;
    // An unknown library skips this block, yet its film is still unlocked and refreshed below.
    if (library && library->usesPlexMovieAgent()) {
        // The fresh copy serves only the re-match and the synopsis comparison;
        // every request names the film as it was found.
        const PlexItem current = target.client.item(film->ratingKey).value_or(*film);
        const MatchCheck check = matchAgain(current, metadata, library->agent.value_or(""), target.client);
        if (check == MatchCheck::rematched) note = "now matched to the right film";
        // This does not stop the work: the synopsis, unlocking and refresh still follow, and the
        // outcome is sent with this note.
        if (check == MatchCheck::needsFixMatch) note = "Plex has matched a different film; use Fix Match in Plex";

        const std::string summary = Text::trimmingWhitespaceAndNewlines(metadata.item.summary.value_or(""));
        // The write is skipped only when the text is equal, the field is locked and no re-match
        // took place. After a re-match, current describes the film as it was before, so its
        // summary proves nothing.
        const bool alreadyLocked = check != MatchCheck::rematched && current.summary == summary &&
                                   std::find(current.lockedFields.begin(), current.lockedFields.end(), "summary") !=
                                       current.lockedFields.end();
        // An empty synopsis is never sent, so it cannot wipe the one Plex has.
        if (!summary.empty() && !alreadyLocked) {
            target.client.setSummary(summary, film->ratingKey, target.link.libraryKey, PlexClient::filmType);
        }
    }
    // Unlocking must precede the refresh, because Plex leaves locked fields alone when it
    // refreshes. The refresh comes last so that it works on the new match.
    target.client.unlock(fields, film->ratingKey, target.link.libraryKey, PlexClient::filmType);
    target.client.refresh(film->ratingKey);
    return PlexSendOutcome::sent(target.serverName, std::move(note));
}

} // namespace tessary
