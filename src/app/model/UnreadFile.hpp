#pragma once

#include "model/QueuedFileItem.hpp"

namespace tessary {

// A queued file whose read failed: nothing of its structure is known, so it can
// be neither edited nor saved until it reads. (A file whose save failed was read
// first and keeps its structure.)
[[nodiscard]] inline bool failedToRead(const QueuedFileItem& item) noexcept {
    return item.status == QueuedFileStatus::failed && !item.parsedMKV;
}

} // namespace tessary
