#pragma once

#include "SafeWrite/WriteFailureStage.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace tessary {

// The steps of one safe write, in the order it runs them. copy runs only for a
// new copy; a write with nothing to write ends after readStructure.
enum class WriteStep {
    recover,       // earlier unfinished writes of the file are undone
    copy,          // the new copy is made and synced
    readStructure, // the file is parsed (or its known structure reused), proven, and with wholeFile hashed
    plan,          // the edit and the patches are worked out and checked against what must not change
    hashGuards,    // the bytes next to each patch are hashed
    journal,       // the rollback journal is written
    apply,         // the patches are written
    verify,        // the file is read back and compared with the plan
    retireJournal, // the journal of the verified write goes
};

// A point of a write at which a test hook is called: as each step begins, and
// within apply after each patch (patchIndex: its zero-based position in the
// order of application). What the hook throws is handled exactly like an error
// of the step at that point.
struct WriteStepPoint {
    WriteStep step = WriteStep::recover;
    std::optional<std::int64_t> patchIndex = std::nullopt;

    // The failure stage this point is, when it is one: after a patch, and the start of verify.
    [[nodiscard]] std::optional<WriteFailureStage> failureStage() const {
        if (step == WriteStep::apply && patchIndex) return WriteFailureStage::afterPatch(*patchIndex);
        if (step == WriteStep::verify) return WriteFailureStage::beforeVerification();
        return std::nullopt;
    }

    bool operator==(const WriteStepPoint&) const = default;
};

// An empty function means no hook.
using WriteStepHook = std::function<void(const WriteStepPoint&)>;

// The step hook that calls the failure hook at its stages.
[[nodiscard]] inline WriteStepHook stepHook(WriteFailureHook failureHook) {
    if (!failureHook) return {};
    return [hook = std::move(failureHook)](const WriteStepPoint& point) {
        if (const auto stage = point.failureStage()) hook(*stage);
    };
}

} // namespace tessary
