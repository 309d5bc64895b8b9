#pragma once

#include <cstdint>
#include <functional>
#include <variant>

namespace tessary {

// A point of a write at which a caller's failure hook is called. What the hook
// throws is handled exactly like an error of the step at that point.
struct WriteFailureStage {
    // After the patch with this zero-based position in the order of application was written.
    struct AfterPatch {
        std::int64_t index = 0;
        bool operator==(const AfterPatch&) const = default;
    };
    struct BeforeVerification {
        bool operator==(const BeforeVerification&) const = default;
    };

    std::variant<AfterPatch, BeforeVerification> value;

    [[nodiscard]] static WriteFailureStage afterPatch(std::int64_t index) { return {AfterPatch{index}}; }
    [[nodiscard]] static WriteFailureStage beforeVerification() { return {BeforeVerification{}}; }

    // The patch index of an afterPatch stage; null for the other case.
    [[nodiscard]] const AfterPatch* patch() const noexcept { return std::get_if<AfterPatch>(&value); }
    [[nodiscard]] bool isBeforeVerification() const noexcept {
        return std::holds_alternative<BeforeVerification>(value);
    }

    bool operator==(const WriteFailureStage&) const = default;
};

// An empty function means no hook.
using WriteFailureHook = std::function<void(const WriteFailureStage&)>;

} // namespace tessary
