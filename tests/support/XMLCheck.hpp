#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict XML 1.0 reading of a document, for checking that written
// documents are well-formed and carry the texts meant.
namespace tessary::XMLCheck {

struct Parsed {
    std::string error;      // empty when the document is well-formed
    std::string rootName;
    // Each element in document order with its attributes ("name=value", in order)
    // and its own character data, entities resolved.
    struct Element {
        std::string name;
        std::vector<std::string> attributes;
        std::string text;
    };
    std::vector<Element> elements;
    std::vector<std::string> comments;

    [[nodiscard]] bool wellFormed() const { return error.empty(); }
    // The texts of every element of that name, in order.
    [[nodiscard]] std::vector<std::string> texts(std::string_view name) const;
};

[[nodiscard]] Parsed parse(std::string_view document);

} // namespace tessary::XMLCheck
