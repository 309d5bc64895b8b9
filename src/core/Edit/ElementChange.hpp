#pragma once

#include <utility>
#include <variant>

namespace tessary {

// What a write does to one part of a file: leaves it as it is, takes it out, or
// puts a new value in its place.
template <typename T>
struct ElementChange {
    struct Keep {
        bool operator==(const Keep&) const = default;
    };
    struct Remove {
        bool operator==(const Remove&) const = default;
    };
    struct Replace {
        T value;
        bool operator==(const Replace&) const = default;
    };

    std::variant<Keep, Remove, Replace> value;

    [[nodiscard]] static ElementChange keep() { return {Keep{}}; }
    [[nodiscard]] static ElementChange remove() { return {Remove{}}; }
    [[nodiscard]] static ElementChange replace(T replacement) { return {Replace{std::move(replacement)}}; }

    [[nodiscard]] bool isKeep() const noexcept { return std::holds_alternative<Keep>(value); }
    [[nodiscard]] bool isRemove() const noexcept { return std::holds_alternative<Remove>(value); }
    // The new value; null unless the part is replaced.
    [[nodiscard]] const T* replacement() const noexcept {
        const auto* replaced = std::get_if<Replace>(&value);
        return replaced != nullptr ? &replaced->value : nullptr;
    }

    bool operator==(const ElementChange&) const = default;
};

} // namespace tessary
