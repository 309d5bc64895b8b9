#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace tessary {

// One progress report of one file's write. A report is made whole by its
// constructor and never changes afterwards.
class TagWriteProgress {
public:
    // The step under way. It carries no text: the application chooses the label.
    struct Stage {
        struct WritingSidecars { // file `current` of `total` beside the written video
            std::int64_t current;
            std::int64_t total;
            bool operator==(const WritingSidecars&) const = default;
        };
        struct CopyingFile { bool operator==(const CopyingFile&) const = default; };
        struct ReadingStructure { bool operator==(const ReadingStructure&) const = default; };
        struct HashingBeforeWrite { bool operator==(const HashingBeforeWrite&) const = default; };
        struct FingerprintingGuards { bool operator==(const FingerprintingGuards&) const = default; };
        struct WritingJournal { bool operator==(const WritingJournal&) const = default; };
        struct ApplyingPatches { bool operator==(const ApplyingPatches&) const = default; };
        struct VerifyingStructure { bool operator==(const VerifyingStructure&) const = default; };
        struct VerifyingHash { bool operator==(const VerifyingHash&) const = default; };
        struct VerifyingWrittenParts { bool operator==(const VerifyingWrittenParts&) const = default; };
        struct RollingBack { bool operator==(const RollingBack&) const = default; };

        std::variant<WritingSidecars, CopyingFile, ReadingStructure, HashingBeforeWrite, FingerprintingGuards,
                     WritingJournal, ApplyingPatches, VerifyingStructure, VerifyingHash, VerifyingWrittenParts,
                     RollingBack>
            value;

        [[nodiscard]] static Stage writingSidecars(std::int64_t current, std::int64_t total) {
            return {WritingSidecars{current, total}};
        }
        [[nodiscard]] static Stage copyingFile() { return {CopyingFile{}}; }
        [[nodiscard]] static Stage readingStructure() { return {ReadingStructure{}}; }
        [[nodiscard]] static Stage hashingBeforeWrite() { return {HashingBeforeWrite{}}; }
        [[nodiscard]] static Stage fingerprintingGuards() { return {FingerprintingGuards{}}; }
        [[nodiscard]] static Stage writingJournal() { return {WritingJournal{}}; }
        [[nodiscard]] static Stage applyingPatches() { return {ApplyingPatches{}}; }
        [[nodiscard]] static Stage verifyingStructure() { return {VerifyingStructure{}}; }
        [[nodiscard]] static Stage verifyingHash() { return {VerifyingHash{}}; }
        [[nodiscard]] static Stage verifyingWrittenParts() { return {VerifyingWrittenParts{}}; }
        [[nodiscard]] static Stage rollingBack() { return {RollingBack{}}; }

        template <typename Case>
        [[nodiscard]] bool is() const noexcept {
            return std::holds_alternative<Case>(value);
        }
        // The sidecar counts of a writingSidecars stage; null for the other cases.
        [[nodiscard]] const WritingSidecars* sidecarCounts() const noexcept {
            return std::get_if<WritingSidecars>(&value);
        }

        bool operator==(const Stage&) const = default;
    };

    // The fraction is kept within 0…1: below 0 or NaN gives 0, above 1 gives 1.
    // The byte counts are stored as given, even when done exceeds total.
    TagWriteProgress(Stage stage, double fraction, std::optional<std::uint64_t> bytesDone,
                     std::optional<std::uint64_t> bytesTotal);

    [[nodiscard]] const Stage& stage() const noexcept { return stage_; }
    // How much of this file's whole write is done, 0…1.
    [[nodiscard]] double fraction() const noexcept { return fraction_; }
    // Bytes of this step, for steps that count bytes.
    [[nodiscard]] std::optional<std::uint64_t> bytesDone() const noexcept { return bytesDone_; }
    [[nodiscard]] std::optional<std::uint64_t> bytesTotal() const noexcept { return bytesTotal_; }

    bool operator==(const TagWriteProgress&) const = default;

private:
    Stage stage_;
    double fraction_;
    std::optional<std::uint64_t> bytesDone_;
    std::optional<std::uint64_t> bytesTotal_;
};

// Receives the reports of a write. It may be called on any thread, from the task
// doing the write; an empty function means nobody listens.
using TagWriteProgressCallback = std::function<void(const TagWriteProgress&)>;

} // namespace tessary
