#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small helpers over web addresses, which the core keeps as text (over libcurl's
// URL parser). Addresses that do not parse give absent results.
namespace tessary::WebAddress {

// The address's path with percent escapes decoded, exactly as written (no "." or
// ".." resolution). An address with a host but no path has the path "/". Absent
// when the address does not parse, or its path decodes to a zero byte or to
// invalid UTF-8.
[[nodiscard]] std::optional<std::string> path(std::string_view address);

// The last piece of the address's path: trailing "/" are passed over, a path of
// only "/" gives "/", an empty path gives "".
[[nodiscard]] std::optional<std::string> lastPathComponent(std::string_view address);

// One item of an address's query, percent-decoded. An item written without "="
// has no value, which differs from an empty one.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const QueryItem&) const = default;
};

// The query's items in their order, split at "&" and at the first "=" of each,
// names and values percent-decoded ("+" stays "+"). Empty when the address has
// no query or an empty one. Absent when the address does not parse or its query
// holds a malformed percent escape.
[[nodiscard]] std::optional<std::vector<QueryItem>> queryItems(std::string_view address);

// The address with its query made of these items, every byte of a name or value
// outside the unreserved set (letters, digits, "-", ".", "_", "~") percent-encoded,
// so "+" is written "%2B" and a space "%20". No items (absent) removes the query
// with its "?". Everything outside the query is kept byte for byte. Absent when
// the address does not parse.
[[nodiscard]] std::optional<std::string> replacingQuery(std::string_view address,
                                                        const std::optional<std::vector<QueryItem>>& items);

// The text as path segments of an address: "/" stays the separator, every other
// byte outside the unreserved set (letters, digits, "-", ".", "_", "~") is
// percent-encoded, so that path() gives the text back.
[[nodiscard]] std::string percentEncodedPath(std::string_view text);

// An address split into its parts, each as written (percent escapes kept).
struct Components {
    std::string scheme; // lower-cased
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host; // an IPv6 address keeps its brackets
    std::optional<std::string> port; // only when written
    // "" or from its "/"; libcurl reports "/" for an address written without one.
    std::string path;
    std::optional<std::string> query;    // without its "?"
    std::optional<std::string> fragment; // without its "#"
    bool operator==(const Components&) const = default;
};

// The parts of an address of any scheme; absent when it does not parse.
[[nodiscard]] std::optional<Components> components(std::string_view address);

// The parts joined again: scheme "://" [user [":" password] "@"] host [":" port]
// path ["?" query] ["#" fragment], taken as written. Absent when the result does
// not parse.
[[nodiscard]] std::optional<std::string> address(const Components& components);

// The scheme, lower-cased ("HTTPS://h/" gives "https").
[[nodiscard]] std::optional<std::string> scheme(std::string_view address);

// The host as written (no port, no brackets around an IPv6 address).
[[nodiscard]] std::optional<std::string> host(std::string_view address);

// Scheme, host and port, lower-cased and with the scheme's default port filled
// in, as one text: two addresses are on the same server when these are equal.
[[nodiscard]] std::optional<std::string> origin(std::string_view address);

// The last segment of the path as written (trailing "/" passed over), then
// percent-decoded: "a%2Fb" stays one segment and gives "a/b". An empty path or
// one of only "/" gives "". Absent as for path.
[[nodiscard]] std::optional<std::string> lastPathSegment(std::string_view address);

} // namespace tessary::WebAddress
