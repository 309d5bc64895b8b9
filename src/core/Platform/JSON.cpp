/*
 * Parses JSON text into a node tree and hands out typed, checked views of it. Document owns the
 * tree; Value and Object hold only an untyped pointer into it and a pointer to a key path. Each
 * typed read tests the node's type first and goes through Value::fail on a mismatch, which turns
 * the path chain into text and throws JSONError.
 */
#include "Platform/JSON.hpp"

#include "Platform/Text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

std::string describedFailure(const std::string& keyPath, const std::string& reason) {
    return keyPath.empty() ? reason : keyPath + ": " + reason;
}

} // namespace

// Both messages are built before the strings are moved, because the base class is initialised
// ahead of the members.
JSONError::JSONError(std::string keyPath, std::string reason)
    : Error(describedFailure(keyPath, reason), describedFailure(keyPath, reason)),
      keyPath_(std::move(keyPath)),
      reason_(std::move(reason)) {}

namespace JSON {

namespace {

using Node = nlohmann::json;

// The header keeps nodes as void pointers so that it needs no nlohmann include; callers must rule
// out null first.
const Node& nodeAt(const void* node) noexcept { return *static_cast<const Node*>(node); }

bool isASCII(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// Recurses to the root and appends one step per level: member "results", element 3, member "type"
// gives "results[3].type". The root adds nothing, so the first key gets no leading dot.
std::string KeyPath::text() const {
    std::string prefix = parent == nullptr ? std::string() : parent->text();
    if (isIndex) return prefix + "[" + std::to_string(index) + "]";
    if (parent == nullptr && key.empty()) return prefix;
    if (prefix.empty()) return std::string(key);
    return prefix + "." + std::string(key);
}

bool Value::isMissingOrNull() const noexcept { return node_ == nullptr || nodeAt(node_).is_null(); }

bool Value::isString() const noexcept { return node_ != nullptr && nodeAt(node_).is_string(); }

void Value::fail(std::string reason) const { throw JSONError(path_->text(), std::move(reason)); }

std::string Value::string() const {
    if (isMissing() || !nodeAt(node_).is_string()) fail("expected a string");
    const auto& text = nodeAt(node_).get_ref<const Node::string_t&>();
    // The parser has checked the UTF-8; ASCII is already NFC, and most answers are.
    if (isASCII(text)) return text;
    return Text::nfc(text);
}

// The parser stores a number as signed, unsigned or floating, so each form has its own range check
// before the conversion to int64.
std::int64_t Value::integer() const {
    if (isMissing()) fail("expected an integer");
    const Node& node = nodeAt(node_);
    switch (node.type()) {
    case Node::value_t::number_integer:
        return node.get<std::int64_t>();
    case Node::value_t::number_unsigned: {
        const auto unsignedValue = node.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail("integer out of range");
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    case Node::value_t::number_float: {
        const double d = node.get<double>();
        // 1e3 equals its truncation and passes; 1920.5 truncates to 1920 and is refused.
        if (d != std::trunc(d)) fail("expected an integer");
        // Strictly inside ±2^63: integer text just beyond int64's range reaches us
        // as a float rounded to -2^63, which cannot be told from -2^63 itself.
        constexpr double bound = 9223372036854775808.0;
        if (!(d > -bound && d < bound)) fail("integer out of range");
        return static_cast<std::int64_t>(d);
    }
    case Node::value_t::null:
    case Node::value_t::object:
    case Node::value_t::array:
    case Node::value_t::string:
    case Node::value_t::boolean:
    case Node::value_t::binary:
    case Node::value_t::discarded:
        break;
    }
    fail("expected an integer");
}

// Accepts integers too; those beyond 2^53 may be rounded to the nearest double.
double Value::number() const {
    if (isMissing() || !nodeAt(node_).is_number()) fail("expected a number");
    return nodeAt(node_).get<double>();
}

bool Value::boolean() const {
    if (isMissing() || !nodeAt(node_).is_boolean()) fail("expected true or false");
    return nodeAt(node_).get<bool>();
}

Object Value::object() const {
    if (isMissing() || !nodeAt(node_).is_object()) fail("expected an object");
    return Object(node_, *path_);
}

std::size_t Value::arraySize() const {
    if (isMissing() || !nodeAt(node_).is_array()) fail("expected an array");
    return nodeAt(node_).size();
}

// Nothing is checked here: call arraySize() first, which proves the node is an array and gives the
// limit for position. A type error thrown inside would end the program, as the function is
// noexcept.
Value Value::element(std::size_t position, const KeyPath& elementPath) const noexcept {
    return Value(&nodeAt(node_).get_ref<const Node::array_t&>()[position], elementPath);
}

Value Object::member(std::string_view key, const KeyPath& memberPath) const noexcept {
    const auto& members = nodeAt(node_).get_ref<const Node::object_t&>();
    const auto found = members.find(key);
    return Value(found == members.end() ? nullptr : &found->second, memberPath);
}

struct Document::Storage {
    Node root;
};

Document::Document(std::unique_ptr<Storage> storage) noexcept : storage_(std::move(storage)) {}
// Defined here because destroying the unique_ptr needs the complete Storage. Moving a Document
// leaves the tree at its heap address, so values already taken from it stay valid while the new
// owner lives.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

bool isObjectOrArray(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    // Blank text stops at the npos test, before any indexing; a bare 12 is refused by its first
    // character without parsing.
    if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return false;
    return Node::accept(text);
}

Document Document::parse(std::string_view text) {
    auto storage = std::make_unique<Storage>();
    try {
        storage->root = Node::parse(text);
    } catch (const Node::parse_error& error) {
        // Library exceptions become JSONError with an empty path, since the fault concerns the
        // whole document.
        throw JSONError({}, "not valid JSON (at byte " + std::to_string(error.byte) + ")");
    } catch (const Node::out_of_range&) {
        // A number too large for a double ("1e999").
        throw JSONError({}, "not valid JSON (a number out of range)");
    }
    return Document(std::move(storage));
}

Value Document::root(const KeyPath& rootPath) const noexcept { return Value(&storage_->root, rootPath); }

} // namespace JSON
} // namespace tessary
