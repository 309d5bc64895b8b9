/*
 * Checks the XML reader from bytes to values: which encodings and documents it accepts, which
 * nodes a path selects, and what text those nodes give. Most cases parse a short document, select
 * nodes with a path and compare their string values through the helpers below. Parsing and
 * selecting both return an optional, so failure stays distinct from an empty result.
 */
#include "Platform/XMLDocument.hpp"
#include "support/ByteText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::bytesOf;

// Lets the cases write documents as string literals, although the reader itself takes bytes.
std::optional<XMLDocument> parse(std::string_view text) { return XMLDocument::parse(bytesOf(text)); }

// The string values of what the expression selects; one entry "no query" when it fails.
std::vector<std::string> values(const XMLDocument& document, std::string_view xpath) {
    const auto nodes = document.select(xpath);
    // A failed query must not look like one that found nothing, which gives an empty list.
    if (!nodes) return {"no query"};
    std::vector<std::string> found;
    for (const auto& node : *nodes) found.push_back(node.stringValue());
    return found;
}

// A document in UTF-16 code units, with or without a byte-order mark.
Bytes utf16(std::u16string_view text, bool littleEndian, bool mark) {
    // The bytes are put together by hand so that the result does not depend on the byte order of
    // the machine: é, 0x00E9, becomes E9 00 in little-endian and 00 E9 in big-endian order.
    Bytes bytes;
    if (mark) bytes = littleEndian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
    for (const char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(littleEndian ? low : high);
        bytes.push_back(littleEndian ? high : low);
    }
    return bytes;
}

TEST(XMLDocument, StringValuesJoinDescendantTextAndCommentsAreKept) {
    const auto document =
        parse("<?xml version=\"1.0\"?>\n<a><!-- first --><b n=\"1 &amp; 2\">one <i>two</i><![CDATA[ <three>]]></b>"
              "<b>x</b><c><!-- nested --></c></a><!-- after -->");
    ASSERT_TRUE(document);
    // The value joins "one ", the text of the nested i and the CDATA section, whose angle bracket
    // is plain text.
    EXPECT_EQ(values(*document, "/a/b"), (std::vector<std::string>{"one two <three>", "x"}));
    // Just the comment directly inside a is selected, neither the nested one nor the one after the
    // root.
    EXPECT_EQ(values(*document, "/a/comment()"), std::vector<std::string>{" first "});
    EXPECT_EQ(values(*document, "/a/missing"), std::vector<std::string>{});
    EXPECT_EQ(values(*document, "/a/b["), std::vector<std::string>{"no query"});
    // The expression is valid but yields a number, not nodes, and select answers that like a
    // failure.
    EXPECT_EQ(values(*document, "count(/a/b)"), std::vector<std::string>{"no query"});

    // The node is copied out of the list, which is a temporary and ends with this statement.
    const auto b = document->select("/a/b")->front();
    EXPECT_TRUE(b.isElement());
    EXPECT_EQ(b.attribute("n"), "1 & 2");
    EXPECT_EQ(b.attribute("m"), std::nullopt);
    EXPECT_EQ(b.firstChildElement("i")->stringValue(), "two");
    EXPECT_EQ(b.firstChildElement("j"), std::nullopt);
    const auto comment = document->select("/a/comment()")->front();
    EXPECT_TRUE(comment.isComment());
    EXPECT_EQ(comment.attribute("n"), std::nullopt);
}

TEST(XMLDocument, PlainChildPathsSelectWhatTheXPathEngineSelects) {
    // Plain paths are walked directly; the same steps spelled with their axis go
    // through the engine. Both must give the same nodes in the same order.
    const auto document = parse("<!-- before --><a><!-- one --><b>1<b>nested</b></b><c-d.e>2</c-d.e>"
                                "<x:b>prefixed</x:b><b>3<c>4</c><!-- inner --></b>text<!-- two --><B>upper</B>"
                                "<b><c>5</c><c>6</c></b></a><!-- after -->");
    ASSERT_TRUE(document);
    const struct {
        const char* plain;
        const char* spelled;
    } cases[] = {
        {"/a/b", "/child::a/child::b"},
        {"/a/b/c", "/child::a/child::b/child::c"},
        {"/a/b/b", "/child::a/child::b/child::b"},
        {"/a/c-d.e", "/child::a/child::c-d.e"},
        {"/a/comment()", "/child::a/child::comment()"},
        {"/a/b/comment()", "/child::a/child::b/child::comment()"},
        {"/comment()", "/child::comment()"},
        {"/a", "/child::a"},
        {"/b", "/child::b"},
        {"/a/B", "/child::a/child::B"},
    };
    for (const auto& c : cases) {
        // If both queries failed, both sides would be "no query" and compare equal; the assertion
        // on plain and spelled below rules that out.
        EXPECT_EQ(values(*document, c.plain), values(*document, c.spelled)) << c.plain;
        const auto plain = document->select(c.plain);
        const auto spelled = document->select(c.spelled);
        ASSERT_TRUE(plain && spelled) << c.plain;
        ASSERT_EQ(plain->size(), spelled->size()) << c.plain;
        // Equal strings could still come from nodes of different kinds, so the kinds are compared
        // as well.
        for (std::size_t i = 0; i < plain->size(); ++i) EXPECT_EQ((*plain)[i].kind(), (*spelled)[i].kind()) << c.plain;
    }
    // Comparing two routes cannot show a fault they share, so a few results are also given
    // outright.
    EXPECT_EQ(values(*document, "/a/b/c"), (std::vector<std::string>{"4", "5", "6"}));
    // The prefix x is never bound to a namespace in this document, yet the path finds the element
    // by its prefixed name.
    EXPECT_EQ(values(*document, "/a/x:b"), std::vector<std::string>{"prefixed"});
    // Not plain: left to the engine.
    EXPECT_EQ(values(*document, "/a/b[2]"), std::vector<std::string>{"34"});
    EXPECT_EQ(values(*document, "//c"), (std::vector<std::string>{"4", "5", "6"}));
}

TEST(XMLDocument, TrimmedValuesAreTheTrimmedStringValuesAndChildrenWalkInDocumentOrder) {
    // ASCII pieces are trimmed where they lie, anything else the long way: both as
    // trimming the string value would, absent when it is blank.
    const auto document = parse("<a>"
                                "<t>\n  Plain name \t</t><t>\x0B\x0C</t><t/><t><![CDATA[  data ]]></t>"
                                "<t> one <i>two</i> </t><t>\xC2\xA0" "Caf\x65\xCC\x81\xE2\x80\x83</t>"
                                "<t a=\" \xC3\xA9 \"> x<!-- c -->y </t><!-- \xE2\x80\x83note\n -->tail</a>");
    ASSERT_TRUE(document);
    const auto a = document->select("/a")->front();
    std::vector<std::optional<std::string>> walked;
    std::vector<XMLDocument::Node::Kind> kinds;
    // The walk ends when nextSibling is absent, after seven elements, one comment and one text.
    for (auto child = a.firstChild(); child; child = child->nextSibling()) {
        walked.push_back(child->trimmedValue());
        kinds.push_back(child->kind());
    }
    using Kind = XMLDocument::Node::Kind;
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::element, Kind::element, Kind::element, Kind::element, Kind::element,
                                        Kind::element, Kind::element, Kind::comment, Kind::text}));
    // Vertical tab and form feed count as blank, as do the no-break space and the em space. Blank
    // and empty elements are both absent. A comment inside an element adds nothing, so x and y
    // join, while the comment that is a child of a gives its own text.
    EXPECT_EQ(walked, (std::vector<std::optional<std::string>>{
                          "Plain name", std::nullopt, std::nullopt, "data", "one two", "Caf\xC3\xA9", "xy",
                          "note", "tail"}));
    // Only elements of exactly the name; attributes trim too, and have no children.
    const auto first = a.firstChild();
    EXPECT_TRUE(first->isElementNamed("t"));
    EXPECT_FALSE(first->isElementNamed("T"));
    EXPECT_FALSE(first->isElementNamed("tt"));
    // A text node is not an element with an empty name.
    EXPECT_FALSE(first->firstChild()->isElementNamed(""));
    EXPECT_EQ(first->firstChild()->nextSibling(), std::nullopt);
    const auto attribute = document->select("/a/t/@a")->front();
    EXPECT_EQ(attribute.trimmedValue(), "\xC3\xA9");
    EXPECT_EQ(attribute.firstChild(), std::nullopt);
}

TEST(XMLDocument, TextsComeOutInNFC) {
    // "é" as e and a combining acute, in a text and an attribute.
    const auto document = parse("<a><b n=\"e\xCC\x81\">Caf\x65\xCC\x81</b></a>");
    ASSERT_TRUE(document);
    const auto b = document->select("/a/b")->front();
    EXPECT_EQ(b.stringValue(), "Caf\xC3\xA9");
    EXPECT_EQ(b.attribute("n"), "\xC3\xA9");
}

TEST(XMLDocument, EncodingComesFromTheMarkElseTheDeclaration) {
    const std::string cafe = "Caf\xC3\xA9";
    struct Case {
        std::string label;
        Bytes bytes;
    };
    // Each row spells the same content in another way, so a single expected value serves them all.
    // In the two UTF-16 rows without a mark the declaration does not tell the byte order, so that
    // has to come from the bytes themselves.
    const std::vector<Case> cases{
        {"UTF-8 with a mark", bytesOf("\xEF\xBB\xBF<a><b>Caf\xC3\xA9</b></a>")},
        {"UTF-8 declared", bytesOf("<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b>Caf\xC3\xA9</b></a>")},
        {"ISO-8859-1 declared", bytesOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>Caf\xE9</b></a>")},
        {"Latin-1 in single quotes", bytesOf("<?xml version='1.0' encoding = 'latin1'?><a><b>Caf\xE9</b></a>")},
        {"UTF-16LE with a mark", utf16(u"<a><b>Caf\u00E9</b></a>", true, true)},
        {"UTF-16BE with a mark", utf16(u"<a><b>Caf\u00E9</b></a>", false, true)},
        {"UTF-16LE declared", utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><b>Caf\u00E9</b></a>", true, false)},
        {"UTF-16BE declared", utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><b>Caf\u00E9</b></a>", false, false)},
        // The mark wins over what the declaration says.
        {"UTF-8 mark, Latin-1 declared",
         bytesOf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>Caf\xC3\xA9</b></a>")},
    };
    for (const auto& c : cases) {
        const auto document = XMLDocument::parse(c.bytes);
        ASSERT_TRUE(document) << c.label;
        EXPECT_EQ(values(*document, "/a/b"), std::vector<std::string>{cafe}) << c.label;
    }
}

TEST(XMLDocument, OtherEncodingsInvalidBytesAndIllFormedDocumentsAreUnreadable) {
    Bytes unpairedSurrogate = utf16(u"<a><b>x</b></a>", true, true);
    // Offset 8 is past the two bytes of the mark and the three units of <a>, so the new unit,
    // 0xD800, lands on a unit boundary. The length stays even, and the lone surrogate is the sole
    // fault.
    unpairedSurrogate.insert(unpairedSurrogate.begin() + 8, {0x00, 0xD8});
    // Rows are kept well formed apart from the fault named in their label: the odd-length one is a
    // complete <a/> with one byte too many.
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"invalid UTF-8", bytesOf("<a><b>Caf\xE9</b></a>")},
        {"UTF-8 declared, Latin-1 bytes", bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>")},
        {"an encoding not read here", bytesOf("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>x</a>")},
        {"UTF-16 declared in 8 bits", bytesOf("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>")},
        {"odd UTF-16 length", Bytes{0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0, 0}},
        {"unpaired surrogate", unpairedSurrogate},
        {"NUL", Bytes{'<', 'a', '>', 0, '<', '/', 'a', '>'}},
        {"mismatched tags", bytesOf("<a><b>x</c></a>")},
        {"unclosed root", bytesOf("<a><b>x</b>")},
        {"no root", bytesOf("  ")},
        {"empty", Bytes{}},
    };
    for (const auto& [label, bytes] : cases) EXPECT_FALSE(XMLDocument::parse(bytes)) << label;
}

TEST(XMLDocument, NoDTDIsReadAndOnlyPredefinedEntitiesExpand) {
    const auto document = parse("<!DOCTYPE a [<!ENTITY boom \"BOOM\">]><a><b>&boom;|&lt;&#233;&#x41;</b></a>");
    ASSERT_TRUE(document);
    // The entity declared in the DOCTYPE stays as written, while &lt; and the character references
    // are replaced. The literal is split because the A would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(values(*document, "/a/b"), std::vector<std::string>{"&boom;|<\xC3\xA9"
                                                                  "A"});
}

TEST(XMLDocument, DocumentsOverSixteenMebibytesAreNotRead) {
    const std::string head = "<a><!--";
    const std::string tail = "--></a>";
    // The filler brings the document to exactly maximumSize bytes: head and tail take seven each,
    // so it is 14 shorter than the limit.
    std::string text = head + std::string(XMLDocument::maximumSize - head.size() - tail.size(), 'x') + tail;
    EXPECT_TRUE(XMLDocument::parse(bytesOf(text)));
    // One more letter inside the comment keeps the document well formed, so its size is the one
    // reason left to refuse it.
    text.insert(head.size(), "x");
    EXPECT_FALSE(XMLDocument::parse(bytesOf(text)));
}

} // namespace
} // namespace tessary
