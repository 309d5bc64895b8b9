/*
 * Works out how a film's folder is arranged from one listing of its names, without opening the
 * files in it. The listing becomes a map keyed by folded name; from it come the video stems, then
 * the other films, then the sidecar stems that match no video. Those leftovers are credited to the
 * film only in its own folder and only when the evidence is clear, with stricter tests when other
 * films share the folder. The result keeps the map, so later lookups through existing() see the
 * folder as it was when examined.
 */
#include "Sidecars/FilmFolderLayout.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Endings that show a stem has sidecars of its own.
constexpr std::array<std::string_view, 3> sidecarEndings{".nfo", "-poster.jpg", "-fanart.jpg"};

std::string folded(std::string_view name) { return FileAccessGateway::foldedName(name); }

// Trailing slashes go first, so "/films/Heat/" gives "Heat" rather than an empty name; "/" alone
// gives an empty string.
std::string lastComponent(const fs::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The name without its extension, and the extension (after the last ".", which
// may not be the first character).
std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Only the text is lowered, so the ending must be passed in lower case already.
bool endsWithIgnoringASCIICase(std::string_view text, std::string_view lowerEnding) {
    if (text.size() < lowerEnding.size()) return false;
    const auto tail = text.substr(text.size() - lowerEnding.size());
    return std::equal(tail.begin(), tail.end(), lowerEnding.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// Absent for anything but a film with an edition; a blank edition comes back as an empty string,
// so the caller has to test for both.
std::optional<std::string> editionOf(const MediaKind& kind) {
    const auto* film = kind.asFilm();
    if (film == nullptr || !film->edition) return std::nullopt;
    return Text::lowercased(Text::trimmingWhitespace(*film->edition));
}

} // namespace

const std::set<std::string, std::less<>>& FilmFolderLayout::videoExtensions() {
    static const std::set<std::string, std::less<>> extensions{"mkv", "mp4", "m4v", "mov", "avi", "ts", "m2ts", "webm"};
    return extensions;
}

const std::set<std::string, std::less<>>& FilmFolderLayout::folderStems() {
    static const std::set<std::string, std::less<>> stems{
        "movie", "poster", "folder", "cover",     "default", "fanart", "backdrop", "background", "art",   "landscape",
        "thumb", "clearlogo", "logo", "disc", "discart", "square", "banner",   "clearart",   "keyart", "tvshow",
        "season",
    };
    return stems;
}

bool FilmFolderLayout::isOwnFolder(const fs::path& dir, std::string_view stem, std::string_view title) {
    static const Regex releaseGroupTail("\\]-[A-Za-z0-9._]+$");
    static const Regex bracketed("\\[[^\\]]*\\]");

    // Both names are brought to NFC, so that an accented letter stored as letter plus mark equals
    // the single-character form. A match with the title settles the answer before any years are
    // compared.
    const auto folderTokens = PlexNameParser::extractTokens(Text::nfc(lastComponent(dir)));
    if (PlexNameParser::sameTitle(folderTokens.title, title)) return true;

    const auto stemTokens = PlexNameParser::extractTokens(Text::nfc(stem));
    std::string stemTitle = stemTokens.title;
    // The match starts at the "]", and the +1 keeps that bracket so that the next step can still
    // remove the whole pair: "Heat [x]-ABC" becomes "Heat [x]", then "Heat ". In the other order
    // the "]" that anchors the tail would be gone.
    if (const auto tail = releaseGroupTail.firstMatch(stemTitle)) stemTitle.erase(tail->whole().begin + 1);
    stemTitle = bracketed.replacingAll(stemTitle, "");

    // A year missing on either side rules nothing out; only two differing years do.
    if (folderTokens.year && stemTokens.year && *folderTokens.year != *stemTokens.year) return false;
    return PlexNameParser::sameTitle(folderTokens.title, stemTitle);
}

FilmFolderLayout FilmFolderLayout::examine(const fs::path& video, const MediaMetadata& metadata,
                                           FilmSidecarNaming naming, const FileAccessGateway& gateway) {
    const fs::path folder = video.parent_path();
    const std::string stem = splitExtension(lastComponent(video)).first;
    const bool own = isOwnFolder(folder, stem, metadata.item.title);

    const auto listed = gateway.names(folder);
    if (!listed) {
        // Without a listing, onlyFilm stays false, so folder names are not used on the strength of
        // a guess.
        return FilmFolderLayout{
            .ownFolder = own, .onlyFilm = false, .usesFolderNames = false, .strandedStems = {}, .fileNames = {}};
    }

    std::map<std::string, std::string> fileNames;
    for (const auto& name : *listed) {
        if (name.empty() || name.front() == '.') continue;
        // When two listed names fold to the same key, the later one in the listing replaces the
        // earlier.
        fileNames[folded(name)] = name;
    }

    // Video stems, folded → as listed (one entry for "Heat.mkv" and "Heat.mp4").
    std::map<std::string, std::string> videoStems;
    for (const auto& [key, name] : fileNames) {
        const auto [base, extension] = splitExtension(name);
        if (videoExtensions().contains(Text::lowercased(extension))) videoStems[folded(base)] = base;
    }

    // Other films, judged by their names alone as if they were MKV files.
    const std::string ownKey = folded(stem);
    std::vector<std::pair<std::string, MediaMetadata>> otherFilms;
    for (const auto& [key, base] : videoStems) {
        // The film's own stem is skipped by folded key, so a second container of it, such as
        // "heat.mp4" beside "Heat.mkv", is not another film.
        if (key == ownKey) continue;
        auto parsed = PlexNameParser::parse(folder / (base + ".mkv"), nullptr);
        // Videos whose names parse as something other than a film do not count against onlyFilm.
        if (parsed.kind.isFilm()) otherFilms.emplace_back(base, std::move(parsed));
    }

    std::map<std::string, std::string> candidates; // folded → as listed
    for (const auto& [key, name] : fileNames) {
        for (const auto ending : sidecarEndings) {
            if (!endsWithIgnoringASCIICase(name, ending)) continue;
            // The ending was matched byte for byte, so cutting its length is exact: "Heat
            // 1995-poster.jpg" leaves "Heat 1995", and a bare "-poster.jpg" leaves nothing and is
            // passed over.
            const std::string candidate = name.substr(0, name.size() - ending.size());
            if (candidate.empty()) continue;
            const std::string candidateKey = folded(candidate);
            // Stems that belong to a listed video or to the folder itself are not leftovers. The
            // prefix test covers numbered forms such as "season01", which the set of folder stems
            // does not hold.
            if (videoStems.contains(candidateKey) || folderStems().contains(candidateKey) ||
                candidateKey.starts_with("season")) {
                continue;
            }
            // Several sidecars of one old stem, such as its NFO and its poster, collapse into a
            // single candidate, which the count of exactly one further down relies on.
            candidates[candidateKey] = candidate;
        }
    }

    // The whole name is folded, as the keys were: lower-casing depends on what
    // follows (a final capital sigma), so a folded stem plus an ending may differ.
    const auto hasOwnSidecars = [&](std::string_view someStem) {
        return std::any_of(sidecarEndings.begin(), sidecarEndings.end(), [&](std::string_view ending) {
            return fileNames.contains(folded(std::string(someStem) + std::string(ending)));
        });
    };
    const auto sortedStems = [](std::vector<std::string> stems) {
        std::sort(stems.begin(), stems.end());
        return stems;
    };

    std::vector<std::string> stranded;
    if (own && !candidates.empty()) {
        if (otherFilms.empty()) {
            // With no other film here, every leftover is taken to be this film's.
            for (const auto& [key, candidate] : candidates) stranded.push_back(candidate);
            // The map runs in folded order, whereas the result is sorted by the names as listed:
            // "B" comes before "a" here, although "a" comes before "b" when folded.
            stranded = sortedStems(std::move(stranded));
        } else {
            // With other films in the folder, a leftover is this film's only when
            // its edition names it, or when this is the one film without sidecars
            // and exactly one leftover remains.
            const auto edition = editionOf(metadata.kind);
            if (edition && !edition->empty()) {
                // An edition that another film here also carries cannot tell whose leftover it is,
                // so the marker search is skipped.
                const bool editionShared = std::any_of(otherFilms.begin(), otherFilms.end(), [&](const auto& other) {
                    return editionOf(other.second.kind) == edition;
                });
                if (!editionShared) {
                    // The edition is already lower-cased, and the marker is sought in the folded
                    // key: "Final Cut" looks for "{edition-final cut}".
                    const std::string marker = "{edition-" + *edition + "}";
                    for (const auto& [key, candidate] : candidates) {
                        if (key.find(marker) != std::string::npos) stranded.push_back(candidate);
                    }
                    stranded = sortedStems(std::move(stranded));
                }
            }
            // Settles it by elimination: with "Heat.mkv", "Ronin.mkv", "Ronin.nfo" and "Heat
            // 1995.nfo", Ronin has its sidecar and Heat has none, so "Heat 1995" is Heat's. A
            // second leftover stem, or another film without sidecars, would make this ambiguous,
            // and nothing is reported.
            if (stranded.empty() && candidates.size() == 1 && !hasOwnSidecars(stem) &&
                std::all_of(otherFilms.begin(), otherFilms.end(),
                            [&](const auto& other) { return hasOwnSidecars(other.first); })) {
                stranded.push_back(candidates.begin()->second);
            }
        }
    }

    const bool onlyFilm = otherFilms.empty();
    // The map is moved out here, so hasOwnSidecars, which refers to it, must not be called after
    // this point.
    return FilmFolderLayout{
        .ownFolder = own,
        .onlyFilm = onlyFilm,
        .usesFolderNames = own && onlyFilm && naming == FilmSidecarNaming::folder,
        .strandedStems = std::move(stranded),
        .fileNames = std::move(fileNames),
    };
}

// Answers from the stored listing without touching the disk. The path uses the listed spelling,
// which matters on a case-sensitive file system, and the folder passed in must be the one that was
// examined.
std::optional<fs::path> FilmFolderLayout::existing(std::string_view name, const fs::path& in) const {
    const auto found = fileNames.find(folded(name));
    if (found == fileNames.end()) return std::nullopt;
    return in / found->second;
}

} // namespace tessary
