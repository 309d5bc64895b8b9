#include "Platform/FileIdentity.hpp"

#include "Platform/Text.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace tessary::FileIdentity {

bool isPlainAbsolute(std::string_view text) {
    if (text.size() < 2 || text.front() != '/') return false;
    for (std::size_t start = 1;;) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (end == text.size()) return true;
        start = end + 1;
    }
}

namespace {

// Whether the text is its own key: plain, absolute and all ASCII (so in NFC). Most
// paths a batch asks about are, so their keys are copied rather than taken apart
// and put together again.
bool isOwnKey(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
           isPlainAbsolute(text);
}

// The pieces resolved by text alone; each put in NFC when normalised.
std::string resolvedPath(const std::filesystem::path& path, bool normalised) {
    if (isOwnKey(path.native())) return path.native();
    std::filesystem::path location = path;
    if (location.is_relative()) {
        // Like a file address made from a relative path. Reads the process's current
        // folder only; should even that fail, the pieces are taken as they stand.
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error);
        if (!error) location = std::move(absolute);
    }

    const std::string& text = location.native();
    std::vector<std::string_view> stack;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        if (piece.empty() || piece == ".") {
            // nothing to keep
        } else if (piece == "..") {
            if (!stack.empty()) stack.pop_back();
        } else {
            stack.push_back(piece);
        }
        start = end + 1;
    }

    if (stack.empty()) return "/";
    std::string result;
    for (const auto piece : stack) {
        result += '/';
        if (normalised && Text::isValidUTF8(piece)) {
            result += Text::nfc(piece);
        } else {
            result += piece;
        }
    }
    return result;
}

} // namespace

std::string lexicalPath(const std::filesystem::path& path) { return resolvedPath(path, true); }

std::string spelledPath(const std::filesystem::path& path) { return resolvedPath(path, false); }

FileNode nodeOf(const struct stat& status) noexcept {
    return {.device = static_cast<std::uint64_t>(status.st_dev), .inode = static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileNode> nodeNow(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return nodeOf(status);
}

Kinship kinship(const PathFacts& found, const PathFacts& known, NodeAge knownNode) {
    const bool lexicalTwins = found.lexicalPath == known.lexicalPath;
    if (lexicalTwins &&
        (found.url.native() == known.url.native() || spelledPath(found.url) == spelledPath(known.url))) {
        // The path reaches another node than it did: its file was replaced since, or
        // the two spellings part where the file system resolves a link that text does not.
        const bool moved = knownNode == NodeAge::remembered && found.node && known.node && *found.node != *known.node;
        return moved ? Kinship::askNodeNow : Kinship::same;
    }
    const auto byLexicalPath = lexicalTwins ? Kinship::same : Kinship::different;
    if (!found.node) return byLexicalPath;
    if (knownNode == NodeAge::remembered) {
        return lexicalTwins || known.node == found.node ? Kinship::askNodeNow : Kinship::different;
    }
    if (!known.node) return byLexicalPath;
    return *known.node == *found.node ? Kinship::same : Kinship::different;
}

std::vector<std::filesystem::path> deduplicatingByLexicalPath(std::vector<std::filesystem::path> urls) {
    std::unordered_set<std::string> seen;
    std::vector<std::filesystem::path> kept;
    kept.reserve(urls.size());
    for (auto& url : urls) {
        if (seen.insert(lexicalPath(url)).second) kept.push_back(std::move(url));
    }
    return kept;
}

} // namespace tessary::FileIdentity
