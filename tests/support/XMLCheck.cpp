/*
 * Flattens the reader's callbacks into one list of elements in document order, which can then be
 * searched by exact name.
 */
#include "support/XMLCheck.hpp"

#include "Platform/XMLReader.hpp"

namespace tessary::XMLCheck {

std::vector<std::string> Parsed::texts(std::string_view name) const {
    std::vector<std::string> out;
    for (const Element& element : elements) {
        if (element.name == name) out.push_back(element.text);
    }
    return out;
}

Parsed parse(std::string_view document) {
    Parsed result;
    // Indices survive the reallocation that growing the vector may cause; pointers would not.
    std::vector<std::size_t> open; // indices into result.elements
    const auto error = XMLReader::read(
        document,
        {.elementStarted =
             [&](std::string_view name, const std::vector<XMLReader::Attribute>& attributes) {
                 Parsed::Element element{.name = std::string(name), .attributes = {}, .text = {}};
                 for (const auto& attribute : attributes) element.attributes.push_back(attribute.name + "=" + attribute.value);
                 if (result.elements.empty()) result.rootName = name;
                 // Taken before the push_back below, so the size is the new element's index.
                 open.push_back(result.elements.size());
                 result.elements.push_back(std::move(element));
             },
         .text =
             [&](std::string_view text) {
                 // Appends, since child elements split text: x, then child b holding y, then z
                 // gives the parent xz and b y.
                 if (!open.empty()) result.elements[open.back()].text.append(text);
             },
         .elementEnded = [&](std::string_view) { open.pop_back(); },
         .comment = [&](std::string_view text) { result.comments.emplace_back(text); }});
    // Whatever was gathered before the error stays in the result.
    if (error) result.error = error->reason + " at line " + std::to_string(error->line);
    return result;
}

} // namespace tessary::XMLCheck
