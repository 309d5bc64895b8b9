/*
 * Turns a show's folder on disk into the sorted rows of a send, and later turns one row's picture
 * into the bytes to upload. items() walks the tree, drops names by extension and prefix, and hands
 * each remaining file to row(), which parses the name, maps the path to the server and looks for a
 * picture. Only jpeg() reads a picture's content, so a row listed as waiting can still yield
 * nothing there. No state is kept between calls; the row carries everything jpeg() needs.
 */
#include "Plex/PlexSendList.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexExtraLocator.hpp"
#include "Plex/PlexPaths.hpp"

#include <algorithm>
#include <set>

namespace tessary::PlexSendList {
namespace {

constexpr std::int64_t maxWidth = 1920;
constexpr std::int64_t maxHeight = 1080;
constexpr double jpegQuality = 0.9;
// A picture beside a video is read whole; anything larger is no picture to send.
constexpr std::uint64_t largestPicture = 256ULL * 1024 * 1024;

bool isHidden(const std::string& name) { return name.starts_with('.'); }

// The early return matters: substr(1), which drops the dot, would throw on an empty extension.
// "Pilot.MKV" gives ".MKV", then "mkv", and matches.
bool isVideo(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty()) return false;
    extension = Text::lowercased(std::string_view(extension).substr(1));
    return std::find(videoExtensions.begin(), videoExtensions.end(), extension) != videoExtensions.end();
}

// Every file below the folder, hidden names and what lies in hidden folders left out.
void walk(const std::filesystem::path& folder, const FileAccessGateway& files, std::vector<std::filesystem::path>& found) {
    // A folder that cannot be listed adds nothing, while the walk goes on with its siblings.
    const auto names = files.names(folder);
    if (!names) return;
    // The listing gives bare names without saying which are folders, so the sub-folders are asked
    // for separately and matched by name. A name not in this set is taken as a file.
    std::set<std::string> folders;
    for (const auto& sub : files.subfolders(folder)) folders.insert(sub.filename().string());
    for (const auto& name : *names) {
        if (isHidden(name)) continue;
        if (folders.contains(name)) {
            walk(folder / name, files, found);
        } else {
            found.push_back(folder / name);
        }
    }
}

// The server path split below the library's server root, empty parts left out.
std::vector<std::string> relativeComponents(const std::string& serverPath, const std::string& root) {
    // With root "/tv", the path "/tv/Show/Season 1/a.mkv" gives "Show", "Season 1" and "a.mkv".
    // The root is cut off by its length alone and not compared, so the caller must pass the root
    // the path really begins with. A path no longer than the root gives no parts, which also keeps
    // substr within range.
    std::vector<std::string> parts;
    if (serverPath.size() <= root.size()) return parts;
    const std::string_view rest = std::string_view(serverPath).substr(root.size() + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto slash = rest.find('/', start);
        const auto end = slash == std::string_view::npos ? rest.size() : slash;
        // Doubled or trailing slashes make an empty stretch, which is skipped so that the
        // positions of the parts still match the folder levels.
        if (end > start) parts.emplace_back(rest.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::optional<std::filesystem::path> pictureBeside(const std::filesystem::path& video, PlexSendItem::Kind kind,
                                                   const FileAccessGateway& files) {
    // The first name that exists wins, so the order of pictureNames decides between several
    // pictures.
    for (const auto& name : pictureNames(video.stem().string(), kind)) {
        auto candidate = video.parent_path() / name;
        if (files.fileExists(candidate)) return candidate;
    }
    return std::nullopt;
}

// The row of one video file; none for a film or a file the link does not map.
std::optional<PlexSendItem> row(const std::filesystem::path& file, const PlexFolderLink& link, const std::string& root,
                                const FileAccessGateway& files) {
    const MediaMetadata metadata = PlexNameParser::parse(file);
    if (metadata.kind.isFilm()) return std::nullopt;
    // Whatever is neither film nor episode counts as an extra.
    const auto kind = metadata.kind.isEpisode() ? PlexSendItem::Kind::episode : PlexSendItem::Kind::extra;
    auto serverPath = PlexPaths::serverPath(file, link);
    if (!serverPath) return std::nullopt;

    PlexSendItem item{.localURL = file, .serverPath = std::move(*serverPath), .kind = kind};
    // Reads the path from the item, because the local serverPath has been moved from by now.
    const auto parts = relativeComponents(item.serverPath, root);
    item.picture = pictureBeside(file, kind, files);
    if (kind == PlexSendItem::Kind::episode) {
        if (metadata.season) item.seasonNumber = metadata.season->number;
        item.episodeNumber = metadata.item.episodeNumber;
    } else {
        // An extra has no numbers of its own here; it takes those of the season or episode it
        // belongs to.
        const auto numbers = PlexExtraLocator::ownerNumbers(metadata);
        item.seasonNumber = numbers.season;
        item.episodeNumber = numbers.episode;
    }
    // Three parts mean show, folder, file. For "Show/a.mkv" parts[1] is the file itself, so the
    // size check keeps a file name from being tested as a season folder.
    item.inSeasonFolder = parts.size() >= 3 && PlexExtraLocator::isSeasonFolder(parts[1]);
    item.outcome = item.picture ? PlexSendItem::Outcome::waiting() : PlexSendItem::Outcome::noPicture();
    return item;
}

} // namespace

std::vector<std::string> pictureNames(std::string_view stem, PlexSendItem::Kind kind) {
    const std::string name(stem);
    // The stem is the outer loop below, so every extension of one stem is tried before the next
    // stem: for an episode "x-fanart.png" beats "x.jpg". An episode has nine candidates, an extra
    // six.
    const std::vector<std::string> stems = kind == PlexSendItem::Kind::episode
                                               ? std::vector<std::string>{name + "-fanart", name, name + "-thumb"}
                                               : std::vector<std::string>{name, name + "-thumb"};
    std::vector<std::string> names;
    for (const auto& each : stems) {
        for (const char* extension : {".jpg", ".jpeg", ".png"}) names.push_back(each + extension);
    }
    return names;
}

std::vector<PlexSendItem> items(const std::filesystem::path& in, const PlexFolderLink& link,
                                const std::optional<std::string>& onlyNamesStartingWith,
                                const FileAccessGateway& fileManager, std::string_view localeTag) {
    std::vector<std::filesystem::path> files;
    walk(in, fileManager, files);
    const std::string root = PlexPaths::clean(link.serverPath);
    std::vector<PlexSendItem> rows;
    for (const auto& file : files) {
        // The two name checks come before row(), which parses the name and probes the disk for up
        // to nine pictures.
        if (!isVideo(file)) continue;
        if (onlyNamesStartingWith && !file.filename().string().starts_with(*onlyNamesStartingWith)) continue;
        if (auto item = row(file, link, root, fileManager)) rows.push_back(std::move(*item));
    }
    const Locale::StandardCollator collator(localeTag);
    // Kind is compared first, so the collator only orders rows of the same kind. Rows it holds
    // equal keep the order of the walk.
    std::stable_sort(rows.begin(), rows.end(), [&](const PlexSendItem& a, const PlexSendItem& b) {
        if (a.kind != b.kind) return a.kind == PlexSendItem::Kind::episode;
        return collator.compare(a.serverPath, b.serverPath) < 0;
    });
    return rows;
}

std::optional<Bytes> jpeg(const PlexSendItem& item) {
    if (!item.picture) return std::nullopt;
    std::optional<Bytes> bytes;
    // A picture removed or made unreadable since the listing ends here as no result, not as an
    // exception.
    try {
        bytes = FileSystemCalls::readWholeFile(*item.picture, largestPicture);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    // Only episodes ask for a shape; an extra's picture keeps its own proportions.
    const std::optional<ArtworkShape> shape =
        item.kind == PlexSendItem::Kind::episode ? std::optional(ArtworkShape::widescreen16x9) : std::nullopt;
    try {
        return ArtworkProcessor::render(*bytes, maxWidth, maxHeight, ArtworkProcessor::OutputFormat::jpeg(jpegQuality),
                                        shape, false)
            .data;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace tessary::PlexSendList
