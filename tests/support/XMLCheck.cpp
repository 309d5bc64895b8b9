#include "support/XMLCheck.hpp"

#include <expat.h>

#include <memory>

namespace tessary::XMLCheck {
namespace {

struct State {
    Parsed result;
    std::vector<std::size_t> open; // indices into result.elements
};

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<State*>(data);
    Parsed::Element element{.name = name, .attributes = {}, .text = {}};
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) element.attributes.push_back(std::string(a[0]) + "=" + a[1]);
    if (state->result.elements.empty()) state->result.rootName = name;
    state->open.push_back(state->result.elements.size());
    state->result.elements.push_back(std::move(element));
}

void onEnd(void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); }

void onText(void* data, const XML_Char* text, int length) {
    auto* state = static_cast<State*>(data);
    if (state->open.empty()) return;
    state->result.elements[state->open.back()].text.append(text, static_cast<std::size_t>(length));
}

void onComment(void* data, const XML_Char* text) { static_cast<State*>(data)->result.comments.emplace_back(text); }

} // namespace

std::vector<std::string> Parsed::texts(std::string_view name) const {
    std::vector<std::string> out;
    for (const Element& element : elements) {
        if (element.name == name) out.push_back(element.text);
    }
    return out;
}

Parsed parse(std::string_view document) {
    State state;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetCommentHandler(parser.get(), onComment);
    if (XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_ERROR) {
        state.result.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(parser.get()));
    }
    return state.result;
}

} // namespace tessary::XMLCheck
