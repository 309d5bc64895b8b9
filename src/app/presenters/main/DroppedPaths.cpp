/*
 * Converts between the text of a URI list and filesystem paths, in both directions.
 * localPathsFromURIList cuts the text into lines, localPath accepts or rejects each line as a
 * local file URL, and percentDecoded restores the bytes of its name. fileURL does the reverse
 * encoding. Names are handled as raw bytes throughout and never checked as UTF-8.
 */
#include "presenters/main/DroppedPaths.hpp"

#include <optional>
#include <string>

namespace tessary {
namespace {

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// A malformed escape is taken as the characters written.
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. "%C3"
        // becomes 12 * 16 + 3 = 195, a single byte.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hexValue(text[i + 1]);
            const auto low = hexValue(text[i + 2]);
            if (high && low) {
                bytes.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The path of one local "file:" URL: "file:///p", "file://localhost/p" or "file:/p".
std::optional<std::filesystem::path> localPath(std::string_view url) {
    constexpr std::string_view scheme = "file:";
    if (url.size() <= scheme.size() || !equalsIgnoringCase(url.substr(0, scheme.size()), scheme)) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
        // The slash itself is kept, which leaves the path absolute for the test below.
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // A query or fragment is no part of a file's name (a "#" in a name arrives as %23).
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding must follow the cut at "?" and "#": "/a%23b?x" is first cut to "/a%23b" and then
    // becomes "/a#b". The other order would lose the end of the name.
    std::string bytes = percentDecoded(rest);
    // An encoded "%00" would end the name early in system calls that take C strings, so the whole
    // URL is dropped.
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(std::move(bytes));
}

} // namespace

std::vector<std::filesystem::path> localPathsFromURIList(std::string_view uriList) {
    std::vector<std::filesystem::path> paths;
    while (!uriList.empty()) {
        // A last line without a newline gives npos; substr then takes all the rest, and the loop
        // ends.
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = localPath(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string fileURL(const std::filesystem::path& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path.string()) {
        // A plain char may be signed, and a negative value would index outside digits below. As
        // unsigned, 0xE9 splits into 14 and 9 and gives "%E9".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(digits[byte >> 4]);
            url.push_back(digits[byte & 0xF]);
        }
    }
    return url;
}

} // namespace tessary
