/*
 * Decides which files share the match chosen for one film file: the file itself, files of the same
 * film group in its folder, and the extras that belong to that film. filmMatchTargetIDs first has
 * surveyFolder collect the folder's film groups and all folders holding films, because
 * extraBelongs can judge an extra only against the complete survey.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

std::string folderOf(const std::filesystem::path& url) { return PlexPaths::lexicalPath(url.parent_path()); }

// asExtra gives null for a kind that is no extra, so the scope is read only after that check.
bool isFilmExtra(const MediaKind& kind) noexcept {
    const auto* extra = kind.asExtra();
    return extra && extra->scope == ExtraScope::film;
}

} // namespace

TMDBMatcher::FolderSurvey TMDBMatcher::surveyFolder(const std::string& chosenFolder,
                                                    const std::vector<const LookupFileInput*>& list) {
    FolderSurvey survey;
    survey.filmFolders.insert(chosenFolder);
    for (const auto* input : list) {
        if (!input->metadata.kind.isFilm()) continue;
        const std::string folder = folderOf(input->url);
        // Recorded for films outside the chosen folder too; extraBelongs uses it to recognise a
        // subfolder with films of its own.
        survey.filmFolders.insert(folder);
        if (folder != chosenFolder) continue;
        const FilmNameAndTagInfo info = filmNameAndTagInfo(*input);
        FilmGroupKey key = filmGroupKey(info, folder);
        auto group = std::find_if(survey.groups.begin(), survey.groups.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        if (group == survey.groups.end()) {
            survey.groups.emplace_back(std::move(key), std::vector<std::pair<std::string, std::optional<std::int64_t>>>{});
            // Appending may move the vector's storage, so the iterator is taken anew.
            group = std::prev(survey.groups.end());
        }
        // Each file adds its own title and year, so an extra may name its film by any spelling
        // found in the group.
        group->second.emplace_back(info.title, info.year);
    }
    return survey;
}

bool TMDBMatcher::extraBelongs(const LookupFileInput& extra, const std::string& chosenFolder,
                               const FilmGroupKey& chosenKey, const FolderSurvey& survey) {
    const std::string folder = folderOf(extra.url);
    // Beside the films, or in an extras folder below them that holds no film of its own.
    const bool beside = folder == chosenFolder;
    // Exactly one level down: with "/Films/A" chosen, "/Films/A/Extras/x.mkv" qualifies and
    // "/Films/A/Extras/B/x.mkv" does not.
    const bool below = folderOf(extra.url.parent_path()) == chosenFolder && !survey.filmFolders.contains(folder);
    if (!beside && !below) return false;
    // With a single film group there is nothing to confuse, so the extra needs no parent name.
    if (survey.groups.size() == 1) return true;

    auto parent = PlexNameParser::filmExtraParentRef(extra.url);
    // The parent named by the path goes first; the one stored in the metadata only fills in when
    // there is none.
    if (const auto* kindExtra = extra.metadata.kind.asExtra(); !parent && kindExtra) parent = kindExtra->parentRef;
    if (!parent) return false;
    const std::string parentForm = TMDBTitleNormalizer::normalize(parent->title);
    const auto namesParent = [&](const std::pair<std::string, std::optional<std::int64_t>>& entry) {
        const std::string form = TMDBTitleNormalizer::normalize(entry.first);
        // Titles that normalize to nothing never match each other. A parent without a year accepts
        // any year, but a parent with one refuses an entry that has none.
        return !form.empty() && form == parentForm && (!parent->year || entry.second == parent->year);
    };
    const FilmGroupKey* matchedKey = nullptr;
    std::size_t matches = 0;
    for (const auto& [key, entries] : survey.groups) {
        if (std::any_of(entries.begin(), entries.end(), namesParent)) {
            ++matches;
            matchedKey = &key;
        }
    }
    // An ambiguous extra belongs to no group: an undated parent title that fits both a 1972 and a
    // 2002 group counts two matches and is refused.
    return matches == 1 && *matchedKey == chosenKey;
}

std::vector<UUID> TMDBMatcher::filmMatchTargetIDs(const LookupFileInput& chosen,
                                                  const std::vector<LookupFileInput>& inputs) {
    if (!chosen.metadata.kind.isFilm()) return {chosen.id};
    const std::string chosenFolder = folderOf(chosen.url);
    const FilmGroupKey chosenKey = filmGroupKey(filmNameAndTagInfo(chosen), chosenFolder);

    std::vector<const LookupFileInput*> list;
    const bool listed = std::any_of(inputs.begin(), inputs.end(), [&](const auto& in) { return in.id == chosen.id; });
    // A chosen file missing from the inputs goes first, so that the survey counts its group and
    // the result includes it.
    if (!listed) list.push_back(&chosen);
    for (const auto& input : inputs) list.push_back(&input);
    const FolderSurvey survey = surveyFolder(chosenFolder, list);

    std::vector<UUID> included;
    std::set<UUID> seen;
    for (const auto* input : list) {
        // The first entry with an identifier decides; later ones are skipped, so no identifier is
        // returned twice.
        if (!seen.insert(input->id).second) continue;
        const MediaKind& kind = input->metadata.kind;
        bool include = false;
        if (input->id == chosen.id) {
            include = true;
        } else if (kind.isFilm()) {
            include = folderOf(input->url) == chosenFolder && filmGroupKey(*input, chosenFolder) == chosenKey;
        } else if (isFilmExtra(kind)) {
            include = extraBelongs(*input, chosenFolder, chosenKey, survey);
        }
        if (include) included.push_back(input->id);
    }
    return included;
}

} // namespace tessary
