#pragma once

#include "model/QueuedFileItem.hpp"

namespace tessary {

// A queued file whose read failed: nothing of its structure is known, so it can
// be neither edited nor saved until it reads. (A file whose save failed was read
// first and keeps its structure.)
[[nodiscard]] inline bool failedToRead(const QueuedFileItem& item) noexcept {
    return item.status == QueuedFileStatus::failed && !item.parsedMKV;
}

// Whether the inspector's editing controls take edits of the file: not while it
// is read, nor once its read failed. A file being written takes them: its write
// works from its details as they were at its turn, and what is edited meanwhile
// stays on its row for the next save, which leaves it ready, so no edit reaches
// the file being saved. Its controls stay as they are around a save: disabled
// and enabled again, each would tell a screen reader twice, some two hundred at
// once, and it drops what it is told in such a flood, the save's outcome too.
[[nodiscard]] inline bool takesEdits(const QueuedFileItem& item) noexcept {
    return item.status != QueuedFileStatus::reading && !failedToRead(item);
}

} // namespace tessary
