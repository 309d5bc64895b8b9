#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace tessary {

// Enumerations with raw values: each one defines
//   std::string_view rawValue(E) noexcept;            (next to the enumeration)
//   template <> struct CaseList<E> { static constexpr std::array cases{...}; };
// and gets fromRaw<E> and allCases<E> from here. Parsing is exact and
// case-sensitive: any other text gives no case.
template <typename E>
struct CaseList;

template <typename E>
[[nodiscard]] constexpr const auto& allCases() noexcept {
    return CaseList<E>::cases;
}

template <typename E>
[[nodiscard]] std::optional<E> fromRaw(std::string_view raw) noexcept {
    const auto& cases = CaseList<E>::cases;
    const auto found = std::find_if(cases.begin(), cases.end(), [&](E c) { return rawValue(c) == raw; });
    if (found == cases.end()) return std::nullopt;
    return *found;
}

} // namespace tessary
