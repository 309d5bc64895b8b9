#pragma once

#include "Platform/UUID.hpp"
#include "SafeWrite/RecoveredJournalSummary.hpp"
#include "Shell/BusyWorkState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessary {

// One notice of an unfinished write, shown until dismissed or replaced by a
// later notice for the same path.
struct RecoveryNotice {
    UUID id;
    std::string path;
    std::string text;
    bool isWarning = true; // false only for a successful restore

    // The notice of one recovered journal, with a new id.
    [[nodiscard]] static RecoveryNotice made(const RecoveredJournalSummary& summary);

    bool operator==(const RecoveryNotice&) const = default;
};

// How the batch now running, or the last one, stands: how many files it holds
// and how many of them were saved or failed so far. Kept after the batch ends,
// until the next one starts, so that its outcome can be told.
struct BatchTally {
    std::uint64_t serial = 0; // one per batch started
    std::int64_t total = 0;
    std::int64_t saved = 0;
    std::int64_t failed = 0;
    bool running = false;

    bool operator==(const BatchTally&) const = default;
};

// Where testing a personal TMDB key stands.
struct KeyTestResult {
    struct Passed {
        std::string text;
        bool operator==(const Passed&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Testing {
        bool operator==(const Testing&) const = default;
    };

    std::variant<Passed, Failed, Idle, Testing> value;

    [[nodiscard]] static KeyTestResult passed(std::string text) { return {Passed{std::move(text)}}; }
    [[nodiscard]] static KeyTestResult failed(std::string text) { return {Failed{std::move(text)}}; }
    [[nodiscard]] static KeyTestResult idle() { return {Idle{}}; }
    [[nodiscard]] static KeyTestResult testing() { return {Testing{}}; }

    bool operator==(const KeyTestResult&) const = default;
};

// The lookup-failure banner of the main window.
struct LookupBannerProblem {
    UUID id;
    std::string message;
    bool showOpenSourcesButton = false;

    bool operator==(const LookupBannerProblem&) const = default;
};

// The items an add was handed that brought no MKV file, by their names (the
// last path component), each listed by why.
struct LeftOutItems {
    std::vector<std::string> missing;            // nothing by that name
    std::vector<std::string> foldersWithoutMKVs; // no MKV file anywhere inside
    std::vector<std::string> otherFiles;         // not MKV files

    [[nodiscard]] std::size_t count() const noexcept {
        return missing.size() + foldersWithoutMKVs.size() + otherFiles.size();
    }
    bool operator==(const LeftOutItems&) const = default;
};

} // namespace tessary
