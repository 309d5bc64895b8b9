// The texts the model words for the windows: the notices of an add that added
// nothing or left items out, and the stage of a write in progress.
#include "model/TessaryModel.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace tessary {

namespace {

// The last component of a path as handed in, a trailing "/" ignored ("/media/Show/" is "Show").
std::string handedInName(const std::filesystem::path& path) {
    // Trimmed by hand because path::filename() is empty after a trailing "/". The size test keeps
    // a lone "/" from becoming empty, so both "/" and "///" give "/".
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos || text.size() == 1 ? text : text.substr(slash + 1);
}

} // namespace

std::string TessaryModel::nothingAddedNotice(const std::vector<std::filesystem::path>& dropped,
                                             std::int64_t foundMKVs, bool singleIsFolder) {
    // Nothing was added, so MKV files that were found must already be in the list, and only a
    // count of zero needs an explanation. One dropped item is then named, and only in that case
    // does singleIsFolder matter: the folder "/media/Show/" gives "There are no MKV files in
    // “Show”."
    if (foundMKVs < 1) {
        if (dropped.size() == 1) {
            const std::string name = handedInName(dropped.front());
            if (singleIsFolder) {
                return "There are no MKV files in \u201C" + name + "\u201D.";
            }
            return "\u201C" + name + "\u201D isn't an MKV file. Tessary works with MKV files only.";
        }
        return "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.";
    }
    if (foundMKVs == 1) {
        return "That file is already in the list.";
    }
    return fmt::format("Those {} files are already in the list.", foundMKVs);
}

std::optional<std::string> TessaryModel::leftOutNotice(const LeftOutItems& leftOut) {
    const std::size_t count = leftOut.count();
    if (count == 0) return std::nullopt;
    if (count == 1) {
        // The sentences of an add of that one item alone, which are as true here.
        if (!leftOut.missing.empty()) return "Tessary couldn't find \u201C" + leftOut.missing.front() + "\u201D.";
        if (!leftOut.foldersWithoutMKVs.empty()) {
            return "There are no MKV files in \u201C" + leftOut.foldersWithoutMKVs.front() + "\u201D.";
        }
        // Reached when the single item is in neither of the other lists. A further kind of item in
        // count() would need its own branch before this one, since front() on an empty vector is
        // undefined.
        return "\u201C" + leftOut.otherFiles.front() + "\u201D isn't an MKV file. Tessary works with MKV files only.";
    }
    std::string text = fmt::format(
        "{} of the items weren't added: Tessary works with MKV files, and there were none in them.", count);
    // The missing items are part of the count above: five left out, two of them missing, gives "5
    // of the items weren't added", then "couldn't find 2 of them".
    if (const std::size_t missing = leftOut.missing.size(); missing == 1) {
        text += " Tessary couldn't find one of them.";
    } else if (missing > 1) {
        text += fmt::format(" Tessary couldn't find {} of them.", missing);
    }
    return text;
}

// fmt formats without a locale: "." and no grouping, whatever the user's region.
std::optional<std::string> TessaryModel::formatByteProgress(std::uint64_t done, std::uint64_t total) {
    // Totals below 50 MB show no counts, and this also covers a total of 0.
    if (total < 50'000'000) {
        return std::nullopt;
    }
    // Capped, so the text never shows more done than there is in all.
    const auto shown = static_cast<double>(std::min(done, total));
    const auto whole = static_cast<double>(total);
    // 120,000,000 of 734,000,000 bytes is "120 of 734 MB". Rounding can reach the next unit: a
    // total of 999,999,999 reads "1000 MB".
    if (total < 1'000'000'000) {
        return fmt::format("{:.0f} of {:.0f} MB", shown / 1e6, whole / 1e6);
    }
    // The decimals go by the unrounded value: 9.96 GB is "10.0".
    const auto gigabytes = [](double value) {
        return value < 10 ? fmt::format("{:.1f}", value) : fmt::format("{:.0f}", value);
    };
    // Each side picks its decimals by its own size, so 1.5 GB done of 12.3 GB reads "1.5 of 12
    // GB".
    return gigabytes(shown / 1e9) + " of " + gigabytes(whole / 1e9) + " GB";
}

WriteStageText TessaryModel::describeWriteProgress(const TagWriteProgress& progress) {
    std::optional<std::string> bytes;
    // Both numbers are needed; with one missing, the stages that show bytes appear with their text
    // alone.
    if (progress.bytesDone() && progress.bytesTotal()) {
        bytes = formatByteProgress(*progress.bytesDone(), *progress.bytesTotal());
    }
    const auto withBytes = [&](std::string text) {
        return WriteStageText{.stage = std::move(text), .byteCounts = bytes};
    };
    using Stage = TagWriteProgress::Stage;
    return std::visit(
        [&](const auto& stage) -> WriteStageText {
            using Case = std::decay_t<decltype(stage)>;
            if constexpr (std::is_same_v<Case, Stage::WritingSidecars>) {
                // The guard keeps "0 of 0" from showing when there is nothing to count.
                return {.stage = "Saving NFO and pictures",
                        .count = stage.total >= 1 ? std::optional(fmt::format("{} of {}", stage.current, stage.total))
                                                  : std::nullopt};
            } else if constexpr (std::is_same_v<Case, Stage::CopyingFile>) {
                return withBytes("Copying the file");
            } else if constexpr (std::is_same_v<Case, Stage::ReadingStructure>) {
                return {.stage = "Reading the file"};
            } else if constexpr (std::is_same_v<Case, Stage::HashingBeforeWrite>) {
                return withBytes("Checking before writing");
            } else if constexpr (std::is_same_v<Case, Stage::FingerprintingGuards>) {
                // The same words as for the hashing stage, so the step reads as one to the user;
                // only the byte counts are absent.
                return {.stage = "Checking before writing"};
            } else if constexpr (std::is_same_v<Case, Stage::WritingJournal>) {
                return {.stage = "Saving a backup"};
            } else if constexpr (std::is_same_v<Case, Stage::ApplyingPatches>) {
                return {.stage = "Writing"};
            } else if constexpr (std::is_same_v<Case, Stage::VerifyingHash>) {
                return withBytes("Checking afterwards");
            } else if constexpr (std::is_same_v<Case, Stage::VerifyingStructure> ||
                                 std::is_same_v<Case, Stage::VerifyingWrittenParts>) {
                return {.stage = "Checking afterwards"};
            } else {
                // Makes the last branch exact: a stage added to the variant without a branch of
                // its own fails to compile here instead of being shown as a restore.
                static_assert(std::is_same_v<Case, Stage::RollingBack>);
                return {.stage = "Restoring the original"};
            }
        },
        progress.stage().value);
}

} // namespace tessary
