#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <string_view>

namespace tessary {

// How a save is done; the raw value is what the preferences store.
enum class SaveMode { inPlace, newCopy };

[[nodiscard]] std::string_view rawValue(SaveMode mode) noexcept;
// The label wherever the user chooses a mode.
[[nodiscard]] std::string_view displayName(SaveMode mode) noexcept;

template <>
struct CaseList<SaveMode> {
    static constexpr std::array cases{SaveMode::inPlace, SaveMode::newCopy};
};

} // namespace tessary
