#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Model/TagWriteProgress.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "SafeWrite/WriteCheck.hpp"
#include "SafeWrite/WriteStep.hpp"
#include "Tagging/SidecarWriter.hpp"
#include "Tagging/TagExecutionResult.hpp"
#include "Tagging/TagWritePreview.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// One save: which file, where a new copy goes, and how it is checked and followed.
struct TagExecutionRequest {
    std::filesystem::path videoURL;
    TagWriteOptions options;
    // For a new copy: where it goes; absent gives MatroskaWriter::defaultCopyURL.
    std::optional<std::filesystem::path> copyDestinationURL = std::nullopt;
    // The file's structure as parsed earlier; null for none. Must outlive the call.
    const MatroskaFile* knownStructure = nullptr;
    WriteCheck check = WriteCheck::automatic;
    // Called on the saving thread.
    TagWriteProgressCallback progress = {};
    // Handed to the MKV writer as it is.
    WriteStepHook testStepHook = {};
    // Told where the new copy is once it has its name, and that a failed write
    // took it away again (WriteRequest::onCopyMade, onCopyRemoved).
    std::function<void(const std::filesystem::path& copy)> onCopyMade = {};
    std::function<void()> onCopyRemoved = {};
    // Where the save runs work beside the calling thread (WriteRequest::helpers).
    Helpers helpers = {};
};

// Saves one file from end to end: the MKV first, through the safe writer, in
// place or as a new copy; then the NFO files, pictures and cast photos beside
// the written file, every decision about an existing file taken before any is
// written. Also shows what a save would change, without writing anything.
// Holds no state of its own: previews and saves of several files may run on
// several threads at once. Every call blocks on the disk.
class TaggingService final {
public:
    // Both writers work through the one gateway; nothing is read or written here.
    TaggingService(std::filesystem::path journalDirectory, std::shared_ptr<const FileAccessGateway> fileGateway);

    [[nodiscard]] const MatroskaWriter& mkvWriter() const noexcept { return mkvWriter_; }
    [[nodiscard]] const SidecarWriter& sidecarWriter() const noexcept { return sidecarWriter_; }

    // What a save of the metadata into the video would do, given the file as
    // parsed (null when it was not). Reads the disk, writes nothing, renders the
    // sidecar pictures as a save does; never throws.
    [[nodiscard]] TagWritePreview buildPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                               const std::filesystem::path& video,
                                               const TagWriteOptions& options) const noexcept;

    // Writes the MKV, then plans and writes the sidecar files beside the file
    // written, reporting one progress scale from 0 to 1. An error of the MKV write
    // is thrown as it came (the writer has restored the file) and no sidecar is
    // touched. When the sidecar step fails, the MKV stays written, the sidecar
    // files written before the failure stay, and TagExecutionError::sidecarsStopped
    // is thrown.
    [[nodiscard]] TagExecutionResult execute(const MediaMetadata& metadata, const TagExecutionRequest& request) const;

    // The same, as the documented entry point: the failure hook is called after
    // each patch of the MKV write and before its verification.
    [[nodiscard]] TagExecutionResult execute(const MediaMetadata& metadata, const std::filesystem::path& video,
                                             const TagWriteOptions& options,
                                             const std::optional<std::filesystem::path>& copyDestinationURL,
                                             const std::optional<MatroskaFile>& knownStructure, WriteCheck check,
                                             const TagWriteProgressCallback& progress = {},
                                             const WriteFailureHook& testFailureHook = {}) const;

    // The part of the progress scale the MKV write fills: all of it with both
    // sidecar switches off, else 0.8 for a check of the written parts (slow
    // volumes, where the sidecar files take longer) and 0.94 for the whole file.
    [[nodiscard]] static double mkvWriteShare(WriteCheck resolvedCheck, const TagWriteOptions& options) noexcept;

    // Passes each report on with its fraction scaled into the share, kept within
    // 0…1 (NaN gives 0). Keeps no state, so it may be called on any thread; an
    // empty callback gives an empty one.
    [[nodiscard]] static TagWriteProgressCallback scaledInto(TagWriteProgressCallback progress, double share);

private:
    MatroskaWriter mkvWriter_;
    SidecarWriter sidecarWriter_;
};

} // namespace tessary
