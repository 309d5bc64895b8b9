#pragma once

#include "Model/SkipSegment.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessary {

// Where a file's skip-timing lookup stands.
struct SkipLookupState {
    // No lookup has run, or the last one was stopped.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // Set by the caller while a lookup runs; never the outcome of one.
    struct Looking {
        bool operator==(const Looking&) const = default;
    };
    // Finished; the outcome carries the segments, possibly none.
    struct Done {
        bool operator==(const Done&) const = default;
    };
    // No query can be made; reason is the user sentence why.
    struct Unavailable {
        std::string reason;
        bool operator==(const Unavailable&) const = default;
    };
    // The lookup failed; message is the failure's user sentence.
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Idle, Looking, Done, Unavailable, Failed> value;

    [[nodiscard]] static SkipLookupState idle() { return {Idle{}}; }
    [[nodiscard]] static SkipLookupState looking() { return {Looking{}}; }
    [[nodiscard]] static SkipLookupState done() { return {Done{}}; }
    [[nodiscard]] static SkipLookupState unavailable(std::string reason) { return {Unavailable{std::move(reason)}}; }
    [[nodiscard]] static SkipLookupState failed(std::string message) { return {Failed{std::move(message)}}; }

    [[nodiscard]] bool isIdle() const noexcept { return std::holds_alternative<Idle>(value); }
    [[nodiscard]] bool isLooking() const noexcept { return std::holds_alternative<Looking>(value); }
    [[nodiscard]] bool isDone() const noexcept { return std::holds_alternative<Done>(value); }
    // The payload of the case, or null for any other case.
    [[nodiscard]] const Unavailable* asUnavailable() const noexcept { return std::get_if<Unavailable>(&value); }
    [[nodiscard]] const Failed* asFailed() const noexcept { return std::get_if<Failed>(&value); }

    bool operator==(const SkipLookupState&) const = default;
};

// The result of one lookup. A lookup's own outcomes carry a key and segments
// only when done (an empty list when SkipDB had none).
struct SkipLookupOutcome {
    SkipLookupState state;
    std::optional<std::string> queryKey = std::nullopt; // SkipQuery::key of the query answered
    std::optional<std::vector<SkipSegment>> segments = std::nullopt; // checked against the copy, in start order

    bool operator==(const SkipLookupOutcome&) const = default;
};

} // namespace tessary
