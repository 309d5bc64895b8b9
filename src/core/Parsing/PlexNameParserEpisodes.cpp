#include "Parsing/PlexNameParserInternal.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

namespace tessary::PlexNameParser::detail {

std::optional<MediaMetadata> tryParseTV(std::string_view fileStem, std::string_view parentName,
                                        std::string_view grandParentName, LocalFolderCache* folders) {
    // The lazy optional prefix lets a name start with the code itself; S and E in either case.
    // Further episode markers right after the code ("E02", "-E02", "-02": a file
    // holding several episodes) belong to the code, so the title is what follows them.
    static const Regex episodePattern(
        "^(?:(.*?)[\\s._-]+)??[Ss](\\d{1,4})[Ee](\\d{1,3})(?:-?[Ee]\\d{1,3}|-\\d{1,3})*(?:[\\s._-]+(.*))?$");
    const auto match = episodePattern.firstMatch(fileStem);
    if (!match) return std::nullopt;

    // The show part keeps inner dots and underscores ("Show.Name") but loses the
    // separators around it.
    const std::string showPart = trimmingASCII(match->group(1).value_or(""), " -._");
    const std::int64_t seasonNumber = decimal(match->group(2).value_or("")).value_or(1);
    const std::int64_t episodeNumber = decimal(match->group(3).value_or("")).value_or(1);
    const std::string episodePart = Text::trimmingWhitespace(match->group(4).value_or(""));

    // Below a season folder the show folder is the one above it. The season
    // folder's own number is not used: the file's code decides.
    const bool inSeasonFolder = cachedSeasonFolderNumber(parentName, folders).has_value();
    const std::string_view showFolderName = inSeasonFolder ? grandParentName : parentName;

    const NameTokens folderTokens = cachedTokens(showFolderName, folders);
    const NameTokens fileTokens = cachedTokens(showPart, folders);

    std::string showTitle;
    std::optional<std::int64_t> showYear;
    ExternalIDs showIDs;
    const bool fileWins = folderTokens.title.empty() ||
                          genericRoots().contains(Text::lowercased(folderTokens.title)) ||
                          (!inSeasonFolder && !fileTokens.title.empty() &&
                           !sameTitle(folderTokens.title, fileTokens.title));
    if (fileWins) {
        showTitle = fileTokens.title;
        showYear = fileTokens.year;
        showIDs = fileTokens.ids;
    } else {
        showTitle = folderTokens.title;
        showYear = folderTokens.year ? folderTokens.year : fileTokens.year;
        showIDs = mergeIDs(fileTokens.ids, folderTokens.ids);
    }

    const NameTokens episodeTokens = cachedTokens(episodePart, folders);
    const std::string& episodeTitle = episodeTokens.title;
    // Identifiers in an episode's names belong to the series.
    ExternalIDs ids = mergeIDs(episodeTokens.ids, showIDs);

    CollectionMetadata collection = series(showTitle, showYear, std::move(ids));
    collection.namedSeasons.emplace(seasonNumber, seasonName(seasonNumber));
    const SeasonMetadata season{.number = seasonNumber, .title = seasonName(seasonNumber)};

    const auto suffix = splitTrailingExtraSuffix(episodeTitle);
    ItemMetadata item;
    MediaKind kind;
    if (!suffix) {
        kind = MediaKind::episode();
        item.title = episodeTitle.empty() ? episodeName(episodeNumber) : episodeTitle;
        item.episodeNumber = episodeNumber;
    } else if (suffix->category == ExtraCategory::other && isAlternateCutLabel(suffix->extraName)) {
        kind = MediaKind::tvAlternateCut(suffix->extraName);
        item.title = suffix->baseTitle.empty() ? episodeName(episodeNumber) : suffix->baseTitle;
        item.episodeNumber = episodeNumber;
        item.versionNote = suffix->extraName;
    } else {
        kind = MediaKind::extra(ExtraScope::episode, suffix->category,
                                ParentRef{.title = suffix->baseTitle.empty() ? episodeName(episodeNumber)
                                                                             : suffix->baseTitle,
                                          .year = showYear,
                                          .seasonNumber = seasonNumber,
                                          .episodeNumber = episodeNumber});
        item.title = suffix->extraName.empty() ? std::string(rawValue(suffix->category)) : suffix->extraName;
    }
    return makeMetadata(std::move(kind), std::move(collection), season, std::move(item), ExternalIDs{});
}

} // namespace tessary::PlexNameParser::detail
