#include "Platform/Base64.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Only canonical text decodes: the bits below the last byte must be zero, so
// that every byte string has exactly one text.
TEST(Base64, RefusesTextWithBitsSetBelowTheLastByte) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows{
        {"Ga8=", "\x19\xaf"}, {"Ga9=", std::nullopt}, {"Ga/=", std::nullopt},
        {"Zg==", "f"},        {"Zh==", std::nullopt}, {"Zx==", std::nullopt},
        {"Zm9v", "foo"},      {"Zm8=", "fo"},         {"Zm9=", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        const auto decoded = Base64::decoded(text);
        if (!expected) {
            EXPECT_EQ(decoded, std::nullopt);
            continue;
        }
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *expected);
        EXPECT_EQ(Base64::encoded(*decoded), text);
    }
}

} // namespace
} // namespace tessary
