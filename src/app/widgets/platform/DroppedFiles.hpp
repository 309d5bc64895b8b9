#pragma once

#include <filesystem>
#include <optional>
#include <vector>

class QMimeData;

namespace tessary {

// The local files a drag carries, read from its raw "text/uri-list" bytes (never
// the decoded URLs, which lose names that are not UTF-8); none for text or
// remote addresses.
[[nodiscard]] std::vector<std::filesystem::path> droppedLocalFiles(const QMimeData* data);
// The first of them, the one a single-picture or single-file target takes.
[[nodiscard]] std::optional<std::filesystem::path> firstDroppedLocalFile(const QMimeData* data);

} // namespace tessary
