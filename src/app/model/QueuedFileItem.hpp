#pragma once

#include "Lookup/LookupArtworkBundle.hpp"
#include "Lookup/MatchStatus.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Model/SkipSegment.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/UUID.hpp"
#include "Plex/PlexSendOutcome.hpp"
#include "SkipDB/SkipLookupOutcome.hpp"
// After the core's headers: moc, reading the windows' headers, fails on a
// standard header it meets first through this one.
#include "model/SharedMatroskaFile.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

// Where a queued file is in its life.
enum class QueuedFileStatus { reading, ready, writing, finished, failed };

// The Plex picture send of a queued file: none yet, under way, or its outcomes.
struct PlexPictureStatus {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Sending {
        bool operator==(const Sending&) const = default;
    };
    struct Done {
        std::vector<PlexSendOutcome> outcomes;
        bool operator==(const Done&) const = default;
    };

    std::variant<None, Sending, Done> value;

    [[nodiscard]] static PlexPictureStatus none() { return {None{}}; }
    [[nodiscard]] static PlexPictureStatus sending() { return {Sending{}}; }
    [[nodiscard]] static PlexPictureStatus done(std::vector<PlexSendOutcome> outcomes) {
        return {Done{std::move(outcomes)}};
    }
    [[nodiscard]] bool isNone() const noexcept { return std::holds_alternative<None>(value); }

    bool operator==(const PlexPictureStatus&) const = default;
};

// The step a write is in, as the user reads it, in two parts: the step itself
// ("Copying the file"), which is spoken once as it begins, and for a step that
// counts bytes how far it is ("0.7 of 1.5 GB"), which moves many times a step.
struct WriteStageText {
    std::string stage;
    std::optional<std::string> byteCounts = std::nullopt;
    // Which of the step's files is under way: "2 of 5". Apart from the step, which
    // is spoken once as it begins, not again as each of its files does.
    std::optional<std::string> count = std::nullopt;

    // The step, its count and its bytes on one line: "Copying the file · 0.7 of
    // 1.5 GB", "Saving NFO and pictures (2 of 5)".
    [[nodiscard]] std::string line() const;

    bool operator==(const WriteStageText&) const = default;
};

// One line of the recently saved list; filled by the batch write.
struct FinishedTagRecord {
    UUID id;
    std::string fileName;            // of the file written
    std::filesystem::path outputURL; // the file itself when saved in place, else the new copy
    std::string summary;
    double durationSeconds = 0;

    bool operator==(const FinishedTagRecord&) const = default;
};

// What the row and the inspector tell of a file saved while it was edited.
inline constexpr std::string_view editsWaitText = "Edits made while it saved wait for the next save";

// One MKV file of the queue. Identity is id; the record has no equality of its own.
struct QueuedFileItem {
    UUID id = UUID::random();
    std::filesystem::path url;
    // The file's node as its discovery found it, so that no other path to it is
    // queued beside it; absent when not known.
    std::optional<FileIdentity::FileNode> node = std::nullopt;
    QueuedFileStatus status = QueuedFileStatus::reading;
    SharedMatroskaFile parsedMKV = std::nullopt;
    MediaMetadata metadata;
    MediaMetadata originalMetadata;
    MatchStatus matchStatus = MatchStatus::notLookedUp();
    std::set<MetadataFieldKey> editedFields;
    std::set<ArtworkSlotKind> editedArtworkSlots;
    LookupArtworkBundle artworkCandidates;
    std::optional<std::filesystem::path> outputURL = std::nullopt;
    std::optional<double> writeDuration = std::nullopt;
    std::int64_t writtenSidecarCount = 0;
    std::int64_t skippedSidecarCount = 0;
    double writeProgress = 0;
    std::optional<WriteStageText> writeStage = std::nullopt;
    std::optional<std::string> errorTitle = std::nullopt;
    std::optional<std::string> errorMessage = std::nullopt;
    std::optional<std::string> errorTechnicalDetails = std::nullopt;
    bool fileWasRestored = false;
    // The file under its path is no longer the one read (FileAsRead: another
    // file put there, the file changed or grown by another program, found by a
    // save or by its read-back): a drop of its path reads it again into this row
    // instead of finding it already listed.
    bool notAsRead = false;
    // The last save wrote the file, but edits made while it ran are not in it:
    // the file is ready again, and its outcome stays shown until it is edited
    // or saved again.
    bool editsMissedSave = false;
    PlexPictureStatus plexStatus = PlexPictureStatus::none();
    SkipLookupState skipLookup = SkipLookupState::idle();
    std::optional<std::vector<SkipSegment>> skipSegments = std::nullopt;
    std::optional<ChapterImport> chapterImport = std::nullopt;
    std::map<std::int64_t, std::string> chapterNameEdits;
    std::optional<std::string> skipLookupKey = std::nullopt;
    // How many chapter names a save would change, kept with the file so that its
    // status line never works through its chapters: recountChapters() sets it
    // whenever parsedMKV, chapterImport or chapterNameEdits change. Absent until
    // then, when the status line counts them itself.
    std::optional<std::size_t> plannedChapterRenames = std::nullopt;

    // A new item for a discovered file and the first guess of its metadata:
    // an extra starts as an extra of category other without a parent.
    [[nodiscard]] static QueuedFileItem added(std::filesystem::path url, MediaMetadata firstGuess);

    // The short kind badge ("Film", an edition, "S01E05", "Trailer", …).
    [[nodiscard]] std::string badgeText() const;
    // The key and title of the file's section in the file list.
    [[nodiscard]] std::string groupKey() const;
    [[nodiscard]] std::string groupDisplayTitle() const;
    // The status line under the file's name.
    [[nodiscard]] std::string oneLineSummary(const TagWriteOptions& options) const;
    // After an edit: a saved file, or one whose save failed (not its read), can
    // be saved again, and its last save's outcome gives way to the edit.
    void readyAfterEdit();
    // Counts again what plannedChapterRenames keeps, walking the chapters once
    // without copying them.
    void recountChapters();
    // 0 for plain films and episodes, then films with an edition, alternative
    // versions and extras: the order inside one section.
    [[nodiscard]] int kindRank() const;
    // The line of the file's Plex send ("background sent to Plex"); absent when
    // nothing was sent or no server holds the file.
    [[nodiscard]] std::optional<std::string> plexSummary() const;

private:
    [[nodiscard]] std::string tvSeriesDisplayLabel() const;
    [[nodiscard]] std::size_t countPlannedChapterRenames() const;
    [[nodiscard]] std::optional<std::string> chapterPart() const;
    [[nodiscard]] std::string readySummary(const TagWriteOptions& options) const;
    [[nodiscard]] std::string notLookedUpSummary(const TagWriteOptions& options) const;
    [[nodiscard]] std::string finishedSummary() const;
    // "A", "A and B", "A, B and C".
    [[nodiscard]] static std::string list(const std::vector<std::string>& names);
};

// The queue's files, in order (FileQueue). A deque, so that each file is made
// where it stays: the queue's growth moves none of them (a file is some 13 KB,
// and moving a few thousand held the window for a tenth of a second).
using QueuedFiles = std::deque<QueuedFileItem>;

// One section of the queue as groupedItems() makes it. Its items point into the
// model's queue rather than copying it: they stay valid until the queue next
// changes.
struct FileGroup {
    std::string id;
    std::string title;
    std::vector<const QueuedFileItem*> items;
};

} // namespace tessary
