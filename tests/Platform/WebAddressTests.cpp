/*
 * Pins how web addresses are taken apart and how their query is rebuilt. The readers work on the
 * address as a string and give nullopt when it, or the part asked for, cannot be read. Query items
 * keep their order and their duplicates, and what replacingQuery writes must be read back by
 * queryItems as the same items.
 */
#include "Platform/WebAddress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

TEST(WebAddress, PathIsDecodedAndKeptAsWritten) {
    // Dot segments are not resolved and the last slash stays; the query and the fragment are cut
    // off.
    EXPECT_EQ(WebAddress::path("https://h.example/a/../b%C3%A9/?q=1#f"), "/a/../b\u00e9/");
    EXPECT_EQ(WebAddress::path("https://h.example"), "/");
    EXPECT_EQ(WebAddress::path("file:///x/y.mkv"), "/x/y.mkv");
    // In turn: no scheme, a NUL once decoded, a byte that is not UTF-8, and a space in the host.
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
    // A path of slashes alone gives "/", so an address that can be read never gives an empty
    // component in these rows.
    for (const auto& c : cases) EXPECT_EQ(WebAddress::lastPathComponent(c.address), c.component) << c.address;
}

TEST(WebAddress, QueryItemsAreSplitAndDecodedInOrder) {
    using Items = std::vector<WebAddress::QueryItem>;
    const struct {
        const char* address;
        std::optional<Items> items;
    } cases[] = {
        {"https://h.example/p?b=2&a=1&b=3", Items{{"b", "2"}, {"a", "1"}, {"b", "3"}}},
        {"https://h.example/p?flag&x=&y=a=b", Items{{"flag", std::nullopt}, {"x", ""}, {"y", "a=b"}}},
        {"https://h.example/p?q=The+Matrix%20%C3%A9%2b#frag?x=1", Items{{"q", "The+Matrix é+"}}},
        {"https://h.example/p?a&&b", Items{{"a", std::nullopt}, {"", std::nullopt}, {"b", std::nullopt}}},
        {"https://h.example/p", Items{}},
        {"https://h.example/p?", Items{}},
        {"https://h.example/p#a?b=1", Items{}},
        {"https://h.example/p?bad=%zz", std::nullopt},
        {"https://h.example/p?cut=%4", std::nullopt},
        {"not an address", std::nullopt},
    };
    // A name without = has no value, while x= has an empty one, and y=a=b splits at the first
    // sign. A plus sign stays a plus sign. No query gives an empty list; nullopt is kept for
    // addresses or escapes that cannot be read.
    for (const auto& c : cases) EXPECT_EQ(WebAddress::queryItems(c.address), c.items) << c.address;
}

TEST(WebAddress, ReplacingTheQueryEncodesItemsAndKeepsTheRest) {
    using Items = std::vector<WebAddress::QueryItem>;
    // The first value holds characters that have to be escaped, the last one the four marks that
    // must not be.
    const Items items{{"q", "a+b c/é"}, {"flag", std::nullopt}, {"e", ""}, {"s", "-._~"}};
    // Everything outside the query stays as written: the capitals, the port, the dot segments and
    // the fragment.
    EXPECT_EQ(WebAddress::replacingQuery("HTTPS://H.example:8443/a/../b?old=1#Frag", items),
              "HTTPS://H.example:8443/a/../b?q=a%2Bb%20c%2F%C3%A9&flag&e=&s=-._~#Frag");
    EXPECT_EQ(WebAddress::replacingQuery("https://h.example/p", Items{{"k", "v"}}), "https://h.example/p?k=v");
    // nullopt takes the question mark away together with the old query, and the fragment moves up.
    EXPECT_EQ(WebAddress::replacingQuery("https://h.example/p?x=1#f", std::nullopt), "https://h.example/p#f");
    EXPECT_EQ(WebAddress::replacingQuery("https://h.example/p", std::nullopt), "https://h.example/p");
    EXPECT_EQ(WebAddress::replacingQuery("not an address", Items{}), std::nullopt);
    // What is written comes back as the same items.
    const auto rebuilt = WebAddress::replacingQuery("https://h.example/p", items);
    ASSERT_TRUE(rebuilt);
    // This holds for the plus sign because it is written as %2B, and for flag and e because a
    // missing value and an empty one are written differently.
    EXPECT_EQ(WebAddress::queryItems(*rebuilt), items);
}

// The origin decides where credentials may go after a redirect.
TEST(WebAddress, OriginsCompareSchemeHostAndPortWithDefaultsFilledIn) {
    // Scheme and host are lowered and the scheme's default port is added, so that equal origins
    // are equal strings.
    EXPECT_EQ(WebAddress::origin("HTTPS://Api.Example/3/x?q=1"), "https://api.example:443");
    EXPECT_EQ(WebAddress::origin("http://api.example/"), "http://api.example:80");
    EXPECT_EQ(WebAddress::origin("http://api.example:80/a"), WebAddress::origin("http://API.example/b"));
    EXPECT_NE(WebAddress::origin("http://127.0.0.1:8080/"), WebAddress::origin("http://127.0.0.1:8081/"));
    EXPECT_NE(WebAddress::origin("http://h.example/"), WebAddress::origin("https://h.example/"));
    EXPECT_EQ(WebAddress::origin("not an address"), std::nullopt);
    EXPECT_EQ(WebAddress::scheme("FILE:///etc/hosts"), "file");
    // The brackets of an IPv6 address belong to the address syntax and are not part of the host.
    EXPECT_EQ(WebAddress::host("http://[::1]:8080/x"), "::1");
    // Unlike origin, host keeps the capitals as written.
    EXPECT_EQ(WebAddress::host("https://Image.Example/t/p"), "Image.Example");
}

TEST(WebAddress, LastPathSegmentIsSplitBeforeItIsDecoded) {
    const struct {
        const char* address;
        std::optional<std::string> segment;
    } cases[] = {
        {"https://h.example/t/p/w500/a%2Fb.jpg", "a/b.jpg"},
        {"https://h.example/t/p/w500/..%2F..%2Fx", "../../x"},
        {"https://h.example/t/p/w500/%2E%2E", ".."},
        {"https://h.example/t/p/w500/Am%C3%A9lie.jpg/", "Am\u00e9lie.jpg"},
        {"https://h.example/", ""},
        {"https://h.example/a/%00", std::nullopt},
        {"https://h.example/a/%FF", std::nullopt},
    };
    // Splitting comes first, so %2F does not separate segments: a%2Fb.jpg is one segment that
    // decodes to a/b.jpg. The result may therefore contain slashes or be .., and is not
    // necessarily a plain file name. For the root it is empty, where lastPathComponent gives "/".
    for (const auto& c : cases) EXPECT_EQ(WebAddress::lastPathSegment(c.address), c.segment) << c.address;
}

} // namespace
} // namespace tessary
