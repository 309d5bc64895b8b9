// File and folder names as the name parser reads them. The first line of an input
// is the file's path; the lines after it are what every folder lists, so the
// folder rules (show folders, season folders, "tvshow.nfo") are reached too.
#include "FuzzSupport.hpp"

#include "Model/FileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Text.hpp"

#include <memory>
#include <stdexcept>

using namespace tessary;
namespace fs = std::filesystem;

namespace {

// Every folder holds the same names; nothing else of the file system is there.
class ListingGateway final : public FileAccessGateway {
public:
    explicit ListingGateway(std::vector<std::string> names) : names_(std::move(names)) {}

    bool fileExists(const fs::path&) const override { return false; }
    Bytes readData(const fs::path&) const override { throw std::logic_error("the name parser reads no file"); }
    void writeDataAtomically(ByteView, const fs::path&) const override { throw std::logic_error("no writes"); }
    void copyFile(const fs::path&, const fs::path&) const override { throw std::logic_error("no writes"); }
    std::vector<fs::path> subfolders(const fs::path&) const override { return {}; }
    void trashFile(const fs::path&) const override { throw std::logic_error("no writes"); }
    bool hasTrash(const fs::path&) const override { return false; }
    void deleteFile(const fs::path&) const override { throw std::logic_error("no writes"); }
    std::optional<std::vector<std::string>> names(const fs::path&) const override { return names_; }
    std::optional<std::map<std::string, std::uint64_t>> fileSizes(const fs::path&) const override {
        return std::map<std::string, std::uint64_t>{};
    }

private:
    std::vector<std::string> names_;
};

// Texts that come from the names are NFC, as every text entering the core.
void expectText(const std::string& text, bool validInput) {
    if (!validInput) return;
    FUZZ_EXPECT(Text::isValidUTF8(text));
    FUZZ_EXPECT(Text::isNFC(text));
}

// A whole path is read name by name, a name that is not UTF-8 as Windows-1252:
// its texts are always UTF-8 in NFC, and hold a replacement character only
// where the path itself spells one.
void checkMetadata(const MediaMetadata& metadata, const std::string& path) {
    const bool spellsReplacement = path.find("\xEF\xBF\xBD") != std::string::npos;
    const auto check = [&](const std::string& text) {
        expectText(text, true);
        FUZZ_EXPECT(spellsReplacement || text.find("\xEF\xBF\xBD") == std::string::npos);
    };
    check(metadata.item.title);
    if (metadata.collection) check(metadata.collection->title);
    if (metadata.season) check(metadata.season->title);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::textOf(ByteView(data, size));
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    std::string path(input.substr(0, lineEnd));
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    std::vector<std::string> listing;
    for (std::size_t from = lineEnd + 1; from < input.size();) {
        const std::size_t end = std::min(input.find('\n', from), input.size());
        listing.emplace_back(input.substr(from, end - from));
        from = end + 1;
    }
    const bool valid = Text::isValidUTF8(input);
    const fs::path url(path);

    LocalFolderCache folders(std::make_shared<ListingGateway>(std::move(listing)));
    checkMetadata(PlexNameParser::parse(url, &folders), path);
    (void)PlexNameParser::episodePlace(url);
    (void)PlexNameParser::filmExtraParentRef(url);

    // The parser's callers hand it names in NFC, as they enter the core.
    const std::string name = Text::nfc(url.filename().string());
    const auto tokens = PlexNameParser::extractTokens(name);
    expectText(tokens.title, valid);
    (void)PlexNameParser::splitTrailingExtraSuffix(name);
    (void)PlexNameParser::parseSeasonFolderNumber(name);
    (void)PlexNameParser::seriesFolder(url.parent_path(), tokens.title);
    (void)PlexNameParser::sameTitle(name, tokens.title);

    // Any text at all, as other callers may hand it over.
    (void)PlexNameParser::extractTokens(url.filename().native());
    (void)PlexNameParser::splitTrailingExtraSuffix(url.filename().native());
    (void)PlexNameParser::parseSeasonFolderNumber(url.filename().native());
    return 0;
}
