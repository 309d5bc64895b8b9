#pragma once

#include "Model/MetadataLanguage.hpp"
#include "Platform/Base64.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The client of the TMDB web API and image service.
class TMDBClient {
public:
    // The image service's base address; a picture's address is this, a size name
    // ("original", "w185", …) and the picture's file path without its leading "/".
    static constexpr std::string_view imageBaseURL = "https://image.tmdb.org/t/p/";

    // The address of a picture at a size, without any request. One leading "/" is
    // dropped from the file path; nothing left gives no address. The size and the
    // path are appended as path segments, percent-encoded, so that
    // TMDBMetadataMapper::tmdbFilePath gives the file path back.
    [[nodiscard]] static std::optional<std::string> imageURL(std::string_view filePath, std::string_view size);

    // The language part of a language tag (see MetadataLanguage::twoLetterLanguage).
    [[nodiscard]] static std::string twoLetterLanguage(std::string_view tag) {
        return MetadataLanguage::twoLetterLanguage(tag);
    }

    // The one way an answer body becomes a record: strictly, as a whole, with its
    // text in NFC. Any failure throws TMDBError::invalidResponse with the detail
    // "Decode failed: " and the reason, which names the key path
    // ("results[3].release_dates[0].type: expected an integer"); nothing is
    // decoded in part. Defined for the answers: TMDBMovieDetail,
    // TMDBCollectionDetail, TMDBMovieSearchResponse, TMDBSeriesDetail,
    // TMDBSeasonDetail, TMDBEpisodeImagesResponse, TMDBTVSearchResponse,
    // TMDBFindResponse and TMDBImagesBlock.
    template <typename Answer>
    [[nodiscard]] static Answer decode(ByteView body);
};

} // namespace tessary
