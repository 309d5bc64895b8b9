#include "Platform/WebAddress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(WebAddress, PathIsDecodedAndKeptAsWritten) {
    EXPECT_EQ(WebAddress::path("https://h.example/a/../b%C3%A9/?q=1#f"), "/a/../b\u00e9/");
    EXPECT_EQ(WebAddress::path("https://h.example"), "/");
    EXPECT_EQ(WebAddress::path("file:///x/y.mkv"), "/x/y.mkv");
    for (const char* address : {"abc.jpg", "https://h.example/%00", "https://h.example/%FF", "https://h ex/"}) {
        EXPECT_EQ(WebAddress::path(address), std::nullopt) << address;
    }
}

TEST(WebAddress, LastPathComponentPassesOverTrailingSlashes) {
    const struct {
        const char* address;
        std::optional<std::string> component;
    } cases[] = {
        {"https://h.example/a/b.jpg", "b.jpg"},
        {"https://h.example/a/b//", "b"},
        {"https://h.example/a", "a"},
        {"https://h.example/", "/"},
        {"https://h.example///", "/"},
        {"nothing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WebAddress::lastPathComponent(c.address), c.component) << c.address;
}

} // namespace
} // namespace tessary
