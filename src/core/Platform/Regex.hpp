#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// ICU regular expressions over UTF-8 text (never std::regex: the patterns of this
// program are written for ICU's dialect). A compiled Regex is immutable and may be
// shared between threads; every call makes its own matcher.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        bool multiline = false;      // ^ and $ match at line ends
        bool dotMatchesAll = false;  // . matches line breaks
    };

    // A capture group: its text and its byte range in the searched text; absent
    // when the group took no part in the match. Bytes that are not UTF-8 match as
    // U+FFFD (and so appear in the text), while the range counts them as given.
    struct Group {
        std::string text;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Group&) const = default;
    };

    struct Match {
        std::vector<std::optional<Group>> groups; // [0] is the whole match
        [[nodiscard]] const Group& whole() const { return *groups.at(0); }
        [[nodiscard]] std::optional<std::string> group(std::size_t index) const;
    };

    // Throws std::invalid_argument for a malformed pattern (a programming error).
    explicit Regex(std::string_view pattern, Options options);
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    [[nodiscard]] bool matchesWhole(std::string_view text) const;
    [[nodiscard]] bool contains(std::string_view text) const;
    [[nodiscard]] std::optional<Match> firstMatch(std::string_view text) const;
    [[nodiscard]] std::optional<Match> wholeMatch(std::string_view text) const;
    [[nodiscard]] std::vector<Match> allMatches(std::string_view text) const;
    // ICU replacement syntax: $1 for a group, \$ for a dollar sign.
    [[nodiscard]] std::string replacingAll(std::string_view text, std::string_view replacement) const;

    // Escapes text so that it matches literally.
    [[nodiscard]] static std::string escaped(std::string_view text);

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

} // namespace tessary
