#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The text as path segments of an address: "/" stays the separator, every other
// byte outside the unreserved set (letters, digits, "-", ".", "_", "~") is
// percent-encoded, so that path() gives the text back.
[[nodiscard]] std::string percentEncodedPath(std::string_view text);

} // namespace tessary::WebAddress
