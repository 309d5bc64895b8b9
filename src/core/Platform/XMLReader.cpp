/*
 * Feeds a document to expat and hands its events to the caller's functions. read owns the parser
 * and a Session on its stack, whose address expat passes to the static handlers. They reach the
 * caller through guarded, which stores an exception in the Session for read to throw again. A
 * syntax error comes back instead as the parser's status and becomes the returned value.
 */
#include "Platform/XMLReader.hpp"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace tessary::XMLReader {
namespace {

// The events under the C parser: an exception stops the parser and is thrown
// again once it has returned, so it never passes through the parser's frames.
struct Session {
    XML_Parser parser;
    const Events& events;
    std::exception_ptr failure;

    template <typename F>
    static void guarded(void* data, F&& f) {
        auto& self = *static_cast<Session*>(data);
        // Expat may still deliver an event after a stop, such as the end of an empty element whose
        // start threw; the first exception is kept and the caller hears nothing more.
        if (self.failure) return;
        try {
            f(self.events);
        } catch (...) {
            self.failure = std::current_exception();
            // XML_FALSE makes the stop final, so the running XML_Parse returns an error status and
            // the loop in read ends.
            XML_StopParser(self.parser, XML_FALSE);
        }
    }

    static void XMLCALL started(void* data, const XML_Char* name, const XML_Char** attributes) {
        guarded(data, [&](const Events& on) {
            if (!on.elementStarted) return;
            std::vector<Attribute> list;
            for (const XML_Char** a = attributes; *a != nullptr; a += 2) list.push_back({a[0], a[1]});
            on.elementStarted(name, list);
        });
    }
    static void XMLCALL ended(void* data, const XML_Char* name) {
        guarded(data, [&](const Events& on) {
            if (on.elementEnded) on.elementEnded(name);
        });
    }
    static void XMLCALL characters(void* data, const XML_Char* text, int length) {
        guarded(data, [&](const Events& on) {
            if (on.text) on.text(std::string_view(text, static_cast<std::size_t>(length)));
        });
    }
    static void XMLCALL commented(void* data, const XML_Char* text) {
        guarded(data, [&](const Events& on) {
            if (on.comment) on.comment(text);
        });
    }
};

} // namespace

std::optional<SyntaxError> read(std::string_view document, const Events& events) {
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    Session session{.parser = parser.get(), .events = events, .failure = nullptr};
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(parser.get(), &Session::started, &Session::ended);
    XML_SetCharacterDataHandler(parser.get(), &Session::characters);
    XML_SetCommentHandler(parser.get(), &Session::commented);

    // The parser takes an int's worth of bytes at a time.
    constexpr std::size_t chunkSize = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    for (std::size_t offset = 0;;) {
        // A document of 2.5 MiB goes in as 1, 1 and 0.5 MiB, the third marked last; an empty one
        // still makes one final call, which expat answers with an error for want of an element.
        const std::size_t length = std::min(chunkSize, document.size() - offset);
        const bool last = offset + length == document.size();
        status = XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        if (status != XML_STATUS_OK || last) break;
        offset += length;
    }
    // Must come before the status check: a stopped parser also reports an error, and the caller's
    // exception would turn into a SyntaxError.
    if (session.failure) std::rethrow_exception(session.failure);
    if (status == XML_STATUS_OK) return std::nullopt;
    return SyntaxError{.reason = XML_ErrorString(XML_GetErrorCode(parser.get())),
                       .line = static_cast<std::uint64_t>(XML_GetCurrentLineNumber(parser.get()))};
}

} // namespace tessary::XMLReader
