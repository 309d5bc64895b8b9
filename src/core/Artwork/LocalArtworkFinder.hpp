#pragma once

#include "Artwork/LocalArtwork.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Model/MediaMetadata.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessary {

// Finds the pictures and cast photos lying beside a video under the names the
// media-library players use. One finder serves one batch of files: every
// candidate file is read and inspected at most once (misses included), and
// folders are listed once through its folder cache. It may be used from several
// threads; its lock guards only its dictionary, never a read or a decode, so two
// threads may load the same file and the later result is kept.
class LocalArtworkFinder final {
public:
    explicit LocalArtworkFinder(std::shared_ptr<const FileAccessGateway> fileGateway);
    LocalArtworkFinder(const LocalArtworkFinder&) = delete;
    LocalArtworkFinder& operator=(const LocalArtworkFinder&) = delete;

    // The folder listings of this batch, shared with whoever reads NFO files for it.
    [[nodiscard]] LocalFolderCache& folders() noexcept { return folders_; }

    // Never fails: unreadable files and files that are no picture count as missing.
    [[nodiscard]] LocalArtwork find(const std::filesystem::path& video, const MediaMetadata& metadata);

private:
    using Picture = std::shared_ptr<const ArtworkAsset>; // null: no picture there

    // The picture of one candidate file, read on first use.
    [[nodiscard]] Picture load(const std::filesystem::path& candidate);
    // The first candidate (each base with each picture extension) that fits the slot's shape.
    [[nodiscard]] Picture first(const std::vector<std::filesystem::path>& bases, ArtworkSlotKind slot);
    // The first cast photo (".jpg", then ".png"), labelled with its folder.
    [[nodiscard]] std::optional<ArtworkAsset> first(const std::filesystem::path& base, std::string_view label);

    const std::shared_ptr<const FileAccessGateway> fileGateway_;
    LocalFolderCache folders_;
    std::mutex lock_;
    std::unordered_map<std::string, Picture> cache_; // by the candidate's lexical path
};

} // namespace tessary
