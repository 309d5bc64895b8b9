/*
 * Supplies the shared rules for mapping films and series: cleaning text, choosing a title's
 * spelling, filtering crew, ordering cast, picking a film certification and telling whether a
 * stored identifier names another title. The functions keep no changing state; they return fresh
 * values or alter the metadata passed in. Text mostly goes through nonEmpty, so a blank counts as
 * absent. On a match change clearOnlineSynopses has to run before upsertTMDBSynopsis, because it
 * removes whatever candidate carries the TMDB source identity, a fresh one included.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapperInternal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tessary::TMDBMetadataMapper {

using detail::tmdbSourceID;
using detail::tmdbSourceName;

namespace {
constexpr std::string_view ratingFallbackCountry = "US";
} // namespace

// Built on the first call and handed out by reference. crewNames looks jobs up by exact text, so
// "writer" in lower case does not count.
const std::set<std::string>& writerJobs() {
    static const std::set<std::string> jobs{"Writer", "Screenplay", "Teleplay", "Story", "Novel", "Author"};
    return jobs;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Text::nonEmptyTrimmingWhitespaceAndNewlines(*text);
}

// The file's spelling wins only where it differs from the source in letter case alone: "the
// office" against "The Office" stays "the office", while "Office" gives way to "The Office". The
// source title is compared untrimmed, so callers clean it first.
std::string resolveCasePreservingTitle(const std::optional<std::string>& fileTitle, const std::string& sourceTitle) {
    const auto trimmed = nonEmpty(fileTitle);
    if (!trimmed) return sourceTitle;
    return Text::lowercased(*trimmed) == Text::lowercased(sourceTitle) ? *trimmed : sourceTitle;
}

// The first spelling stays and the order is that of first appearance: "Ann Lee", "ann lee ", "Bo"
// gives "Ann Lee", "Bo".
std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& name : names) {
        auto trimmed = nonEmpty(name);
        if (!trimmed) continue;
        if (!seen.insert(Text::lowercased(*trimmed)).second) continue;
        out.push_back(std::move(*trimmed));
    }
    return out;
}

CastMember mapCastMember(const TMDBCastItem& item) {
    return CastMember{
        .actor = item.name,
        .character = nonEmpty(item.character),
        .thumbURL = detail::castPictureURL(item.profilePath),
    };
}

// Adds picture addresses only; names, characters and order stay as they are, which makes it fit
// for a hand-edited cast. Actors are matched by name without regard to case.
void fillMissingCastPhotos(std::vector<CastMember>& cast, const std::vector<CastMember>& from) {
    if (cast.empty() || from.empty()) return;
    std::map<std::string, std::string> addresses;
    for (const auto& member : from) {
        // emplace keeps the first address when an actor occurs twice.
        if (member.thumbURL) addresses.emplace(Text::lowercased(member.actor), *member.thumbURL);
    }
    for (auto& member : cast) {
        if (member.thumbURL || member.photo) continue;
        const auto found = addresses.find(Text::lowercased(member.actor));
        if (found != addresses.end()) member.thumbURL = found->second;
    }
}

// The candidate is refreshed even when the summary was edited by hand; only the selection is held
// back then.
void upsertTMDBSynopsis(const std::string& text, MediaMetadata& into, bool summaryWasHandEdited) {
    detail::placeTMDBCandidate(
        SourceSynopsis{
            .sourceID = std::string(tmdbSourceID),
            .sourceName = std::string(tmdbSourceName),
            .text = text,
            .detailLabel = std::nullopt,
        },
        into);
    if (!summaryWasHandEdited) into.synopsisState.activeSelection = SynopsisChoice::source(std::string(tmdbSourceID));
}

// The TMDB candidate goes in every case. The composed text and the selection are reset only when
// the summary was not edited by hand.
void clearOnlineSynopses(MediaMetadata& in, bool summaryWasHandEdited) {
    auto& state = in.synopsisState;
    std::erase_if(state.candidates, [](const SourceSynopsis& candidate) { return candidate.sourceID == tmdbSourceID; });
    if (summaryWasHandEdited) return;
    state.composed = std::nullopt;
    const auto* source = state.activeSelection.sourceID();
    // Both selections would refer to a text removed above, so they fall back to the manual edit. A
    // selection of another source stays.
    if (state.activeSelection.isComposed() || (source && *source == tmdbSourceID)) {
        state.activeSelection = SynopsisChoice::manualEdit();
    }
}

std::optional<ContentRating> extractFilmContentRating(const std::optional<TMDBReleaseDatesBlock>& from,
                                                      std::string_view preferredCountry) {
    if (!from || from->results.empty()) return std::nullopt;
    // A country whose entry holds no usable certification does not end the search: with "GB"
    // preferred and only blank GB texts, a US "PG-13" is returned, marked as US.
    for (const std::string& country : detail::ratingCountries(preferredCountry)) {
        const auto entry = std::find_if(from->results.begin(), from->results.end(), [&](const auto& result) {
            return Text::uppercased(result.iso3166_1) == country;
        });
        if (entry == from->results.end()) continue;

        const auto certified = [](const TMDBReleaseDateEntry& release) {
            return !Text::trimmingWhitespaceAndNewlines(release.certification.value_or("")).empty();
        };
        // The types form the outer loop, so a type early in the priority list beats an earlier
        // release of a later type.
        const TMDBReleaseDateEntry* taken = nullptr;
        for (const std::int64_t type : filmCertificationTypePriority) {
            for (const auto& release : entry->releaseDates) {
                if (release.type == type && certified(release)) {
                    taken = &release;
                    break;
                }
            }
            if (taken) break;
        }
        // Release types outside the priority list still count as a last resort, the first
        // certified one in the listed order.
        if (!taken) {
            const auto any = std::find_if(entry->releaseDates.begin(), entry->releaseDates.end(), certified);
            if (any != entry->releaseDates.end()) taken = &*any;
        }
        if (taken) {
            // The certification is present here, because both ways of setting taken demand a
            // non-blank one.
            return ContentRating{
                .code = Text::trimmingWhitespaceAndNewlines(*taken->certification),
                .country = country,
            };
        }
    }
    return std::nullopt;
}

bool isFilmMatchChange(std::int64_t to, const MediaMetadata& in) {
    return detail::namesAnotherTitle(in.externalIDs, to);
}

} // namespace tessary::TMDBMetadataMapper

namespace tessary::TMDBMetadataMapper::detail {

std::optional<std::string> castPictureURL(const std::optional<std::string>& profilePath) {
    const auto path = nonEmpty(profilePath);
    if (!path) return std::nullopt;
    return TMDBClient::imageURL(*path, castPictureSize);
}

std::vector<std::string> ratingCountries(std::string_view preferredCountry) {
    std::string preferred = Text::uppercased(Text::trimmingWhitespaceAndNewlines(preferredCountry));
    // Keeps "US" from being searched twice: " us " gives just "US", "gb" gives "GB" and "US".
    if (preferred == ratingFallbackCountry) return {std::move(preferred)};
    return {std::move(preferred), std::string(ratingFallbackCountry)};
}

// Without a stored identifier the answer is no, so a first match fills fields but does not clear
// the ones TMDB leaves out.
bool namesAnotherTitle(const ExternalIDs& stored, std::int64_t id) {
    const auto numeric = stored.tmdbNumericID();
    if (!numeric) return false;
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(*numeric);
    return !trimmed.empty() && trimmed != std::to_string(id);
}

void placeTMDBCandidate(SourceSynopsis candidate, MediaMetadata& into) {
    auto& candidates = into.synopsisState.candidates;
    const auto existing = std::find_if(candidates.begin(), candidates.end(),
                                       [](const SourceSynopsis& c) { return c.sourceID == tmdbSourceID; });
    // Replacing in place keeps the candidate's position among the other sources.
    if (existing != candidates.end()) {
        *existing = std::move(candidate);
    } else {
        candidates.push_back(std::move(candidate));
    }
}

// A rating without at least one vote counts as none, and then the earlier list stays unless the
// match changed. The value is rounded to one decimal: 7.46 becomes 74.6, then 75, then 7.5. A new
// rating replaces the whole list.
void applyTMDBRating(std::optional<double> voteAverage, std::optional<std::int64_t> voteCount,
                     bool matchChange, ItemMetadata& item) {
    if (voteAverage && voteCount && *voteCount >= 1) {
        item.ratings = {MediaRating{
            .source = std::string(tmdbSourceID),
            .value = std::round(*voteAverage * 10.0) / 10.0,
            .max = 10,
            .votes = *voteCount,
            .isDefault = true,
        }};
    } else if (matchChange) {
        item.ratings.clear();
    }
}

std::vector<std::string> crewNames(const std::optional<std::vector<TMDBCrewItem>>& crew, CrewRole role) {
    std::vector<std::string> names;
    if (!crew) return names;
    for (const auto& member : *crew) {
        if (!member.job) continue;
        const std::string& job = *member.job;
        bool matches = false;
        switch (role) {
        case CrewRole::director: matches = job == "Director"; break;
        case CrewRole::writer: matches = writerJobs().contains(job); break;
        case CrewRole::producer: matches = job == "Producer"; break;
        }
        if (matches) names.push_back(member.name);
    }
    // Someone credited for both "Story" and "Screenplay" matches twice as a writer and is reduced
    // to one name here.
    return uniqueNames(names);
}

std::vector<CastMember> orderedCast(const std::optional<std::vector<TMDBCastItem>>& cast) {
    std::vector<CastMember> members;
    if (!cast) return members;
    // Stable: entries with equal order keep TMDB's sequence, those without follow.
    std::vector<const TMDBCastItem*> sorted;
    // Pointers are sorted instead of the entries, so nothing is copied until mapping. Orders 2,
    // none, 0 come out as third, first, second entry.
    sorted.reserve(cast->size());
    for (const auto& entry : *cast) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const TMDBCastItem* a, const TMDBCastItem* b) {
        return a->order.value_or(std::numeric_limits<std::int64_t>::max()) <
               b->order.value_or(std::numeric_limits<std::int64_t>::max());
    });
    members.reserve(sorted.size());
    for (const auto* entry : sorted) members.push_back(mapCastMember(*entry));
    return members;
}

std::vector<std::string> cleanedNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& name : names) {
        if (auto cleaned = nonEmpty(name)) out.push_back(std::move(*cleaned));
    }
    return out;
}

} // namespace tessary::TMDBMetadataMapper::detail
