#include "Tagging/TaggingService.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Platform/Error.hpp"
#include "Platform/Text.hpp"
#include "SafeWrite/RollbackJournal.hpp"
#include "Tagging/TagExecutionError.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;
using Stage = TagWriteProgress::Stage;

namespace {

double clampedFraction(double fraction) noexcept {
    if (std::isnan(fraction)) return 0.0;
    return std::clamp(fraction, 0.0, 1.0);
}

bool isKodiMetadata(const MatroskaAttachment& attachment) {
    return Text::lowercased(attachment.fileName) == "kodi-metadata";
}

// The bytes of the video's "kodi-metadata" attachment as it is before the write.
// The known structure is trusted only when it holds the bytes itself or still
// describes the file on disk; otherwise the file is parsed again. Any failure
// leaves the bytes absent: the planner then takes the NFO beside the video for
// someone else's.
std::optional<Bytes> readExistingKodiMetadata(const fs::path& path, const MatroskaFile* knownStructure,
                                             const Helpers& helpers) noexcept {
    try {
        const MatroskaFile* chosen = nullptr;
        if (knownStructure != nullptr) {
            const auto& attachments = knownStructure->attachments;
            const bool holdsBytes = std::any_of(attachments.begin(), attachments.end(), [](const MatroskaAttachment& a) {
                return a.data.has_value() && isKodiMetadata(a);
            });
            if (holdsBytes || MatroskaParser::isUnchanged(*knownStructure, path)) chosen = knownStructure;
        }
        std::optional<MatroskaFile> parsed;
        if (chosen == nullptr) {
            parsed = MatroskaParser::parse(path, ClusterScan::automatic, {}, DecodedMemory::defaultBound, helpers);
            chosen = &*parsed;
        }
        const auto found = std::find_if(chosen->attachments.begin(), chosen->attachments.end(), isKodiMetadata);
        if (found == chosen->attachments.end()) return std::nullopt;
        return MatroskaParser::readAttachmentData(*found, path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool writesSidecars(const TagWriteOptions& options) noexcept {
    return options.writeSidecarNFO || options.writeSidecarArtwork;
}

// Only a film's or an episode's own NFO can stand for the old attachment, and
// only when existing sidecars are not overwritten anyway.
bool needsOldKodiMetadata(const MediaMetadata& metadata, const TagWriteOptions& options) noexcept {
    return options.writeSidecarNFO && !options.overwriteExistingSidecars &&
           (metadata.kind.isFilm() || metadata.kind.isEpisode());
}

} // namespace

TaggingService::TaggingService(fs::path journalDirectory, std::shared_ptr<const FileAccessGateway> fileGateway)
    : mkvWriter_(RollbackJournal(std::move(journalDirectory)), fileGateway), sidecarWriter_(std::move(fileGateway)) {}

double TaggingService::mkvWriteShare(WriteCheck resolvedCheck, const TagWriteOptions& options) noexcept {
    if (!writesSidecars(options)) return 1.0;
    return resolvedCheck == WriteCheck::writtenParts ? 0.8 : 0.94;
}

TagWriteProgressCallback TaggingService::scaledInto(TagWriteProgressCallback progress, double share) {
    if (!progress) return {};
    return [progress = std::move(progress), share](const TagWriteProgress& report) {
        progress(TagWriteProgress(report.stage(), clampedFraction(clampedFraction(report.fraction()) * share),
                                  report.bytesDone(), report.bytesTotal()));
    };
}

TagExecutionResult TaggingService::execute(const MediaMetadata& metadata, const fs::path& video,
                                           const TagWriteOptions& options,
                                           const std::optional<fs::path>& copyDestinationURL,
                                           const std::optional<MatroskaFile>& knownStructure, WriteCheck check,
                                           const TagWriteProgressCallback& progress,
                                           const WriteFailureHook& testFailureHook) const {
    return execute(metadata, {.videoURL = video,
                              .options = options,
                              .copyDestinationURL = copyDestinationURL,
                              .knownStructure = knownStructure ? &*knownStructure : nullptr,
                              .check = check,
                              .progress = progress,
                              .testStepHook = stepHook(testFailureHook)});
}

TagExecutionResult TaggingService::execute(const MediaMetadata& metadata, const TagExecutionRequest& request) const {
    const TagWriteOptions& options = request.options;
    // The check is resolved only to share out the scale; the writer gets it as given.
    const double share =
        writesSidecars(options) ? mkvWriteShare(resolved(request.check, request.videoURL), options) : 1.0;
    const auto report = [&](std::int64_t current, std::int64_t total, double fraction) {
        if (request.progress && writesSidecars(options)) {
            request.progress(TagWriteProgress(Stage::writingSidecars(current, total), clampedFraction(fraction),
                                              std::nullopt, std::nullopt));
        }
    };

    // Read before the write changes the file, and from the video given: after a
    // new copy, the copy holds the new attachment.
    std::optional<Bytes> oldKodiMetadata;
    if (needsOldKodiMetadata(metadata, options)) {
        oldKodiMetadata = readExistingKodiMetadata(request.videoURL, request.knownStructure, request.helpers);
    }

    MatroskaWriteResult written = mkvWriter_.write(metadata, {.url = request.videoURL,
                                                              .options = options,
                                                              .copyDestinationURL = request.copyDestinationURL,
                                                              .check = request.check,
                                                              .clusterScan = ClusterScan::automatic,
                                                              .knownStructure = request.knownStructure,
                                                              .progress = scaledInto(request.progress, share),
                                                              .testStepHook = request.testStepHook,
                                                              .onCopyMade = request.onCopyMade,
                                                              .onCopyRemoved = request.onCopyRemoved,
                                                              .helpers = request.helpers});

    SidecarWriteReport sidecarReport;
    try {
        // The sidecars belong to the file that now carries the tags.
        const auto plan = sidecarWriter_.planSidecars(metadata, written.outputURL, options, oldKodiMetadata);
        const auto actionable = std::count_if(plan.begin(), plan.end(), [](const PlannedSidecarFile& file) {
            return file.action != SidecarFileAction::skipExisting && file.action != SidecarFileAction::unchanged;
        });
        if (actionable > 0) report(1, actionable, share);
        sidecarReport = sidecarWriter_.writePlanned(plan, [&](int done, int total) {
            if (total < 1) return;
            // The last report ends the scale at exactly 1, whatever the rounding of the share.
            const double fraction =
                done >= total ? 1.0 : share + (static_cast<double>(done) / static_cast<double>(total)) * (1.0 - share);
            report(std::min(done + 1, total), total, fraction);
        });
        if (actionable == 0) report(0, 0, 1.0);
    } catch (const std::exception& error) {
        const ErrorDescription described = describe(error);
        throw TagExecutionError::sidecarsStopped(written.outputURL, described.sentence, described.technical);
    }
    return {.mkvResult = std::move(written), .sidecarReport = std::move(sidecarReport)};
}

} // namespace tessary
