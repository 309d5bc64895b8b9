#pragma once

#include "Platform/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tessary {

// A document that is not JSON, or a value that is not what its reader asked for:
// where (the key path, such as "results[3].release_dates[0].type"; empty for the
// whole document) and why.
class JSONError : public Error {
public:
    JSONError(std::string keyPath, std::string reason);

    [[nodiscard]] const std::string& keyPath() const noexcept { return keyPath_; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

private:
    std::string keyPath_;
    std::string reason_;
};

// A strict, typed reader of JSON documents (over nlohmann-json). Nothing is
// defaulted or converted:
// - a required member must be present, not null and of the asked type;
// - an optional member that is missing or null is absent; [] and "" stay empty;
// - an integer is a JSON number without a fraction that fits 64 signed bits
//   (7.0 and 1e3 are integers; 1920.5, true and "7" are not);
// - a number is any JSON number;
// - members a reader does not ask for are ignored; keys match exactly.
// Text comes out in NFC. The first failure throws JSONError with its key path.
//
// A record type T is read by a function found by argument-dependent lookup:
//   T decodeJSON(const JSON::Object& object, JSON::Tag<T>);
namespace JSON {

template <typename T>
struct Tag {};

// Where a value sits in its document: a chain of steps on the readers' stack,
// turned into text only when a read fails.
struct KeyPath {
    const KeyPath* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    [[nodiscard]] KeyPath member(std::string_view name) const noexcept { return {this, name, 0, false}; }
    [[nodiscard]] KeyPath element(std::size_t position) const noexcept { return {this, {}, position, true}; }
    [[nodiscard]] std::string text() const;
};

class Object;

// One value of a parsed document (or a missing member), seen at its key path.
// Both the document and the path must outlive it.
class Value {
public:
    Value(const void* node, const KeyPath& path) noexcept : node_(node), path_(&path) {}

    [[nodiscard]] bool isMissing() const noexcept { return node_ == nullptr; }
    [[nodiscard]] bool isMissingOrNull() const noexcept;
    // For a member that may come in more than one type.
    [[nodiscard]] bool isString() const noexcept;
    [[nodiscard]] const KeyPath& path() const noexcept { return *path_; }

    [[nodiscard]] std::string string() const;
    [[nodiscard]] std::int64_t integer() const;
    [[nodiscard]] double number() const;
    [[nodiscard]] bool boolean() const;
    [[nodiscard]] Object object() const;
    [[nodiscard]] std::size_t arraySize() const;
    // The entry at position (below arraySize()), seen at the given path.
    [[nodiscard]] Value element(std::size_t position, const KeyPath& elementPath) const noexcept;

    [[noreturn]] void fail(std::string reason) const;

private:
    const void* node_;
    const KeyPath* path_;
};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

// Reads a value as T: text, integer, number, Boolean, a list of any of these,
// or a record through its decodeJSON.
template <typename T>
T read(const Value& value);

// A JSON object, seen at its key path.
class Object {
public:
    Object(const void* node, const KeyPath& path) noexcept : node_(node), path_(&path) {}

    template <typename T>
    [[nodiscard]] T required(std::string_view key) const {
        const KeyPath path = path_->member(key);
        const Value value = member(key, path);
        if (value.isMissing()) value.fail("missing required key");
        return read<T>(value);
    }

    template <typename T>
    [[nodiscard]] std::optional<T> optional(std::string_view key) const {
        const KeyPath path = path_->member(key);
        const Value value = member(key, path);
        if (value.isMissingOrNull()) return std::nullopt;
        return read<T>(value);
    }

    [[nodiscard]] const KeyPath& path() const noexcept { return *path_; }

    // The member of that key (missing when there is none), seen at the given path,
    // for a reader that looks at its type before reading it.
    [[nodiscard]] Value member(std::string_view key, const KeyPath& memberPath) const noexcept;

private:

    const void* node_;
    const KeyPath* path_;
};

template <typename T>
T read(const Value& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.string();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return value.integer();
    } else if constexpr (std::is_same_v<T, double>) {
        return value.number();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.boolean();
    } else if constexpr (IsList<T>::value) {
        const std::size_t count = value.arraySize();
        T list;
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const KeyPath path = value.path().element(i);
            list.push_back(read<typename T::value_type>(value.element(i, path)));
        }
        return list;
    } else {
        return decodeJSON(value.object(), Tag<T>{});
    }
}

// A parsed document; its values are read through root().
class Document {
public:
    // Throws JSONError (empty key path) when the text is not one JSON value.
    [[nodiscard]] static Document parse(std::string_view text);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    [[nodiscard]] Value root(const KeyPath& rootPath) const noexcept;

private:
    struct Storage;
    explicit Document(std::unique_ptr<Storage> storage) noexcept;
    std::unique_ptr<Storage> storage_;
};

// Whether the text is one JSON object or array (not a bare number, text or
// literal), checked without building a document.
[[nodiscard]] bool isObjectOrArray(std::string_view text);

// Parses the text and reads the whole document as T.
template <typename T>
[[nodiscard]] T decode(std::string_view text) {
    const Document document = Document::parse(text);
    const KeyPath rootPath;
    return read<T>(document.root(rootPath));
}

} // namespace JSON
} // namespace tessary
