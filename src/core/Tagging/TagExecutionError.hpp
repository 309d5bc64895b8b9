#pragma once

#include "Platform/Error.hpp"

#include <filesystem>
#include <string>

namespace tessary {

// The error of a save whose MKV was written but whose sidecar files were not all
// written: the video keeps its new tags, and the sidecar files written before
// the failure stay.
class TagExecutionError : public Error {
public:
    enum class Kind { sidecarsStopped };

    // outputURL: the written MKV; reason: the user sentence of the error that
    // stopped the sidecar step; details: that error's technical details.
    [[nodiscard]] static TagExecutionError sidecarsStopped(std::filesystem::path outputURL, std::string reason,
                                                           std::string details = {});

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::filesystem::path& outputURL() const noexcept { return outputURL_; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

    // The case and both payloads; the details take no part.
    bool operator==(const TagExecutionError& other) const {
        return kind_ == other.kind_ && outputURL_ == other.outputURL_ && reason_ == other.reason_;
    }

private:
    TagExecutionError(Kind kind, std::filesystem::path outputURL, std::string reason, std::string details);

    Kind kind_;
    std::filesystem::path outputURL_;
    std::string reason_;
};

} // namespace tessary
