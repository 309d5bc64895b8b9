// TMDB answer bodies as the client receives them: each input is decoded as every
// kind of answer, which either gives a whole record with its text in NFC or fails
// as a whole with the one decoding failure; the pictures of a decoded picture
// list become artwork candidates whose addresses give their file paths back.
#include "FuzzSupport.hpp"

#include "Model/RawValue.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <optional>
#include <string>

using namespace tessary;

namespace {

template <typename Answer>
std::optional<Answer> decoded(ByteView body) {
    try {
        return TMDBClient::decode<Answer>(body);
    } catch (const TMDBError& error) {
        FUZZ_EXPECT(error.kind() == TMDBError::Kind::invalidResponse);
        FUZZ_EXPECT(error.payload().starts_with("Decode failed: "));
        return std::nullopt;
    }
}

// A candidate's address leads back to its picture's file path.
void checkCandidates(const std::optional<TMDBImagesBlock>& images) {
    for (const auto slot : allCases<ArtworkSlotKind>()) {
        for (const auto& candidate : TMDBMetadataMapper::artworkCandidates(images, slot, std::nullopt)) {
            const std::string prefix = "tmdb:" + std::string(rawValue(slot)) + ":";
            FUZZ_EXPECT(candidate.id.starts_with(prefix));
            const std::string path = candidate.id.substr(prefix.size());
            FUZZ_EXPECT(Text::isNFC(path));
            std::string_view rest(path);
            if (rest.starts_with('/')) rest.remove_prefix(1);
            FUZZ_EXPECT(!rest.empty());
            FUZZ_EXPECT(TMDBMetadataMapper::tmdbFilePath(candidate.imageURL) == "/" + std::string(rest));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView body(data, size);
    if (const auto film = decoded<TMDBMovieDetail>(body)) {
        FUZZ_EXPECT(Text::isNFC(film->title));
        checkCandidates(film->images);
    }
    (void)decoded<TMDBCollectionDetail>(body);
    (void)decoded<TMDBMovieSearchResponse>(body);
    if (const auto series = decoded<TMDBSeriesDetail>(body)) {
        FUZZ_EXPECT(Text::isNFC(series->name));
        (void)series->isEndedOrCancelled();
    }
    (void)decoded<TMDBSeasonDetail>(body);
    if (const auto stills = decoded<TMDBEpisodeImagesResponse>(body)) {
        for (const auto& candidate : TMDBMetadataMapper::artworkCandidates(stills->stills)) {
            FUZZ_EXPECT(candidate.slot == ArtworkSlotKind::landscape && candidate.id.starts_with("tmdb:still:"));
        }
    }
    if (const auto search = decoded<TMDBTVSearchResponse>(body)) {
        for (const auto& item : search->results) {
            if (const auto year = item.year()) FUZZ_EXPECT(*year >= 1800 && *year <= 2999);
        }
    }
    (void)decoded<TMDBFindResponse>(body);
    if (const auto images = decoded<TMDBImagesBlock>(body)) checkCandidates(images);
    return 0;
}
