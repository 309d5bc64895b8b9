/*
 * Carries out a write plan on the file itself: patches go in list order, each reported to the
 * emitter and the test hook, then the file is cut to its planned size and synced. Nothing is
 * undone here, so an exception leaves earlier patches in place for write to roll back.
 */
#include "EBML/MatroskaWriter.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/WriteProgressEmitter.hpp"
#include "Platform/FileError.hpp"
#include "Platform/WritableFile.hpp"

#include <algorithm>

namespace tessary {

void MatroskaWriter::applyPatches(const WritePlan& plan, const std::filesystem::path& url,
                                  WriteProgressEmitter* emitter, const WriteFailureHook& testFailureHook) {
    WritableFile file = WritableFile::openForUpdating(url);
    const std::size_t count = plan.patches.size();
    for (std::size_t i = 0; i < count; ++i) {
        const BytePatch& patch = plan.patches[i];
        file.writeAll(patch.offset, patch.data);
        if (emitter != nullptr) {
            emitter->updateFraction(TagWriteProgress::Stage::applyingPatches(),
                                    static_cast<double>(i + 1) / static_cast<double>(std::max<std::size_t>(count, 1)),
                                    std::nullopt, std::nullopt, i + 1 == count);
        }
        if (testFailureHook) testFailureHook(WriteFailureStage::afterPatch(static_cast<std::int64_t>(i)));
    }
    if (plan.finalFileSize < file.size()) file.truncate(plan.finalFileSize);
    // Rethrown as a MatroskaError so that write gives this text as the rollback reason instead of
    // its generic one.
    try {
        file.sync();
    } catch (const FileError& error) {
        throw MatroskaError::ioError("fsync failed after writing MKV: " + error.code().message());
    }
}

} // namespace tessary
