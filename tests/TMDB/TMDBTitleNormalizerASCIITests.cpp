#include "TMDB/TMDBTitleNormalizer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

// ASCII titles take a shorter road; they must land where the general one does.
// A non-ASCII word put after the title sends the same title down the general
// road, and its own normal form ("é") comes off the end again.
TEST(TMDBTitleNormalizerASCII, SameFormAsTheGeneralRules) {
    std::string every;
    for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
    for (const std::string& title :
         {std::string("The Lord of the Rings: The Two Towers"), std::string("Don't Look Up"),
          std::string("Shadows&Fog"), std::string("&"), std::string("  R.I.P.D.  2 "), std::string("\r\nA\tB\r\n"),
          std::string("''"), std::string("X-Men '97 & Co."), std::string(""), every}) {
        SCOPED_TRACE(title);
        std::string general = TMDBTitleNormalizer::normalize(title + " \u00E9");
        ASSERT_TRUE(general.ends_with("\u00E9"));
        general.resize(general.size() - std::string("\u00E9").size());
        if (general.ends_with(' ')) general.pop_back();
        EXPECT_EQ(TMDBTitleNormalizer::normalize(title), general);
    }
}

} // namespace
} // namespace tessary
