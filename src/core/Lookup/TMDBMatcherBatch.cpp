/*
 * Runs one lookup batch from first file to last. Files that are not extras are looked up first, in
 * input order, and what they learn stays in the batch object; extras follow, and a final pass lays
 * local NFO texts and pictures over each result. Results wait in a map by file id until that pass
 * moves them out in input order. A requested stop is tested before each file that is not an extra
 * and once after them, and leaves as Cancelled.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Artwork/LocalArtworkFinder.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Matroska/TagReading.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/Error.hpp"
#include "Sidecars/LocalNFOSynopses.hpp"
#include "TMDB/TMDBClient.hpp"

#include <memory>
#include <utility>

namespace tessary {

std::vector<LookupFileResult> TMDBMatcher::lookupBatch(const std::vector<LookupFileInput>& inputs,
                                                       std::string_view language, std::string_view ratingCountry,
                                                       bool fetchArtworkBytes, bool bypassCache,
                                                       std::stop_token stop) {
    // The batch keeps a reference to this matcher and views of the two strings, not copies, so it
    // must not outlive this call.
    TMDBMatcherBatch batch(*this,
                           {.language = language, .ratingCountry = ratingCountry,
                            .fetchArtworkBytes = fetchArtworkBytes, .bypassCache = bypassCache},
                           std::move(stop));
    return batch.run(inputs);
}

std::vector<LookupFileResult> TMDBMatcherBatch::run(const std::vector<LookupFileInput>& inputs) {
    // The pointers reach into `inputs`, which outlives this vector.
    std::vector<std::pair<const LookupFileInput*, const MediaKind::Extra*>> extras;
    for (const auto& input : inputs) {
        if (const auto* extra = input.metadata.kind.asExtra()) {
            extras.emplace_back(&input, extra);
            continue;
        }
        if (stop_.stop_requested()) throw Cancelled();
        nonExtra(input);
    }
    // The English, still and picture steps absorb their failures, a stop
    // included; tested once more so that a stop during the last file's
    // downloads is not returned as a success with its pictures missing.
    if (stop_.stop_requested()) throw Cancelled();
    // Extras wait for the other files, so an extra listed ahead of its film in the inputs is still
    // handled after it.
    for (const auto& [input, extra] : extras) extraFile(*input, *extra);
    return mergeAll(inputs);
}

void TMDBMatcherBatch::nonExtra(const LookupFileInput& input) {
    if (input.metadata.isFilmFamily()) {
        filmFile(input);
    } else {
        tvFile(input);
    }
}

// Keeps the latest result for an id: emplace alone would leave an earlier entry in place and drop
// the new one.
void TMDBMatcherBatch::record(const LookupFileInput& input, MatchStatus status, MediaMetadata metadata,
                              LookupArtworkBundle bundle) {
    resultsByID_.erase(input.id); // results are not assignable
    resultsByID_.emplace(input.id, LookupFileResult{.id = input.id,
                                                             .status = std::move(status),
                                                             .metadata = std::move(metadata),
                                                             .artworkCandidates = std::move(bundle)});
}

std::vector<LookupFileResult> TMDBMatcherBatch::mergeAll(const std::vector<LookupFileInput>& inputs) {
    LocalArtworkFinder finder(std::make_shared<LocalFileAccessGateway>());
    std::vector<LookupFileResult> output;
    output.reserve(inputs.size());
    for (const auto& input : inputs) {
        // Each input must have been recorded by now, or `at` throws. Ids must be distinct too,
        // since the result is moved out below.
        auto& result = resultsByID_.at(input.id);
        mergeLocal(input, result.metadata, finder);
        output.push_back(std::move(result));
    }
    return output;
}

void TMDBMatcherBatch::mergeLocal(const LookupFileInput& input, MediaMetadata& metadata, LocalArtworkFinder& finder) {
    auto nfo = LocalNFOSynopses::find(input.url, metadata, std::make_shared<LocalFileAccessGateway>(),
                                      &finder.folders());
    std::optional<std::string> seasonName;
    if (input.existingMKV) seasonName = PlexNameParser::seasonTitle(*input.existingMKV);
    // The texts go in before the pictures are looked for, so the finder sees the metadata with the
    // NFO values in it. Only hand edits hold a value back here; saved fields and slots do not.
    std::move(nfo).apply(metadata, input.editedFields, seasonName);
    const auto pictures = finder.find(input.url, metadata);
    pictures.apply(metadata, input.editedArtworkSlots);
}

TMDBMatcherBatch::ProtectedSets TMDBMatcherBatch::protectedSets(const LookupFileInput& input, std::uint64_t level,
                                                                std::int64_t matchedTMDB,
                                                                const std::optional<std::string>& matchedIMDb,
                                                                std::optional<std::int64_t> matchedTVDB,
                                                                std::optional<std::string>& into) {
    const auto saved = TMDBMatcher::savedTagIDs(input.existingMKV.get(), level);
    if (TMDBMatcher::savedTagNamesAnotherMatch(saved, matchedTMDB, matchedIMDb, matchedTVDB, into,
                                               input.editedFields)) {
        return {.fields = input.editedFields, .slots = input.editedArtworkSlots};
    }
    // The match agrees with the saved identifiers, so both kinds are protected: one field edited
    // and another saved gives a set of two.
    ProtectedSets sets{.fields = input.editedFields, .slots = input.editedArtworkSlots};
    sets.fields.insert(input.savedFields.begin(), input.savedFields.end());
    sets.slots.insert(input.savedArtworkSlots.begin(), input.savedArtworkSlots.end());
    return sets;
}

} // namespace tessary
