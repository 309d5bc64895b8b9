#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <string_view>

namespace tessary {

// The two kinds of sidecar file written beside a video.
enum class SidecarKind { nfo, artwork };

[[nodiscard]] std::string_view rawValue(SidecarKind kind) noexcept;

template <>
struct CaseList<SidecarKind> {
    static constexpr std::array cases{SidecarKind::nfo, SidecarKind::artwork};
};

} // namespace tessary
