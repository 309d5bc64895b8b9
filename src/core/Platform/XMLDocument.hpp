#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

namespace tessary {

// An XML document held whole for XPath queries (pugixml), for documents that
// come from outside: NFO files lying beside a video. Comments are kept, since
// they carry marks. No DTD is read and no entity but the five predefined ones
// and character references is expanded. The encoding is taken from a byte-order
// mark, else from the declaration: UTF-8 (the default), UTF-16 or ISO-8859-1;
// any other, and any byte sequence invalid in it, makes the document unreadable.
// Every text handed out is NFC. A parsed document is only read, so it may be
// queried from several threads at once.
class XMLDocument final {
public:
    // A larger document is not read at all.
    static constexpr std::uint64_t maximumSize = std::uint64_t{16} << 20;

    // One node of the document; valid while its document lives.
    class Node {
    public:
        enum class Kind { element, text, comment, attribute, other };

        [[nodiscard]] Kind kind() const noexcept { return kind_; }
        [[nodiscard]] bool isElement() const noexcept { return kind_ == Kind::element; }
        [[nodiscard]] bool isComment() const noexcept { return kind_ == Kind::comment; }
        // The XPath string value: for an element all the text of its
        // descendants in document order, for the others their own text.
        [[nodiscard]] std::string stringValue() const;
        // The named attribute of an element; absent for other nodes.
        [[nodiscard]] std::optional<std::string> attribute(std::string_view name) const;
        // The element's first child element of that name.
        [[nodiscard]] std::optional<Node> firstChildElement(std::string_view name) const;
        // The string value trimmed of white space and newlines; absent when
        // nothing remains. The same as trimming stringValue(), made without
        // copying the usual single piece of ASCII text more than once.
        [[nodiscard]] std::optional<std::string> trimmedValue() const;
        // Walking an element's children in document order: elements, texts,
        // comments and the rest (as other). Absent past the last one, and for
        // nodes that have none or are attributes.
        [[nodiscard]] std::optional<Node> firstChild() const;
        [[nodiscard]] std::optional<Node> nextSibling() const;
        // Whether the node is an element of exactly that name.
        [[nodiscard]] bool isElementNamed(std::string_view name) const noexcept;
        // The element's name; empty for other nodes. Valid while its document lives.
        [[nodiscard]] std::string_view elementName() const noexcept;

    private:
        friend class XMLDocument;
        Node(Kind kind, pugi::xml_node_struct* node, pugi::xml_attribute_struct* attribute) noexcept
            : kind_(kind), node_(node), attribute_(attribute) {}

        Kind kind_;
        pugi::xml_node_struct* node_;
        pugi::xml_attribute_struct* attribute_;
    };

    // Absent when the bytes are over maximumSize, in an encoding not read here,
    // invalid in their encoding, or not a document the parser accepts. Bytes
    // handed over in UTF-8 become the document's own, uncopied.
    [[nodiscard]] static std::optional<XMLDocument> parse(Bytes bytes);

    // The nodes the XPath expression selects, in document order; absent when the
    // expression is not valid XPath or does not give a node set.
    [[nodiscard]] std::optional<std::vector<Node>> select(std::string_view xpath) const;

    XMLDocument(XMLDocument&&) noexcept;
    XMLDocument& operator=(XMLDocument&&) noexcept;
    ~XMLDocument();

private:
    struct Parsed;
    explicit XMLDocument(std::unique_ptr<Parsed> parsed) noexcept;

    std::unique_ptr<Parsed> parsed_;
};

} // namespace tessary
