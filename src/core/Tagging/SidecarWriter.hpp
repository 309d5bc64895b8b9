#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"
#include "Tagging/PlannedSidecarFile.hpp"
#include "Tagging/SidecarWriteReport.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// Plans the sidecar files of one video (NFO documents, pictures, cast photos and
// the removal of leftovers of earlier writes) and writes a plan. Every decision
// about an existing file is taken while planning: a file that someone else
// wrote or edited is replaced or removed only when the options say to overwrite
// existing sidecars. Holds nothing between calls, so a preview and a write may
// plan at the same time; every call blocks on the disk.
class SidecarWriter final {
public:
    explicit SidecarWriter(std::shared_ptr<const FileAccessGateway> fileGateway);

    [[nodiscard]] const std::shared_ptr<const FileAccessGateway>& fileGateway() const noexcept { return fileGateway_; }

    // The plan, in the order the files are offered. previousKodiMetadata: the
    // video's "kodi-metadata" attachment as it was before this write. Throws the
    // picture processor's MatroskaError when a picture cannot be rendered;
    // problems on the disk never fail a plan, they become actions.
    [[nodiscard]] std::vector<PlannedSidecarFile> planSidecars(const MediaMetadata& metadata,
                                                               const std::filesystem::path& video,
                                                               const TagWriteOptions& options,
                                                               const std::optional<Bytes>& previousKodiMetadata) const;
    // The same with the attachment's size and a loader of its bytes, called at
    // most once and only when an unmarked item NFO of that size must be compared.
    [[nodiscard]] std::vector<PlannedSidecarFile>
    planSidecars(const MediaMetadata& metadata, const std::filesystem::path& video, const TagWriteOptions& options,
                 std::optional<std::uint64_t> previousKodiMetadataSize,
                 const std::function<std::optional<Bytes>()>& loadPreviousKodiMetadata) const;

    // Told (done, total) after each file written or removed.
    using StepCallback = std::function<void(int done, int total)>;

    // Does exactly what the plan says, in order, without looking at the disk
    // again. A failed write throws the gateway's error at once: the files before
    // it stay written and the rest are not touched. A failed removal is recorded
    // in notRemovedURLs and the writing goes on.
    SidecarWriteReport writePlanned(const std::vector<PlannedSidecarFile>& plan, const StepCallback& onStep = {}) const;

private:
    std::shared_ptr<const FileAccessGateway> fileGateway_;
};

} // namespace tessary
