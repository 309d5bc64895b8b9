#pragma once

#include "Platform/MachineFacts.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// The facts about this computer and this build that a feedback mail carries.
struct FeedbackEnvironment {
    std::string appName = "Tessary";
    std::optional<std::string> appVersion;
    std::optional<std::string> appBuild;
    // The system's name and kernel: os-release's PRETTY_NAME, ", Linux ", the release.
    std::string osVersion;
    // The machine's product name (DMI).
    std::optional<std::string> modelIdentifier;
    std::optional<std::string> cpuBrand;
    std::optional<std::uint64_t> memoryBytes;

    // The environment of this build on the machine described: version and build
    // trimmed, absent when empty.
    [[nodiscard]] static FeedbackEnvironment current(const MachineFacts& facts, const std::optional<std::string>& version,
                                                     const std::optional<std::string>& build);

    bool operator==(const FeedbackEnvironment&) const = default;
};

// The feedback mail handed to the user's email app.
namespace FeedbackDraft {

[[nodiscard]] const std::string& recipient();
[[nodiscard]] const std::string& subject();
[[nodiscard]] const std::string& privacyURL();
[[nodiscard]] const std::string& noMailAppTitle();
[[nodiscard]] const std::string& noMailAppMessage();

// The name, then " <version>" and " (<build>)" when present.
[[nodiscard]] std::string appVersionLine(const FeedbackEnvironment& environment);
// The memory rounded to whole GiB (halves up) and " GB"; absent below half a GiB.
[[nodiscard]] std::optional<std::string> memoryText(std::optional<std::uint64_t> bytes);
// Model, processor and memory, those present, joined by ", "; empty when none is.
[[nodiscard]] std::string hardwareLine(const FeedbackEnvironment& environment);
// Two empty lines, "--", then the facts, one a line, no final line feed.
[[nodiscard]] std::string body(const FeedbackEnvironment& environment);
// "mailto:<recipient>?subject=…&body=…", every byte of the values outside the
// unreserved set percent-encoded (so a "+" travels as "%2B").
[[nodiscard]] std::string mailtoURL(const FeedbackEnvironment& environment);

} // namespace FeedbackDraft
} // namespace tessary
