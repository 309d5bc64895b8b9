#pragma once

#include "Lookup/LookupFileInput.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Matroska/MatroskaTag.hpp"
#include "Parsing/PlexNameParser.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Queued files for the matcher: paths that need not exist, their name parse as
// metadata, and parsed files that hold only the tags a test gives.
namespace tessary::testing {

using Matcher = TMDBMatcherInternal;

struct SimpleValue {
    std::string name;
    std::string value;
};

// A whole-file tag at the level (absent: none written), or one that names a track.
inline MatroskaTag tag(std::optional<std::uint64_t> level, std::vector<SimpleValue> values,
                       bool namesTrack = false) {
    MatroskaTag tag;
    tag.targets.targetTypeValue = level;
    if (namesTrack) tag.targets.trackUIDs = {1};
    for (auto& value : values) {
        tag.simpleTags.push_back(MatroskaSimpleTag{.name = std::move(value.name),
                                                   .stringValue = std::move(value.value),
                                                   .binaryValue = std::nullopt,
                                                   .language = std::nullopt,
                                                   .languageBCP47 = std::nullopt,
                                                   .isDefault = true,
                                                   .nested = {}});
    }
    return tag;
}

inline std::shared_ptr<const MatroskaFile> mkv(std::vector<MatroskaTag> tags,
                                               std::optional<std::string> segmentTitle = std::nullopt) {
    auto file = std::make_shared<MatroskaFile>();
    file->tags = std::move(tags);
    if (segmentTitle) {
        file->info = SegmentInfoSummary{};
        file->info->title = std::move(segmentTitle);
    }
    return file;
}

// A queued file as the queue makes it: the name parse as its metadata.
inline LookupFileInput queued(const std::filesystem::path& url, std::shared_ptr<const MatroskaFile> file = nullptr,
                              std::set<MetadataFieldKey> edited = {}) {
    return LookupFileInput{.id = UUID::random(),
                           .url = url,
                           .metadata = PlexNameParser::parse(url),
                           .existingMKV = std::move(file),
                           .editedFields = std::move(edited)};
}

inline LookupFileInput queuedWith(const std::filesystem::path& url, MediaMetadata metadata,
                                  std::shared_ptr<const MatroskaFile> file = nullptr) {
    return LookupFileInput{.id = UUID::random(), .url = url, .metadata = std::move(metadata),
                           .existingMKV = std::move(file)};
}

} // namespace tessary::testing
