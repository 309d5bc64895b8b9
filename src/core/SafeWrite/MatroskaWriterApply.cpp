#include "SafeWrite/MatroskaWriter.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

namespace tessary {
namespace {

void requireLength(std::uint64_t length, std::uint64_t expected) {
    if (length != expected) {
        throw MatroskaError::stillBeingWritten("Its length changed from " + std::to_string(expected) + " to " +
                                               std::to_string(length) + " bytes while it was being saved");
    }
}

} // namespace

void MatroskaWriter::requireUnchanged(const WriteBaseline& baseline, const std::filesystem::path& path,
                                      std::uint64_t expectedSize) {
    requireLength(FileSystemCalls::status(path).size, expectedSize);
    if (FileRanges::fileSHA256(path, baseline.guardRanges) != baseline.guardHash) {
        throw MatroskaError::stillBeingWritten("Bytes next to the planned changes changed while it was being saved");
    }
}

void MatroskaWriter::requireWritable(const std::filesystem::path& path) {
    try {
        (void)FileHandle::openForUpdating(path);
    } catch (const FileError& error) {
        throw FileError("write to", path, error.code());
    }
}

void MatroskaWriter::applyPatches(const WritePlan& plan, const std::filesystem::path& path,
                                  WriteProgressEmitter* emitter, const WriteStepHook& testStepHook,
                                  const WriteBaseline* baseline, const OriginalBytes& original) {
    FileHandle file = FileHandle::openForUpdating(path);
    // Checked on the handle written through, so that no file moved under the
    // name after the last look gets a patch.
    if (baseline != nullptr && baseline->node && !file.status().sameFile(*baseline->node)) {
        throw MatroskaError::replacedSinceRead("Another file was put at its path as it was opened for writing");
    }
    // The length the file has when no one else writes it: what the write saw,
    // and then the end of its own patches.
    std::uint64_t expectedSize = baseline != nullptr ? baseline->fileSize : 0;
    const std::size_t count = plan.patches.size();
    for (std::size_t i = 0; i < count; ++i) {
        const BytePatch& patch = plan.patches[i];
        // A file that grew meanwhile ends in someone else's bytes, which the
        // patches at the old end would overwrite.
        if (baseline != nullptr) requireLength(file.size(), expectedSize);
        // Large fills go out in pieces, never whole in memory.
        patch.forEachPiece(patch.offset, patch.endOffset(), original,
                           [&file](std::uint64_t position, ByteView bytes) { file.writeAll(position, bytes); });
        expectedSize = std::max(expectedSize, patch.endOffset());
        if (emitter != nullptr) {
            emitter->updateFraction(TagWriteProgress::Stage::applyingPatches(),
                                    static_cast<double>(i + 1) / static_cast<double>(std::max<std::size_t>(count, 1)),
                                    {.force = i + 1 == count});
        }
        if (testStepHook) testStepHook({.step = WriteStep::apply, .patchIndex = static_cast<std::int64_t>(i)});
    }
    // Another file moved over the name after the open took the name from the
    // file written, which no name reaches any more: its patches are lost with
    // it, and a rollback could only reach the other file.
    if (baseline != nullptr && baseline->node) {
        const auto atPath = FileSystemCalls::statusIfPresent(path);
        if (atPath && !atPath->sameFile(*baseline->node) && file.status().linkCount == 0) {
            throw MatroskaError::replacedSinceRead("Another file was put at its path while it was written");
        }
    }
    // The planned length was worked out from the length the write saw: cutting
    // a file that grew since would take away what was added.
    if (baseline != nullptr) requireUnchanged(*baseline, path, expectedSize);
    if (plan.finalFileSize < file.size()) file.truncate(plan.finalFileSize);
    try {
        file.sync();
    } catch (const FileError& error) {
        // A volume may find itself full only as the written bytes reach it.
        if (error.isNoSpace()) throw;
        throw MatroskaError::ioError("fsync failed after writing MKV: " + error.code().message());
    }
}

} // namespace tessary
