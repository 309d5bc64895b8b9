#include "Sidecars/LocalNFOSynopses.hpp"

#include "Model/LocalFolderCache.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Matroska/TagReading.hpp"
#include "Platform/FileError.hpp"
#include "Platform/Text.hpp"
#include "Platform/FileIdentity.hpp"
#include "Sidecars/CastOrder.hpp"
#include "Sidecars/FilmFolderLayout.hpp"

#include <utility>

namespace tessary {
namespace {

namespace fs = std::filesystem;

using Document = std::shared_ptr<const XMLDocument>;
// The bytes of an NFO file that parses; null for one that is missing, unreadable or ill-formed.
using NFOBytes = std::shared_ptr<const Bytes>;
using SeriesRecord = std::shared_ptr<const LocalNFOSynopses>;

fs::path withNFOExtension(const fs::path& video) {
    fs::path nfo = video;
    nfo.replace_extension("nfo");
    return nfo;
}

std::optional<std::int64_t> seasonFolderNumber(const fs::path& folder) {
    return PlexNameParser::parseSeasonFolderNumber(Text::nfc(folder.filename().native()));
}

// The first candidate whose document is present; the later ones are not opened.
Document firstDocument(const std::vector<fs::path>& candidates, LocalFolderCache& folders) {
    for (const auto& candidate : candidates) {
        if (auto document = LocalNFOSynopses::document(candidate, folders)) return document;
    }
    return nullptr;
}

// The cast of the film's or episode's own NFO.
void readItemCast(const Document& document, std::string_view rootPath, LocalNFOSynopses& into) {
    if (!document) return;
    auto cast = LocalNFOSynopses::readCast(*document, rootPath, LocalNFOSynopses::CastParts::both);
    into.itemCastOrder = std::move(cast.names);
    into.arrangedItemCast = std::move(cast.arranged);
}

LocalNFOSynopses findForFilm(const fs::path& video, const MediaMetadata& metadata,
                             const FileAccessGateway& gateway, LocalFolderCache& folders) {
    const fs::path folder = video.parent_path();
    const auto layout = FilmFolderLayout::examine(video, metadata, FilmSidecarNaming::folder, gateway);
    std::vector<fs::path> candidates;
    if (layout.ownFolder && layout.onlyFilm) candidates.push_back(folder / "movie.nfo");
    candidates.push_back(withNFOExtension(video));
    for (const auto& stem : layout.strandedStems) candidates.push_back(folder / (stem + ".nfo"));

    LocalNFOSynopses found;
    readItemCast(firstDocument(candidates, folders), "/movie", found);
    return found;
}

// What an episode's folder gives for one series title: the series record (null
// when the folder belongs to no series folder) and the season synopsis.
struct FolderRecord {
    SeriesRecord series;
    std::optional<std::string> season;
};

FolderRecord folderRecord(const fs::path& folder, const std::string& showTitle, LocalFolderCache& folders) {
    const auto seriesFolder = PlexNameParser::seriesFolder(folder, showTitle);
    if (!seriesFolder) return {};

    FolderRecord record;
    const std::string seriesKey = FileIdentity::lexicalPath(*seriesFolder);
    record.series = folders.value<SeriesRecord>("tvshow.nfo:" + seriesKey, [&] {
        return std::make_shared<const LocalNFOSynopses>(LocalNFOSynopses::seriesFolder(*seriesFolder, folders));
    });

    // Only a season folder has a season synopsis: an episode lying in the series
    // folder itself has none. Whether the folder is one is decided once with its
    // memo, since it depends on the folder alone.
    const fs::path seasonNFO = folder / "season.nfo";
    record.season = folders.value<std::optional<std::string>>(
        "season-plot:" + FileIdentity::lexicalPath(seasonNFO), [&]() -> std::optional<std::string> {
            if (!seasonFolderNumber(folder) || FileIdentity::lexicalPath(folder) == seriesKey) return std::nullopt;
            const auto document = LocalNFOSynopses::document(seasonNFO, folders);
            if (!document) return std::nullopt;
            return LocalNFOSynopses::text(*document, "/season/plot");
        });
    return record;
}

LocalNFOSynopses findForEpisode(const fs::path& video, const MediaMetadata& metadata, LocalFolderCache& folders) {
    LocalNFOSynopses found;
    readItemCast(LocalNFOSynopses::document(withNFOExtension(video), folders), "/episodedetails", found);

    // Every episode of a folder asks the same, so the answer is kept per folder and
    // title. No path holds a NUL, so the key is unambiguous.
    const fs::path folder = video.parent_path();
    const std::string showTitle = metadata.collection ? metadata.collection->title : std::string();
    std::string key = "episode folder:" + FileIdentity::lexicalPath(folder);
    key += '\0';
    key += showTitle;
    const auto record = folders.value<std::shared_ptr<const FolderRecord>>(
        key, [&] { return std::make_shared<const FolderRecord>(folderRecord(folder, showTitle, folders)); });
    if (!record->series) return found;

    // The record is shared by the batch; each episode copies it once, into its own.
    const LocalNFOSynopses& series = *record->series;
    found.series = series.series;
    found.seasonPlots = series.seasonPlots;
    found.showSeasonNames = series.showSeasonNames;
    found.folderSeasonNames = series.folderSeasonNames;
    found.seriesCastOrder = series.seriesCastOrder;
    found.arrangedSeriesCast = series.arrangedSeriesCast;
    found.season = record->season;
    return found;
}

// Applies the cast read from an NFO to one cast: a hand-arranged one replaces it
// (pictures carried over by name) and marks it arranged; otherwise the NFO's
// actor order reorders it.
// The arranged cast is taken by value: an expiring reading hands it over.
void applyCast(std::optional<std::vector<CastMember>> arranged, const std::vector<std::string>& order,
               std::vector<CastMember>& cast, std::optional<bool>& castArranged) {
    if (arranged) {
        cast = CastOrder::keeping(std::move(*arranged), std::move(cast));
        castArranged = true;
    } else if (!order.empty()) {
        cast = CastOrder::resequence(std::move(cast), order);
    }
}

template <typename Map>
std::optional<typename Map::mapped_type> entry(const Map& map, const typename Map::key_type& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

} // namespace

std::shared_ptr<const XMLDocument> LocalNFOSynopses::document(const fs::path& path, LocalFolderCache& folders) {
    // The memo keeps the bytes of a file that parses, not the parsed document: a
    // parsed one holds a parser page of tens of kilobytes, most documents of a
    // batch are asked for once, and parsing again costs far less than reading.
    std::optional<XMLDocument> parsed;
    const auto bytes = folders.value<NFOBytes>("nfo:" + FileIdentity::lexicalPath(path), [&]() -> NFOBytes {
        // Read under the name the folder lists, which may differ in letter case
        // from the asked one: "Movie.NFO" answers to "movie.nfo".
        const auto listed = folders.listedItem(path);
        if (!listed) return nullptr;
        std::optional<Bytes> read;
        try {
            read = folders.fileGateway().readDataLimited(*listed, XMLDocument::maximumSize);
        } catch (const FileError&) {
            // An unreadable file is as good as a missing one, and remembered so.
            return nullptr;
        }
        if (!read) return nullptr;
        auto kept = std::make_shared<const Bytes>(std::move(*read));
        parsed = XMLDocument::parse(*kept);
        if (!parsed) return nullptr;
        return kept;
    });
    if (!bytes) return nullptr;
    if (!parsed) parsed = XMLDocument::parse(*bytes);
    if (!parsed) return nullptr;
    return std::make_shared<const XMLDocument>(std::move(*parsed));
}

LocalNFOSynopses LocalNFOSynopses::seriesFolder(const fs::path& folder, LocalFolderCache& folders) {
    LocalNFOSynopses record;
    if (const auto show = document(folder / "tvshow.nfo", folders)) {
        record.series = text(*show, "/tvshow/plot");
        auto cast = readCast(*show, "/tvshow", CastParts::both);
        record.seriesCastOrder = std::move(cast.names);
        record.arrangedSeriesCast = std::move(cast.arranged);
        record.seasonPlots = numberedTexts(*show, "/tvshow/seasonplot");
        // A default name is skipped as it is read, so it never hides an earlier real one.
        record.showSeasonNames =
            numberedTexts(*show, "/tvshow/namedseason", [](std::int64_t number, std::string_view name) {
                return !PlexNameParser::isDefaultSeasonName(name, number);
            });
    }
    for (const auto& subfolder : folders.fileGateway().subfolders(folder)) {
        const auto number = seasonFolderNumber(subfolder);
        if (!number) continue;
        const auto season = document(subfolder / "season.nfo", folders);
        if (!season) continue;
        const auto title = text(*season, "/season/title");
        if (title && !PlexNameParser::isDefaultSeasonName(*title, *number)) {
            record.folderSeasonNames.insert_or_assign(*number, *title);
        }
    }
    return record;
}

LocalNFOSynopses LocalNFOSynopses::find(const fs::path& video, const MediaMetadata& metadata,
                                        const std::shared_ptr<const FileAccessGateway>& fileGateway,
                                        LocalFolderCache* folders) {
    std::optional<LocalFolderCache> own;
    LocalFolderCache& cache = folders ? *folders : own.emplace(fileGateway);
    if (metadata.kind.isFilm()) return findForFilm(video, metadata, *fileGateway, cache);
    if (metadata.kind.isEpisode()) return findForEpisode(video, metadata, cache);
    // Extras and alternative versions have no NFO of their own to read.
    return {};
}

namespace {

// Applies a reading, with its arranged casts handed over apart so that an
// expiring reading need not copy them.
void applyReading(const LocalNFOSynopses& read, MediaMetadata& to, const std::set<MetadataFieldKey>& editedFields,
                  const std::optional<std::string>& fileSeasonName,
                  std::optional<std::vector<CastMember>> arrangedItem,
                  std::optional<std::vector<CastMember>> arrangedSeries) {
    const auto edited = [&](MetadataFieldKey key) { return editedFields.contains(key); };

    if (to.collection) {
        if (read.series && !edited(MetadataFieldKey::seriesSummary)) to.collection->summary = read.series;
        for (const auto& [number, plot] : read.seasonPlots) to.collection->seasonSummaries.insert_or_assign(number, plot);
        // A season folder's name wins over the series file's.
        for (const auto& [number, name] : read.showSeasonNames) to.collection->namedSeasons.insert_or_assign(number, name);
        for (const auto& [number, name] : read.folderSeasonNames) to.collection->namedSeasons.insert_or_assign(number, name);
    }

    if (to.season && !edited(MetadataFieldKey::seasonSummary)) {
        if (read.season) {
            to.season->summary = read.season;
        } else if (auto plot = entry(read.seasonPlots, to.season->number)) {
            to.season->summary = std::move(plot);
        }
    }

    if (!edited(MetadataFieldKey::cast)) {
        applyCast(std::move(arrangedItem), read.itemCastOrder, to.item.cast, to.item.castArranged);
    }
    if (to.collection && !edited(MetadataFieldKey::seriesCast)) {
        applyCast(std::move(arrangedSeries), read.seriesCastOrder, to.collection->cast, to.collection->castArranged);
    }

    if (to.season && !edited(MetadataFieldKey::seasonTitle)) {
        const std::int64_t number = to.season->number;
        std::optional<std::string> fileName = fileSeasonName;
        if (fileName && PlexNameParser::isDefaultSeasonName(*fileName, number)) fileName.reset();
        std::optional<std::string> name = entry(read.folderSeasonNames, number);
        if (!name) name = std::move(fileName);
        if (!name) name = entry(read.showSeasonNames, number);
        if (!name) return;
        to.season->title = *name;
        if (to.collection) to.collection->namedSeasons.insert_or_assign(number, *name);
    }
}

} // namespace

void LocalNFOSynopses::apply(MediaMetadata& to, const std::set<MetadataFieldKey>& editedFields,
                             const std::optional<std::string>& fileSeasonName) const& {
    applyReading(*this, to, editedFields, fileSeasonName, arrangedItemCast, arrangedSeriesCast);
}

void LocalNFOSynopses::apply(MediaMetadata& to, const std::set<MetadataFieldKey>& editedFields,
                             const std::optional<std::string>& fileSeasonName) && {
    auto arrangedItem = std::move(arrangedItemCast);
    auto arrangedSeries = std::move(arrangedSeriesCast);
    applyReading(*this, to, editedFields, fileSeasonName, std::move(arrangedItem), std::move(arrangedSeries));
}

} // namespace tessary
