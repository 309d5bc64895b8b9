/*
 * Feeds literal XML to the reader and compares the events it reports. Recorder writes the
 * callbacks into one shared list of strings, so a single vector comparison checks content and
 * order together. The second test brings its own handlers, to throw from inside a callback.
 */
#include "Platform/XMLReader.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Each event as one line, text pieces joined, so that the order shows.
struct Recorder {
    std::vector<std::string> events;

    // The lambdas capture this, so the Recorder must stay in place until the read has returned.
    XMLReader::Events handlers() {
        return {.elementStarted =
                    [this](std::string_view name, const std::vector<XMLReader::Attribute>& attributes) {
                        std::string line = "<" + std::string(name);
                        for (const auto& attribute : attributes) line += " " + attribute.name + "=" + attribute.value;
                        events.push_back(line + ">");
                    },
                .text =
                    [this](std::string_view text) {
                        // Text extends the last entry until another event comes between, so T, the
                        // accented letter and the decoded &lt; make one entry however the reader
                        // splits them.
                        if (events.empty() || !events.back().starts_with("text:")) events.emplace_back("text:");
                        events.back().append(text);
                    },
                .elementEnded = [this](std::string_view name) { events.push_back("</" + std::string(name) + ">"); },
                .comment = [this](std::string_view text) { events.push_back("comment:" + std::string(text)); }};
    }
};

TEST(XMLReader, ReportsEventsInOrderAndStopsAtTheFirstError) {
    Recorder recorder;
    // The declaration names ISO-8859-1 but the two bytes C3 A9 must come out unchanged, so the
    // input counts as UTF-8 whatever it declares.
    const auto error = XMLReader::read(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a x=\"1 &amp; 2\"><!-- note --><b>T\xC3\xA9&lt;</b></a>",
        recorder.handlers());
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<a x=1 & 2>", "comment: note ", "<b>", "text:T\xC3\xA9<",
                                                         "</b>", "</a>"}));

    Recorder broken;
    EXPECT_EQ(XMLReader::read("<a>\n<b>one</b>\n<c></a>", broken.handlers()),
              (XMLReader::SyntaxError{.reason = "mismatched tag", .line = 3}));
    // Events before the error stay reported, so c has a start without an end.
    EXPECT_EQ(broken.events, (std::vector<std::string>{"<a>", "text:\n", "<b>", "text:one", "</b>", "text:\n", "<c>"}));
}

TEST(XMLReader, ThrowsAnEventsExceptionAfterTheParserStopped) {
    int started = 0;
    const XMLReader::Events events{.elementStarted =
                                       [&](std::string_view name, const auto&) {
                                           ++started;
                                           if (name == "b") throw std::runtime_error("stop");
                                       },
                                   .text = {},
                                   .elementEnded = {},
                                   .comment = {}};
    EXPECT_THROW((void)XMLReader::read("<a><b/><c/><d/></a>", events), std::runtime_error);
    // Counts a and b; c and d come after the throw and must not be reported.
    EXPECT_EQ(started, 2);
}

} // namespace
} // namespace tessary
