/*
 * Decides from names whether a folder stands for a season and whether it is a show's folder.
 * Season names go through a quick ASCII reading first and reach the regular expression only when
 * that cannot decide. The cached variants and isShowFolder keep their answers in the batch's
 * LocalFolderCache, under keys whose prefix names the question.
 */
#include "Parsing/PlexNameParserInternal.hpp"

#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Platform/ASCIIText.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary::PlexNameParser {

using namespace detail;

// Lower-case names; isShowFolder trims and lowercases the parent's name before looking it up.
const std::set<std::string>& tvLibraryFolderNames() {
    static const std::set<std::string> names{"tv", "tv shows", "tv programmes"};
    return names;
}

namespace {

// The plain ASCII names a library mostly holds, read without the pattern: a
// folder's number is asked for every folder of a batch. Absent means no season
// folder; nothing means the pattern has to decide (other separators, line ends,
// too many digits).
std::optional<std::optional<std::int64_t>> plainSeasonFolderNumber(std::string_view name) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // as ASCII.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::nullopt;
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
    const auto startsWithWord = [&](std::string_view word) { return ASCIIText::startsWithIgnoringCase(name, word); };
    // The length check makes this a match of the whole name, so "Specials 2" does not become
    // season 0.
    if (name.size() == 8 && startsWithWord("specials")) return std::optional<std::int64_t>(0);
    std::string_view rest;
    if (startsWithWord("season")) {
        rest = name.substr(6);
    } else if (startsWithWord("series")) {
        rest = name.substr(6);
    } else {
        // An outer value holding an empty inner one: a definite no, unlike the nullopt returns,
        // which hand the name to the pattern.
        return std::optional<std::int64_t>();
    }
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    // Four digits are also the pattern's limit.
    if (rest.empty() || rest.size() > 4) return std::nullopt;
    std::int64_t number = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        // "02" goes from 0 to 2, so leading zeros make no difference.
        number = number * 10 + (c - '0');
    }
    return std::optional<std::int64_t>(number);
}

} // namespace

std::optional<std::int64_t> parseSeasonFolderNumber(std::string_view name) {
    // The dereferenced value is itself an optional and may be empty, which ends the search without
    // running the pattern.
    if (auto plain = plainSeasonFolderNumber(name)) return *plain;
    static const Regex seasonPattern("^(?:season|series)\\s*(\\d{1,4})$", Regex::Options{.caseInsensitive = true});
    const std::string trimmed = Text::trimmingWhitespace(name);
    if (Text::lowercased(trimmed) == "specials") return 0;
    const auto match = seasonPattern.firstMatch(trimmed);
    if (!match) return std::nullopt;
    return decimal(match->group(1).value_or(""));
}

namespace detail {

NameTokens cachedTokens(std::string_view text, LocalFolderCache* folders) {
    if (folders == nullptr) return extractTokens(text);
    // The prefix keeps this entry apart from the season number stored for the same text, which has
    // another type.
    return folders->value<NameTokens>("name tokens:" + std::string(text), [&] { return extractTokens(text); });
}

std::optional<std::int64_t> cachedSeasonFolderNumber(std::string_view name, LocalFolderCache* folders) {
    if (folders == nullptr) return parseSeasonFolderNumber(name);
    return folders->value<std::optional<std::int64_t>>("season folder number:" + std::string(name),
                                                       [&] { return parseSeasonFolderNumber(name); });
}

} // namespace detail

// The parent's name is tried first because it needs no directory listing; the folder's content is
// looked at only when that fails.
bool isShowFolder(const std::filesystem::path& folder, LocalFolderCache* folders) {
    const std::string parentName =
        Text::lowercased(Text::trimmingWhitespace(nameText(lastPathComponent(deletingLastPathComponent(folder)))));
    if (tvLibraryFolderNames().contains(parentName)) return true;

    std::optional<LocalFolderCache> ownCache;
    // ownCache is declared outside this branch so that the pointer stays valid until the function
    // returns.
    if (folders == nullptr) folders = &ownCache.emplace(std::make_shared<LocalFileAccessGateway>());

    const FileAccessGateway& gateway = folders->fileGateway();
    return folders->value<bool>("show folder:" + FileIdentity::lexicalPath(folder), [&] {
        const auto names = gateway.names(folder);
        // A folder whose names cannot be had counts as no show folder.
        if (!names) return false;
        for (const auto& name : *names) {
            // Only names count: a file called "Specials" is as good as a folder.
            if (FileAccessGateway::foldedName(name) == "tvshow.nfo") return true;
            // Tests whether a number is present, not its value, so "Specials" counts although it
            // gives 0.
            if (Text::isValidUTF8(name) && parseSeasonFolderNumber(Text::nfc(name))) return true;
        }
        return false;
    });
}

} // namespace tessary::PlexNameParser
