/*
 * Gathers facts about a computer from small text files under a root folder. fileText turns a file
 * into valid UTF-8 or nothing, a parser picks the wanted value out of it where the file holds more
 * than one, and nonEmpty makes a blank value absent. Each fact is read on its own, so a missing
 * file leaves the others untouched, and nothing is kept between calls.
 */
#include "Platform/MachineFacts.hpp"

#include "Platform/FileSystemCalls.hpp"
#include "Platform/Text.hpp"

#include <unistd.h>

#include <string_view>

namespace tessary {
namespace {

// Every file read here is a small text of the kernel or the system; anything larger
// is not what we look for.
constexpr std::uint64_t readLimit = 1 << 20;

std::optional<std::string> fileText(const std::filesystem::path& path) {
    try {
        const auto bytes = FileSystemCalls::readWholeFile(path, readLimit);
        if (!bytes) {
            return std::nullopt;
        }
        return Text::replacingInvalidUTF8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (...) {
        // A missing or unreadable file is a fact we do not know.
        return std::nullopt;
    }
}

// Also drops the newline that ends a one-line file: "6.1.0\n" gives "6.1.0", while "\n" alone
// gives an absent fact.
std::optional<std::string> nonEmpty(std::string_view text) {
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> firstModelName(const std::string& cpuinfo) {
    std::string_view rest = cpuinfo;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The last line may have no newline. Without this case npos + 1 would wrap to 0 and the
        // same line would be read forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // The key is padded before its colon, as in "model name\t: X", so it is trimmed before
        // comparing. Only the first colon splits the line; later ones stay in the value.
        if (Text::trimmingWhitespace(line.substr(0, colon)) == "model name") {
            return nonEmpty(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

// os-release is shell-like: KEY=value, the value possibly in single or double quotes
// with backslash escapes in double quotes.
std::optional<std::string> prettyName(const std::string& osRelease) {
    std::string_view rest = osRelease;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        std::string value;
        if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
            const char quote = line.front();
            // Stops at the closing quote or the end of the line and ignores what follows. In
            // double quotes a backslash gives way to the character after it, so "A \"B\"" is read
            // as A "B"; in single quotes it stays.
            for (std::size_t i = 1; i < line.size() && line[i] != quote; ++i) {
                if (quote == '"' && line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                }
                value += line[i];
            }
        } else {
            value = line;
        }
        return nonEmpty(value);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> systemMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    // Widened before multiplying: where long has 32 bits, 2,000,000 pages of 4,096 bytes would
    // overflow it.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace

MachineFacts MachineFacts::read(const std::filesystem::path& root) {
    MachineFacts facts;
    // The names have no leading slash, since appending an absolute path would replace root and
    // read the running system's file.
    if (auto text = fileText(root / "sys/class/dmi/id/product_name")) {
        facts.productName = nonEmpty(*text);
    }
    if (auto text = fileText(root / "proc/cpuinfo")) {
        facts.cpuModel = firstModelName(*text);
    }
    auto osRelease = fileText(root / "etc/os-release");
    // The second file is tried only when the first cannot be read, not when it lacks a
    // PRETTY_NAME.
    if (!osRelease) {
        osRelease = fileText(root / "usr/lib/os-release");
    }
    if (osRelease) {
        facts.osPrettyName = prettyName(*osRelease);
    }
    if (auto text = fileText(root / "proc/sys/kernel/osrelease")) {
        facts.kernelRelease = nonEmpty(*text);
    }
    // Compared as written, without resolving: "/tmp/.." is not "/" and gets no memory figure.
    if (root == "/") {
        facts.memoryBytes = systemMemory();
    }
    return facts;
}

} // namespace tessary
