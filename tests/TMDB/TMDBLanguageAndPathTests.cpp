/*
 * Checks the small text rules around TMDB addresses: the language code taken from a language tag,
 * the image address built from a file path and a size, and the file path read back from such an
 * address. The last test joins the two directions and asks that a path survives the round trip.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(TMDBClient, TwoLetterLanguageTakesTheLowerCasedFirstPiece) {
    // Empty pieces are skipped, so _-de-AT gives de, and en stands in when none is left. The piece
    // is not cut to two letters: eng-US gives eng.
    const struct {
        const char* tag;
        const char* language;
    } cases[] = {
        {"en-US", "en"},
        {"  pt_BR \n", "pt"},
        {"", "en"},
        {"-", "en"},
        {" \t\u2028", "en"},
        {"FR", "fr"},
        {"eng-US", "eng"},
        {"_-de-AT", "de"},
        {"zh-Hant-TW", "zh"},
        {"\u00c9S", "\u00e9s"},
    };
    for (const auto& c : cases) EXPECT_EQ(TMDBClient::twoLetterLanguage(c.tag), c.language) << '"' << c.tag << '"';
}

TEST(TMDBMetadataMapper, FilePathIsTheLastComponentOfThePictureAddress) {
    // The segment is percent-decoded, and the query and a trailing slash are ignored; without any
    // segment there is no result.
    const struct {
        const char* address;
        std::optional<std::string> filePath;
    } cases[] = {
        {"https://image.tmdb.org/t/p/w185/abc.jpg", "/abc.jpg"},
        {"https://image.tmdb.org/t/p/original/abc.jpg", "/abc.jpg"},
        {"https://example.com/any/where/abc.jpg/", "/abc.jpg"},
        {"https://image.tmdb.org/t/p/w500/a%20b.jpg?x=1", "/a b.jpg"},
        {"https://image.tmdb.org", std::nullopt},
        {"https://image.tmdb.org/", std::nullopt},
        {"https://image.tmdb.org//", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMDBMetadataMapper::tmdbFilePath(c.address), c.filePath) << c.address;
    }
}

TEST(TMDBClient, ImageAddressIsTheBaseTheSizeAndThePathWithoutOneLeadingSlash) {
    const std::string base(TMDBClient::imageBaseURL);
    EXPECT_TRUE(base.ends_with("/t/p/")) << base;
    // Only one leading slash is taken off, so //abc.jpg still has an empty segment and gives no
    // address. A name that merely begins with dots, like ...jpg, is an ordinary one.
    const struct {
        const char* filePath;
        const char* size;
        std::optional<std::string> address;
    } cases[] = {
        {"/abc.jpg", "w185", base + "w185/abc.jpg"},
        {"abc.jpg", "original", base + "original/abc.jpg"},
        // TMDB names a picture by one file name; more segments would not come
        // back from the address (its file path is the last segment).
        {"//abc.jpg", "w185", std::nullopt},
        {"/a/b.jpg", "original", std::nullopt},
        {"/a/", "original", std::nullopt},
        {"/a b%#?.jpg", "original", base + "original/a%20b%25%23%3F.jpg"},
        {"", "w185", std::nullopt},
        {"/", "w185", std::nullopt},
        // A control character cannot be read back; a dot segment would name
        // another picture once the address is resolved.
        {"/a\nb.jpg", "original", std::nullopt},
        {"/a\x01.jpg", "original", std::nullopt},
        {"/..", "original", std::nullopt},
        {"/.", "original", std::nullopt},
        {"/a/../b.jpg", "original", std::nullopt},
        {"/...jpg", "original", base + "original/...jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(TMDBClient::imageURL(c.filePath, c.size), c.address) << c.filePath;
}

TEST(TMDBClient, FilePathOfAnImageAddressIsThePathItWasMadeFrom) {
    // The path /%2F.jpg shows why the percent sign itself must be encoded: it goes out as %252F,
    // and decoding once gives %2F back and not a slash.
    for (const char* filePath :
         {"/abc.jpg", "/a b.jpg", "/50%.png", "/a?b#c.jpg", "/\u00e9t\u00e9.jpg", "/%2F.jpg", "/a\\b.jpg"}) {
        for (const char* size : {"w185", "original"}) {
            const auto address = TMDBClient::imageURL(filePath, size);
            // ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(address) << filePath;
            EXPECT_EQ(TMDBMetadataMapper::tmdbFilePath(*address), filePath) << *address;
        }
    }
}

} // namespace
} // namespace tessary
