#pragma once

#include "SafeWrite/MatroskaWriteResult.hpp"
#include "Tagging/SidecarWriteReport.hpp"

namespace tessary {

// What one whole save did: the MKV write, then the sidecar files beside the written file.
struct TagExecutionResult {
    MatroskaWriteResult mkvResult;     // its outputURL carries the new tags: the new copy, or the video itself
    SidecarWriteReport sidecarReport;

    bool operator==(const TagExecutionResult&) const = default;
};

} // namespace tessary
