#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <string_view>

namespace tessary {

// What writing a plan will do to one sidecar file. The raw value is the label
// the write preview shows.
enum class SidecarFileAction {
    create,       // nothing lies at the place
    replace,      // the existing file is overwritten
    skipExisting, // the existing file stays untouched
    unchanged,    // the existing file already holds the planned (or the unmarked source) bytes
    remove,       // the existing file goes to the Trash
    deleteFile,   // the existing file is deleted: its volume has no Trash
};

[[nodiscard]] std::string_view rawValue(SidecarFileAction action) noexcept;

template <>
struct CaseList<SidecarFileAction> {
    static constexpr std::array cases{SidecarFileAction::create,       SidecarFileAction::replace,
                                      SidecarFileAction::skipExisting, SidecarFileAction::unchanged,
                                      SidecarFileAction::remove,       SidecarFileAction::deleteFile};
};

} // namespace tessary
