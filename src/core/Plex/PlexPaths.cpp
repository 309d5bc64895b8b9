#include "Plex/PlexPaths.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <utility>

namespace tessary::PlexPaths {

namespace {

bool hasText(const std::optional<std::string>& text) { return text.has_value() && !text->empty(); }

// The rest of the path after the folder and its "/", with that "/" kept; absent
// when the path does not lie inside the folder. Both are cleaned already.
std::optional<std::string_view> insideFolder(std::string_view path, std::string_view folder) {
    if (path.size() <= folder.size() || !path.starts_with(folder) || path[folder.size()] != '/') return std::nullopt;
    return path.substr(folder.size());
}

std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) found.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return found;
}

} // namespace

std::string clean(std::string_view path) {
    // NFC would turn a name that is not UTF-8 into U+FFFD, and the folder it
    // names would no longer be found: such a piece keeps its bytes.
    std::string text;
    if (Text::isValidUTF8(path)) {
        text = Text::nfc(path);
    } else {
        text.reserve(path.size());
        std::size_t start = 0;
        while (start <= path.size()) {
            const auto slash = path.find('/', start);
            const auto end = slash == std::string_view::npos ? path.size() : slash;
            const auto piece = path.substr(start, end - start);
            text += Text::isValidUTF8(piece) ? Text::nfc(piece) : std::string(piece);
            if (slash == std::string_view::npos) break;
            text += '/';
            start = slash + 1;
        }
    }
    while (text.size() >= 2 && text.back() == '/') text.pop_back();
    return text;
}

std::optional<ServerLocation> serverPath(const std::filesystem::path& file, const PlexServerConfig& in) {
    const std::string local = clean(lexicalPath(file));
    for (const auto& link : in.folders) {
        if (!hasText(link.localPath)) continue;
        if (const auto rest = insideFolder(local, clean(*link.localPath))) {
            return ServerLocation{.link = link, .path = clean(link.serverPath) + std::string(*rest)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> serverPath(const std::filesystem::path& forLocal, const PlexFolderLink& in) {
    if (!hasText(in.localPath)) return std::nullopt;
    const std::string local = clean(lexicalPath(forLocal));
    const auto rest = insideFolder(local, clean(*in.localPath));
    if (!rest) return std::nullopt;
    return clean(in.serverPath) + std::string(*rest);
}

std::optional<std::string> localPath(std::string_view onServer, const PlexFolderLink& in) {
    if (!hasText(in.localPath)) return std::nullopt;
    const std::string path = clean(onServer);
    const auto rest = insideFolder(path, clean(in.serverPath));
    if (!rest) return std::nullopt;
    // The folder's name as the disk holds it: composed, the decomposed name of a
    // disk written elsewhere would name a folder that is not there.
    std::string_view folder = *in.localPath;
    while (folder.size() >= 2 && folder.back() == '/') folder.remove_suffix(1);
    return std::string(folder) + std::string(*rest);
}

std::optional<std::string> ownerFolder(std::string_view of, const PlexFolderLink& in) {
    const std::string root = clean(in.serverPath);
    const std::string path = clean(of);
    const auto rest = insideFolder(path, root);
    if (!rest) return std::nullopt;
    const auto parts = pieces(*rest);
    if (parts.size() < 2) return std::nullopt;
    return root + "/" + std::string(parts.front());
}

std::string folderTitle(std::string_view name) {
    static const Regex braceTag(R"(\{[^}]*\})");
    static const Regex year(R"(\(\d{4}\))");
    return Text::trimmingWhitespace(year.replacingAll(braceTag.replacingAll(name, ""), ""));
}

std::optional<std::string> guessLocalFolder(std::string_view serverFolder,
                                            const std::vector<std::filesystem::path>& volumesRoots,
                                            const FileAccessGateway& gateway) {
    const std::string folder = clean(serverFolder);
    if (!folder.empty() && gateway.isFolder(folder)) return folder;
    const auto parts = pieces(folder);
    if (parts.empty()) return std::nullopt;

    // Each volume with its sort key, the code points of its path in NFC, which
    // UTF-8 bytes compare in the same order as.
    std::vector<std::pair<std::string, std::filesystem::path>> volumes;
    for (const auto& root : volumesRoots) {
        for (const auto& name : gateway.names(root).value_or(std::vector<std::string>{})) {
            std::filesystem::path volume = root / name;
            volumes.emplace_back(Text::nfc(volume.native()), std::move(volume));
        }
    }
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    for (std::size_t count = std::min<std::size_t>(parts.size(), 3); count >= 1; --count) {
        std::string tail;
        for (std::size_t i = parts.size() - count; i < parts.size(); ++i) {
            if (!tail.empty()) tail += '/';
            tail += parts[i];
        }
        for (const auto& volume : volumes) {
            const std::filesystem::path candidate = volume.second / tail;
            if (gateway.isFolder(candidate)) return candidate.native();
        }
    }
    return std::nullopt;
}

} // namespace tessary::PlexPaths
