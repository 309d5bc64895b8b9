#pragma once

#include "Model/CastMember.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Platform/XMLDocument.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class LocalFolderCache;

// What the NFO files already lying beside a video, in its season folder and in
// its series folder say, to be merged into the file's metadata after a lookup:
// the series synopsis, season synopses and names, and the cast order (a cast
// arranged by hand among them). A film's or an episode's own NFO gives its cast
// only. Reading never fails: a missing, unreadable or ill-formed file, or a blank
// or unusable value, gives nothing from that place.
struct LocalNFOSynopses {
    std::optional<std::string> series = std::nullopt;      // tvshow.nfo
    std::map<std::int64_t, std::string> seasonPlots;       // tvshow.nfo, by season number
    std::optional<std::string> season = std::nullopt;      // season.nfo in the video's own folder
    std::map<std::int64_t, std::string> showSeasonNames;   // tvshow.nfo
    std::map<std::int64_t, std::string> folderSeasonNames; // season.nfo of each season folder
    std::vector<std::string> seriesCastOrder;              // tvshow.nfo
    std::vector<std::string> itemCastOrder;                // the film's or episode's NFO
    std::optional<std::vector<CastMember>> arrangedSeriesCast = std::nullopt;
    std::optional<std::vector<CastMember>> arrangedItemCast = std::nullopt;

    // Reads the NFO files that concern the video. The folder cache (one per batch
    // of files) memoises every document's bytes, series record and season
    // synopsis, so each file is read at most once per cache and each series and
    // season folder looked at once; without one, a cache of this call's own is used. The gateway serves the look at a film's folder;
    // everything else goes through the cache's gateway.
    [[nodiscard]] static LocalNFOSynopses find(const std::filesystem::path& video, const MediaMetadata& metadata,
                                               const std::shared_ptr<const FileAccessGateway>& fileGateway,
                                               LocalFolderCache* folders);

    // Writes what was read into the metadata, replacing what a lookup wrote,
    // except into the fields the user edited by hand that guard them: the
    // series and season synopses, the two casts and the season title.
    // fileSeasonName is the season title the file's own tags carry.
    void apply(MediaMetadata& to, const std::set<MetadataFieldKey>& editedFields,
               const std::optional<std::string>& fileSeasonName) const&;
    // The same, moving the casts read rather than copying them.
    void apply(MediaMetadata& to, const std::set<MetadataFieldKey>& editedFields,
               const std::optional<std::string>& fileSeasonName) &&;

    // The parsed document of an NFO file. The file is read once per cache: its
    // bytes are memoised under "nfo:" and its lexical path, absence included, and
    // parsed again for each later asker. The file is found regardless of letter
    // case and read under its listed name; one over XMLDocument::maximumSize is
    // absent.
    [[nodiscard]] static std::shared_ptr<const XMLDocument> document(const std::filesystem::path& path,
                                                                     LocalFolderCache& folders);
    // The series-level fields read from a series folder's tvshow.nfo and from the
    // season.nfo of each of its season folders.
    [[nodiscard]] static LocalNFOSynopses seriesFolder(const std::filesystem::path& folder, LocalFolderCache& folders);

    // Readings of one document. The string value of the first node the XPath
    // expression selects, trimmed of white space and newlines; absent when empty.
    [[nodiscard]] static std::optional<std::string> text(const XMLDocument& document, std::string_view xpath);
    // The non-blank trimmed names under the root element's actor elements, in
    // document order, repeats kept.
    [[nodiscard]] static std::vector<std::string> actorNames(const XMLDocument& document, std::string_view rootPath);
    // The actors of a cast arranged by hand, recognised by the marker comment as
    // a direct child of the root element; absent without it.
    [[nodiscard]] static std::optional<std::vector<CastMember>> arrangedCast(const XMLDocument& document,
                                                                             std::string_view rootPath);
    // The actor names and the cast arranged by hand, read in one walk of the
    // root's children; the parts not asked for are left empty.
    enum class CastParts { names, arranged, both };
    struct CastReading {
        std::vector<std::string> names;
        std::optional<std::vector<CastMember>> arranged = std::nullopt;
    };
    [[nodiscard]] static CastReading readCast(const XMLDocument& document, std::string_view rootPath, CastParts parts);
    // The trimmed non-blank texts of the elements the expression selects, by
    // their "number" attribute (see seasonNumber), each only when accepts (if
    // given) takes it; a later one replaces an earlier one of the same number.
    [[nodiscard]] static std::map<std::int64_t, std::string> numberedTexts(
        const XMLDocument& document, std::string_view xpath,
        const std::function<bool(std::int64_t number, std::string_view text)>& accepts = {});
    // A season number attribute: an optional sign and ASCII decimal digits,
    // nothing else, within 64 bits.
    [[nodiscard]] static std::optional<std::int64_t> seasonNumber(std::string_view attribute);

    bool operator==(const LocalNFOSynopses&) const = default;
};

} // namespace tessary
