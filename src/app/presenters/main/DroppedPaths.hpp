#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tessary {

// The local files of a dropped "text/uri-list" (lines of "file:" URLs, CRLF or
// LF, "#" comment lines), in the order given. Each path is made of the bytes
// the URL percent-encodes, so names that are not UTF-8 arrive unchanged. URLs
// of other schemes or other hosts are left out; empty when none is local.
[[nodiscard]] std::vector<std::filesystem::path> localPathsFromURIList(std::string_view uriList);

// The "file://" URL of a local path, every byte outside the unreserved set
// and "/" percent-encoded (the form file managers take on the bus).
[[nodiscard]] std::string fileURL(const std::filesystem::path& path);

} // namespace tessary
