#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A strict XML 1.0 reader (expat) that reports a document as events, in
// document order: an element's start with its attributes, character data (in
// pieces: one run of text may come in several calls), an element's end, a
// comment. Entities are resolved; the bytes are read as UTF-8 whatever the
// document declares.
namespace tessary::XMLReader {

struct Attribute {
    std::string name;
    std::string value;
    bool operator==(const Attribute&) const = default;
};

// An empty function leaves that event out.
struct Events {
    std::function<void(std::string_view name, const std::vector<Attribute>& attributes)> elementStarted;
    std::function<void(std::string_view text)> text;
    std::function<void(std::string_view name)> elementEnded;
    std::function<void(std::string_view text)> comment;
};

// Where a document stops being well-formed.
struct SyntaxError {
    std::string reason;
    std::uint64_t line = 0; // from 1
    bool operator==(const SyntaxError&) const = default;
};

// Reads the whole document, reporting each event until the end or the first
// error, which is returned (the events before it were reported). An exception
// thrown by an event stops the reading and is thrown again from here.
[[nodiscard]] std::optional<SyntaxError> read(std::string_view document, const Events& events);

} // namespace tessary::XMLReader
