#pragma once

// Pieces shared by the parser's source files; not for use elsewhere.

#include "Parsing/PlexNameParser.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::PlexNameParser::detail {

// Path pieces as a file address sees them: a trailing "/" does not count.
[[nodiscard]] std::string lastPathComponent(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path deletingLastPathComponent(const std::filesystem::path& path);
// The last component without its last extension ("Show.S01E02.mkv" → "Show.S01E02").
[[nodiscard]] std::string fileStem(const std::filesystem::path& path);

// The text without the given ASCII characters at either end: titles lose the
// separators around them, each rule naming its own set.
[[nodiscard]] std::string trimmingASCII(std::string_view text, std::string_view characters);

// A run of ASCII digits as a number; nothing for other digits or an empty text.
[[nodiscard]] std::optional<std::int64_t> decimal(std::string_view digits);
[[nodiscard]] std::optional<PartialDate> yearDate(std::optional<std::int64_t> year);

// A record with only the parser's fields set; everything else empty.
[[nodiscard]] MediaMetadata makeMetadata(MediaKind kind, std::optional<CollectionMetadata> collection,
                                     std::optional<SeasonMetadata> season, ItemMetadata item, ExternalIDs ids);
[[nodiscard]] CollectionMetadata series(std::string title, std::optional<std::int64_t> year, ExternalIDs ids);

[[nodiscard]] ExternalIDs mergeIDs(const ExternalIDs& primary, const ExternalIDs& fallback);
[[nodiscard]] bool isAlternateCutLabel(std::string_view label);

// extractTokens and parseSeasonFolderNumber, memoised in the batch's cache when
// there is one: the files of a folder share its names and often their show part.
[[nodiscard]] NameTokens cachedTokens(std::string_view text, LocalFolderCache* folders);
[[nodiscard]] std::optional<std::int64_t> cachedSeasonFolderNumber(std::string_view name, LocalFolderCache* folders);

[[nodiscard]] MediaMetadata parseFilm(std::string_view fileStem, std::string_view parentName,
                                      LocalFolderCache* folders);
[[nodiscard]] MediaMetadata parseFromExtraFolder(std::string_view fileStem, ExtraCategory folderCategory,
                                                 const std::filesystem::path& ownerFolder, LocalFolderCache* folders);
[[nodiscard]] std::optional<MediaMetadata> tryParseTV(std::string_view fileStem, std::string_view parentName,
                                                      std::string_view grandParentName, LocalFolderCache* folders);

} // namespace tessary::PlexNameParser::detail
