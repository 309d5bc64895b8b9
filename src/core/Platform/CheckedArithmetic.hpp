#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>

// Sums and products of numbers that come from files or other outside input
// (offsets, lengths, times), which must never wrap: a crafted size that wrapped
// could point a read or a write anywhere. Both operands have the caller's type.
namespace tessary::CheckedArithmetic {

// a + b, or absent when it does not fit.
template <std::unsigned_integral T>
[[nodiscard]] constexpr std::optional<T> add(T a, std::type_identity_t<T> b) noexcept {
    T sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

// a × b, or absent when it does not fit.
template <std::unsigned_integral T>
[[nodiscard]] constexpr std::optional<T> multiply(T a, std::type_identity_t<T> b) noexcept {
    T product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// a + b, or the largest value when it does not fit: for totals and range ends
// that only bound something (progress, a clamp), where "beyond everything" is right.
template <std::unsigned_integral T>
[[nodiscard]] constexpr T saturatingAdd(T a, std::type_identity_t<T> b) noexcept {
    return add(a, b).value_or(std::numeric_limits<T>::max());
}

} // namespace tessary::CheckedArithmetic
