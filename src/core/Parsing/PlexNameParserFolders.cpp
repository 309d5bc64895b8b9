#include "Parsing/PlexNameParserInternal.hpp"

#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

namespace tessary::PlexNameParser {

using namespace detail;

const std::set<std::string>& tvLibraryFolderNames() {
    static const std::set<std::string> names{"tv", "tv shows", "tv programmes"};
    return names;
}

std::optional<std::int64_t> parseSeasonFolderNumber(std::string_view name) {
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
    return folders->value<NameTokens>("name tokens:" + std::string(text), [&] { return extractTokens(text); });
}

std::optional<std::int64_t> cachedSeasonFolderNumber(std::string_view name, LocalFolderCache* folders) {
    if (folders == nullptr) return parseSeasonFolderNumber(name);
    return folders->value<std::optional<std::int64_t>>("season folder number:" + std::string(name),
                                                       [&] { return parseSeasonFolderNumber(name); });
}

} // namespace detail

bool isShowFolder(const std::filesystem::path& folder, LocalFolderCache* folders) {
    const std::string parentName =
        Text::lowercased(Text::trimmingWhitespace(Text::nfc(lastPathComponent(deletingLastPathComponent(folder)))));
    if (tvLibraryFolderNames().contains(parentName)) return true;

    std::optional<LocalFolderCache> ownCache;
    if (folders == nullptr) folders = &ownCache.emplace(std::make_shared<LocalFileAccessGateway>());

    const FileAccessGateway& gateway = folders->fileGateway();
    return folders->value<bool>("show folder:" + FileIdentity::lexicalPath(folder), [&] {
        const auto names = gateway.names(folder);
        if (!names) return false;
        for (const auto& name : *names) {
            // Only names count: a file called "Specials" is as good as a folder.
            if (FileAccessGateway::foldedName(name) == "tvshow.nfo") return true;
            if (Text::isValidUTF8(name) && parseSeasonFolderNumber(Text::nfc(name))) return true;
        }
        return false;
    });
}

} // namespace tessary::PlexNameParser
