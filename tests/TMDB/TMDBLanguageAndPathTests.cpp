#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(TMDBClient, TwoLetterLanguageTakesTheLowerCasedFirstPiece) {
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

} // namespace
} // namespace tessary
