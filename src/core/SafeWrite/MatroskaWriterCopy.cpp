#include "EBML/MatroskaError.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/VolumeInfo.hpp"
#include "SafeWrite/CopyProgressPace.hpp"
#include "SafeWrite/MatroskaWriter.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Outcome = RecoveredJournalSummary::Outcome;

bool nameTaken(const fs::path& path) {
    std::error_code error;
    // A dangling link or an unreadable entry still holds the name.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found || (error && error != std::errc::no_such_file_or_directory);
}

} // namespace

MatroskaWriter::MatroskaWriter(RollbackJournal journal, std::shared_ptr<const FileAccessGateway> fileGateway)
    : MatroskaWriter(std::move(journal), std::move(fileGateway), VolumeInfo::system()) {}

MatroskaWriter::MatroskaWriter(RollbackJournal journal, std::shared_ptr<const FileAccessGateway> fileGateway,
                               const VolumeInfo& volumes)
    : journal_(std::move(journal)), fileGateway_(std::move(fileGateway)), volumes_(&volumes) {}

fs::path MatroskaWriter::defaultCopyURL(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // A name without an extension gets none, rather than a trailing dot.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const fs::path folder = path.parent_path();
    fs::path candidate = folder / (stem + " (tagged)" + extension);
    for (std::uint64_t n = 2; nameTaken(candidate); ++n) {
        candidate = folder / (stem + " (tagged " + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

void MatroskaWriter::recoverEarlierWrites(const fs::path& path) const {
    for (const RecoveredJournalSummary& summary : journal_.recoverPendingJournals(path.string())) {
        if (summary.outcome != Outcome::waitingForDrive && summary.outcome != Outcome::failed) continue;
        throw MatroskaError::ioError("An earlier unfinished write to this file couldn't be undone yet (" +
                                     summary.errorMessage.value_or("its drive isn't connected") + ")");
    }
}

void MatroskaWriter::makeCopy(const fs::path& path, const fs::path& destination, std::uint64_t totalBytes,
                              const TagWriteProgressCallback& progress,
                              const WriteProgressEmitter::Clock& progressClock,
                              const std::function<void(const FileStatus&)>& checkSource,
                              std::optional<RollbackJournal::CreatedCopyRecord>& record) const {
    // The hidden file is as large as the film by the end. Its name is recorded
    // before the file is made and its identity before its first byte, so that
    // recovery finds it however early the copy is cut short.
    const auto recordStaging = [&](const FileAccessGateway::CopyStaging& staging) {
        if (checkSource) checkSource(staging.source);
        if (record) {
            journal_.updateCopyRecord(*record, staging);
        } else {
            record = journal_.createCopyRecord(path, destination, staging);
        }
    };
    FileAccessGateway::CopyObserver observer{
        .onCopied = {}, .onStagingNamed = recordStaging, .onStaging = recordStaging};
    if (progress) {
        progress(TagWriteProgress(TagWriteProgress::Stage::copyingFile(), 0, 0, totalBytes));
        // The copy is made under a name of its own and renamed at the end, so
        // the destination's size tells nothing until it is done (or tells the
        // size of the file it replaces): the copy's own count is reported.
        CopyProgressPace pace(totalBytes, 0.25, progress, CopyProgressPace::defaultInterval, progressClock);
        observer.onCopied = [&pace](std::uint64_t soFar) { pace.copied(soFar); };
        fileGateway_->copyFileObserved(path, destination, observer);
        pace.finish();
    } else {
        fileGateway_->copyFileObserved(path, destination, observer);
    }
    // Whatever the gateway promises, the copy and its name are on the disk before
    // the write goes on or reports success. Read-only is enough to sync, and a
    // copy of a read-only file may allow no more.
    FileHandle::openForReading(destination).sync();
    FileSystemCalls::syncFolder(destination.has_parent_path() ? destination.parent_path() : fs::path("."));
}

void MatroskaWriter::refuseCopyOnto(const fs::path& path, const fs::path& destination) {
    if (!destination.has_filename()) throw FileError::fromErrno("copy", destination, EISDIR);
    const auto lookUp = [](const fs::path& file) -> std::optional<FileStatus> {
        try {
            return FileSystemCalls::status(file);
        } catch (const FileError&) {
            return std::nullopt;
        }
    };
    const auto target = lookUp(destination);
    if (!target) return;
    if (target->kind == FileKind::folder) throw FileError::fromErrno("copy", destination, EISDIR);
    if (const auto source = lookUp(path); source && source->sameFile(*target)) {
        throw FileError("copy", destination, std::make_error_code(std::errc::invalid_argument),
                        "the destination is the source file itself");
    }
}

} // namespace tessary
