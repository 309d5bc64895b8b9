/*
 * Reads film file names, and files inside extras folders, into metadata records. extractTokens
 * cuts bracketed tokens, a version label and a year out of a name, in that order, and what is left
 * becomes the title; splitTrailingExtraSuffix then tells from such a title whether the file is an
 * extra. parseFilm and parseFromExtraFolder run these steps on the file's name and on its folders'
 * names and merge the results, the file's identifiers taking precedence. The lookup tables and
 * patterns are function-local statics, built on first use and constant from then on.
 */
#include "Parsing/PlexNameParserInternal.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

namespace tessary::PlexNameParser {

using namespace detail;

// The keys are lower case and the map compares exactly, so a folder name has to be lowercased
// before it is looked up here.
const std::map<std::string, ExtraCategory>& extraFolderCategories() {
    static const std::map<std::string, ExtraCategory> categories{
        {"behind the scenes", ExtraCategory::behindTheScenes},
        {"deleted scenes", ExtraCategory::deletedScene},
        {"featurettes", ExtraCategory::featurette},
        {"interviews", ExtraCategory::interview},
        {"scenes", ExtraCategory::scene},
        {"shorts", ExtraCategory::short_},
        {"trailers", ExtraCategory::trailer},
        {"other", ExtraCategory::other},
        {"extras", ExtraCategory::other},
    };
    return categories;
}

// splitTrailingExtraSuffix looks up the lowercased, trimmed text after the last hyphen, so a key
// that itself holds a hyphen could not be found.
const std::map<std::string, ExtraCategory>& extraSuffixCategories() {
    static const std::map<std::string, ExtraCategory> categories{
        {"behindthescenes", ExtraCategory::behindTheScenes},
        {"behindthescnes", ExtraCategory::behindTheScenes}, // a misspelling seen in libraries
        {"deleted", ExtraCategory::deletedScene},
        {"featurette", ExtraCategory::featurette},
        {"interview", ExtraCategory::interview},
        {"scene", ExtraCategory::scene},
        {"short", ExtraCategory::short_},
        {"trailer", ExtraCategory::trailer},
        {"other", ExtraCategory::other},
    };
    return categories;
}

namespace {

// The year step: the first "(dddd)" with the white space around it; a year from
// 1880 to 2100 is taken and the match becomes one space.
void takeYear(std::string& working, NameTokens& tokens) {
    static const Regex yearPattern("\\s*\\((\\d{4})\\)\\s*");
    const auto match = yearPattern.firstMatch(working);
    if (!match) return;
    const auto year = decimal(match->group(1).value_or(""));
    // A number outside the range stays in the name as part of the title, and no later bracket is
    // tried: "Film (1234) (1999)" yields no year here.
    if (!year || *year < 1880 || *year > 2100) return;
    tokens.year = year;
    const auto& whole = match->whole();
    // The space keeps the words on both sides apart: "A (1999) B" becomes "A B". At the end of a
    // name it is left over, and extractTokens trims it.
    working = working.substr(0, whole.begin) + ' ' + working.substr(whole.end);
}

} // namespace

// "Film (1999) {edition-Uncut}" first loses its token, giving edition "Uncut", then its year, and
// ends as the title "Film". The tokens have to go first because the version pattern would
// otherwise take a token behind the label as part of the label.
NameTokens extractTokens(std::string_view from) {
    static const Regex tokenPattern(
        "[\\{\\[]\\s*(tmdb|tmdbid|imdb|imdbid|tvdb|tvdbid|edition)\\s*-\\s*([^\\}\\]]+?)\\s*[\\}\\]]",
        Regex::Options{.caseInsensitive = true});
    // White space is required on both sides of the hyphen, so "Film (1999)-Uncut" is not read as a
    // version.
    static const Regex versionPattern("^(.*?)\\s*\\((\\d{4})\\)\\s+-\\s+(.+)$");
    static const Regex whitespaceRun("\\s{2,}");

    NameTokens tokens;
    // A name may hold bytes that are not UTF-8 (Linux allows any): they read as
    // U+FFFD here, as in every other text rule, so the title shows them as such.
    std::string working = Text::replacingInvalidUTF8(from);

    // From the last token to the first, so that the first of a kind wins and the
    // byte ranges of earlier tokens stay valid as later ones are cut out.
    const auto matches = tokenPattern.allMatches(working);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const std::string key = Text::lowercased(match->group(1).value_or(""));
        std::string value = Text::trimmingWhitespace(match->group(2).value_or(""));
        if (key == "tmdb" || key == "tmdbid") {
            tokens.ids.tmdb = std::move(value);
        } else if (key == "imdb" || key == "imdbid") {
            tokens.ids.imdb = std::move(value);
        } else if (key == "tvdb" || key == "tvdbid") {
            tokens.ids.tvdb = std::move(value);
        } else if (key == "edition") {
            tokens.edition = std::move(value);
        }
        const auto& whole = match->whole();
        // Nothing is put in the token's place, so "A {tmdb-1} B" is left with two spaces, which
        // the whitespace run below folds into one.
        working.erase(whole.begin, whole.end - whole.begin);
    }
    working = Text::trimmingWhitespace(working);

    // "Title (Year) - Label": an alternative version, unless the label is an extras suffix.
    bool yearDone = false;
    if (const auto version = versionPattern.firstMatch(working)) {
        std::string label = Text::trimmingWhitespace(version->group(3).value_or(""));
        // In "Film (1999) - Making Of-trailer" the label ends in an extras suffix, so the name is
        // left whole. takeYear then makes it "Film - Making Of-trailer", which parseFilm can split
        // into the film, the extra's name and the category.
        if (!splitTrailingExtraSuffix(label)) {
            const auto year = decimal(version->group(2).value_or(""));
            tokens.versionLabel = std::move(label);
            working = Text::trimmingWhitespace(version->group(1).value_or(""));
            if (year) {
                tokens.year = year; // as written: any four digits
                // Keeps takeYear from replacing this year with one inside the title: "Film (2001)
                // - Uncut" style names may carry two, and "Film (2001) (1999) - Uncut" keeps the
                // title "Film (2001)" with the year 1999.
                yearDone = true;
            }
        }
    }
    if (!yearDone) takeYear(working, tokens);

    // Only the space and hyphen-minus are trimmed from a film title.
    tokens.title = trimmingASCII(whitespaceRun.replacingAll(working, " "), " -");
    return tokens;
}

// Absent means that the text has no hyphen or that the part after the last one is not a known
// suffix; callers then treat the text as an ordinary title.
std::optional<TrailingExtraSuffix> splitTrailingExtraSuffix(std::string_view given) {
    if (given.empty()) return std::nullopt;
    const std::string valid = Text::replacingInvalidUTF8(given); // the parts are for display
    const std::string_view text = valid;
    const auto hyphen = text.rfind('-');
    if (hyphen == std::string_view::npos) return std::nullopt;

    const std::string suffix = Text::lowercased(Text::trimmingWhitespace(text.substr(hyphen + 1)));
    const auto& categories = extraSuffixCategories();
    const auto found = categories.find(suffix);
    if (found == categories.end()) return std::nullopt;

    const std::string head = Text::trimmingWhitespace(text.substr(0, hyphen));
    // The hyphen nearest the suffix parts the base title from the extra's name: "A - B - C-short"
    // gives "A - B" and "C".
    if (const auto inner = head.rfind('-'); inner != std::string::npos) {
        std::string base = Text::trimmingWhitespace(std::string_view(head).substr(0, inner));
        std::string name = Text::trimmingWhitespace(std::string_view(head).substr(inner + 1));
        if (!base.empty() && !name.empty()) {
            return TrailingExtraSuffix{.baseTitle = std::move(base), .extraName = std::move(name),
                                       .category = found->second};
        }
    }
    // Reached when there is no second hyphen or one side of it is blank. "Film-trailer" gives the
    // base title "Film" and an empty name, for which parseFilm shows the category's raw value.
    return TrailingExtraSuffix{.baseTitle = head, .extraName = {}, .category = found->second};
}

namespace detail {

// Starts from the fallback and lets the primary overwrite it field by field. An empty tmdb, imdb
// or tvdb value in the primary does not displace a filled one; entries in other are overwritten by
// key without that check.
ExternalIDs mergeIDs(const ExternalIDs& primary, const ExternalIDs& fallback) {
    ExternalIDs result = fallback;
    if (primary.tmdb && !primary.tmdb->empty()) result.tmdb = primary.tmdb;
    if (primary.imdb && !primary.imdb->empty()) result.imdb = primary.imdb;
    if (primary.tvdb && !primary.tvdb->empty()) result.tvdb = primary.tvdb;
    for (const auto& [key, value] : primary.other) result.other.insert_or_assign(key, value);
    return result;
}

// The file's own year, edition and title come before the folder's, so a file named only by its
// tokens still gets the folder's title.
MediaMetadata parseFilm(std::string_view fileStem, std::string_view parentName, LocalFolderCache* folders) {
    const NameTokens folderTokens = cachedTokens(parentName, folders);
    const NameTokens fileTokens = cachedTokens(fileStem, folders);

    ExternalIDs ids = mergeIDs(fileTokens.ids, folderTokens.ids);
    const auto year = fileTokens.year ? fileTokens.year : folderTokens.year;
    const auto edition = fileTokens.edition ? fileTokens.edition : folderTokens.edition;
    const auto& versionLabel = fileTokens.versionLabel; // a folder's label is not the file's

    ItemMetadata item;
    item.releaseDate = yearDate(year);
    // Tested on the title rather than the raw stem, so a token or year behind the suffix does not
    // hide it: "Film-trailer {tmdb-1}" is still a trailer.
    if (const auto suffix = splitTrailingExtraSuffix(fileTokens.title)) {
        item.title = suffix->extraName.empty() ? std::string(rawValue(suffix->category)) : suffix->extraName;
        auto kind = MediaKind::extra(
            ExtraScope::film, suffix->category,
            ParentRef{.title = suffix->baseTitle.empty() ? folderTokens.title : suffix->baseTitle, .year = year});
        return makeMetadata(std::move(kind), std::nullopt, std::nullopt, std::move(item), std::move(ids));
    }
    item.title = fileTokens.title.empty() ? folderTokens.title : fileTokens.title;
    // An edition takes precedence over the version label in the note, while the kind below
    // receives both.
    item.versionNote = edition ? edition : versionLabel;
    return makeMetadata(MediaKind::film(edition, versionLabel), std::nullopt, std::nullopt, std::move(item),
                        std::move(ids));
}

// The owner folder's name picks the scope: a season name makes the extra belong to that season,
// otherwise isShowFolder chooses between series and film.
MediaMetadata parseFromExtraFolder(std::string_view fileStem, ExtraCategory folderCategory,
                                   const std::filesystem::path& ownerFolder, LocalFolderCache* folders) {
    const std::string ownerName = nameText(lastPathComponent(ownerFolder));
    const NameTokens ownerTokens = extractTokens(ownerName);
    const NameTokens fileTokens = extractTokens(fileStem);
    ExternalIDs ids = mergeIDs(fileTokens.ids, ownerTokens.ids);

    ItemMetadata item;
    item.title = fileTokens.title; // even when empty: the folder's category is no title

    const auto seasonNumber = parseSeasonFolderNumber(ownerName);
    if (!seasonNumber) {
        // Asked only once the season reading has failed, since the answer may need a listing of
        // the folder.
        const bool ofSeries = isShowFolder(ownerFolder, folders);
        auto kind = MediaKind::extra(ofSeries ? ExtraScope::series : ExtraScope::film, folderCategory,
                                     ParentRef{.title = ownerTokens.title, .year = ownerTokens.year});
        item.releaseDate = yearDate(ownerTokens.year);
        std::optional<CollectionMetadata> collection;
        // The identifiers are copied here because the next statement moves them into the record.
        if (ofSeries) collection = series(ownerTokens.title, ownerTokens.year, ids);
        return makeMetadata(std::move(kind), std::move(collection), std::nullopt, std::move(item), std::move(ids));
    }

    // An extras folder inside a season folder: the show folder is one further up,
    // and its name is taken as it stands.
    const NameTokens showTokens = extractTokens(nameText(lastPathComponent(deletingLastPathComponent(ownerFolder))));
    // Precedence runs from the file through the season folder to the show folder, because the
    // earlier merge is passed as the primary.
    ids = mergeIDs(ids, showTokens.ids);
    auto kind = MediaKind::extra(
        ExtraScope::season, folderCategory,
        ParentRef{.title = showTokens.title, .year = showTokens.year, .seasonNumber = *seasonNumber});
    SeasonMetadata season{.number = *seasonNumber, .title = seasonName(*seasonNumber)};
    // The identifiers are used twice in this call and the order in which arguments are evaluated
    // is not fixed, so neither use may move them.
    return makeMetadata(std::move(kind), series(showTokens.title, showTokens.year, ids), std::move(season),
                        std::move(item), ids);
}

} // namespace detail

} // namespace tessary::PlexNameParser
