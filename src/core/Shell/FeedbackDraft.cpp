/*
 * Prepares a feedback mail as a mailto link whose body describes the computer.
 * FeedbackEnvironment::current gathers the facts, appVersionLine and hardwareLine each turn some
 * of them into one line, body stacks the lines, and mailtoURL encodes subject and body into the
 * link. Missing or blank facts are dropped at each level, so no empty line or stray comma is left
 * behind.
 */
#include "Shell/FeedbackDraft.hpp"

#include "Platform/Text.hpp"

#include <cmath>
#include <string_view>
#include <vector>

namespace tessary::FeedbackDraft {
namespace {

std::string trimmed(std::string_view text) { return Text::trimmingWhitespaceAndNewlines(text); }

// Absent and blank text both come out empty, so callers need a single test.
std::string trimmedOrEmpty(const std::optional<std::string>& text) {
    return text ? trimmed(std::string_view(*text)) : std::string();
}

// Only the unreserved bytes stay as they are: a mail app reads "+" in a query as a
// space, and "&" or "=" would split the item.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // Three characters per byte is the most the encoding can need, so the string never has to
    // grow.
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        // char may be signed; without the cast a byte from 0x80 up could turn negative and index
        // outside hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            // The high half of the byte comes first: a line feed, 0x0A, becomes "%0A". Text beyond
            // ASCII is encoded byte by byte.
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace
} // namespace tessary::FeedbackDraft

namespace tessary {

FeedbackEnvironment FeedbackEnvironment::current(const MachineFacts& facts, const std::optional<std::string>& version,
                                                 const std::optional<std::string>& build) {
    const auto present = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        return text ? Text::nonEmptyTrimmingWhitespaceAndNewlines(*text) : std::nullopt;
    };
    std::string os = facts.osPrettyName.value_or("");
    if (facts.kernelRelease) {
        // A system name "Debian" and kernel "6.1" give "Debian, Linux 6.1"; without the name it is
        // "Linux 6.1". With neither the text stays empty and body leaves the line out.
        os += (os.empty() ? "Linux " : ", Linux ") + *facts.kernelRelease;
    }
    return FeedbackEnvironment{
        .appName = "Tessary",
        .appVersion = present(version),
        .appBuild = present(build),
        .osVersion = std::move(os),
        .modelIdentifier = facts.productName,
        .cpuBrand = facts.cpuModel,
        .memoryBytes = facts.memoryBytes,
    };
}

} // namespace tessary

namespace tessary::FeedbackDraft {

const std::string& recipient() {
    static const std::string address = "feedback@tessary.app";
    return address;
}

const std::string& subject() {
    static const std::string text = "Tessary feedback";
    return text;
}

const std::string& privacyURL() {
    static const std::string address = "https://tessary.app/privacy";
    return address;
}

const std::string& noMailAppTitle() {
    static const std::string text = "No email app is set up";
    return text;
}

const std::string& noMailAppMessage() {
    static const std::string text =
        "Set up an email app as your default for email links, then try again. You can also write to " + recipient() +
        ".";
    return text;
}

// Name, version "1.2" and build "34" give "Tessary 1.2 (34)"; without a version it is "Tessary
// (34)".
std::string appVersionLine(const FeedbackEnvironment& environment) {
    std::string line = trimmed(std::string_view(environment.appName));
    if (const std::string version = trimmedOrEmpty(environment.appVersion); !version.empty()) {
        line += " " + version;
    }
    if (const std::string build = trimmedOrEmpty(environment.appBuild); !build.empty()) {
        line += " (" + build + ")";
    }
    return line;
}

std::optional<std::string> memoryText(std::optional<std::uint64_t> bytes) {
    if (!bytes) {
        return std::nullopt;
    }
    constexpr std::uint64_t gib = 1ULL << 30;
    // Whole GiB, halves away from zero, in integers so that no size loses precision.
    const std::uint64_t rounded = *bytes / gib + ((*bytes % gib) >= gib / 2 ? 1 : 0);
    // Less than half a GiB rounds to 0 and is treated like an unknown size, so "0 GB" is never
    // shown.
    if (rounded < 1) {
        return std::nullopt;
    }
    return std::to_string(rounded) + " GB";
}

// Gathers the known parts first and joins them afterwards, so a missing model or processor leaves
// no separator. With all three unknown the result is empty.
std::string hardwareLine(const FeedbackEnvironment& environment) {
    std::vector<std::string> parts;
    if (std::string model = trimmedOrEmpty(environment.modelIdentifier); !model.empty()) {
        parts.push_back(std::move(model));
    }
    if (std::string cpu = trimmedOrEmpty(environment.cpuBrand); !cpu.empty()) {
        parts.push_back(std::move(cpu));
    }
    if (auto memory = memoryText(environment.memoryBytes)) {
        parts.push_back(std::move(*memory));
    }
    std::string line;
    for (const std::string& part : parts) {
        // An empty line marks the first part; this works because no empty part is ever added to
        // the list.
        line += line.empty() ? part : ", " + part;
    }
    return line;
}

std::string body(const FeedbackEnvironment& environment) {
    // The two leading line feeds leave room above the separator for the user's own message. The
    // version line is always there, while the system and hardware lines follow only when they have
    // text.
    std::string text = "\n\n--\nAbout this computer (you can delete this):\n" + appVersionLine(environment);
    if (const std::string os = trimmed(std::string_view(environment.osVersion)); !os.empty()) {
        text += "\n" + os;
    }
    if (const std::string hardware = hardwareLine(environment); !hardware.empty()) {
        text += "\n" + hardware;
    }
    return text;
}

std::string mailtoURL(const FeedbackEnvironment& environment) {
    // Only the subject and body are encoded. The "?", "&" and "=" added here must stay plain, as
    // they divide the link into its fields, while the same characters inside the texts are
    // escaped.
    return "mailto:" + recipient() + "?subject=" + percentEncoded(subject()) +
           "&body=" + percentEncoded(body(environment));
}

} // namespace tessary::FeedbackDraft
