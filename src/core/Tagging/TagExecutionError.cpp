/*
 * Builds the error of a stopped sidecar step, whose message joins the video's file name and the
 * reason, while both are also kept for the accessors.
 */
#include "Tagging/TagExecutionError.hpp"

#include <utility>

namespace tessary {

namespace {

std::string sentence(const std::filesystem::path& outputURL, const std::string& reason) {
    return outputURL.filename().native() + " has its new tags, but writing its sidecar files stopped: " + reason;
}

} // namespace

// The base class is initialised first, so sentence() reads outputURL and reason before they are
// moved into the members.
TagExecutionError::TagExecutionError(Kind kind, std::filesystem::path outputURL, std::string reason,
                                     std::string details)
    : Error(sentence(outputURL, reason), std::move(details)), kind_(kind), outputURL_(std::move(outputURL)),
      reason_(std::move(reason)) {}

TagExecutionError TagExecutionError::sidecarsStopped(std::filesystem::path outputURL, std::string reason,
                                                     std::string details) {
    return {Kind::sidecarsStopped, std::move(outputURL), std::move(reason), std::move(details)};
}

} // namespace tessary
