#include "Platform/XMLDocument.hpp"

#include "Platform/Text.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace tessary {
namespace {

enum class Encoding { utf8, utf16LittleEndian, utf16BigEndian, latin1 };

struct Detected {
    Encoding encoding;
    std::size_t bomLength;
};

bool startsWith(ByteView bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Whether every byte is ASCII, looked at eight at a time: such text is NFC as it stands.
bool isASCII(std::string_view text) noexcept {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & highBits) != 0) return false;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
    }
    return true;
}

bool isXMLSpace(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The encoding an ASCII-compatible document's declaration names; absent when it
// names none (or there is no declaration).
std::optional<std::string> declaredEncoding(ByteView bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with("<?xml") || text.size() < 6 || !isXMLSpace(static_cast<std::uint8_t>(text[5]))) {
        return std::nullopt;
    }
    const std::size_t end = text.find("?>");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view declaration = text.substr(5, end - 5);

    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return std::nullopt;
    at += 8;
    const auto skipSpace = [&] {
        while (at < declaration.size() && isXMLSpace(static_cast<std::uint8_t>(declaration[at]))) ++at;
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=') return std::nullopt;
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
    const char quote = declaration[at++];
    const std::size_t close = declaration.find(quote, at);
    if (close == std::string_view::npos) return std::nullopt;
    return asciiLowercased(declaration.substr(at, close - at));
}

// A byte-order mark wins; then the 16-bit form of "<?"; then the declaration,
// UTF-8 when it names no encoding. Absent for an encoding not read here.
std::optional<Detected> detect(ByteView bytes) {
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) return Detected{Encoding::utf8, 3};
    if (startsWith(bytes, {0xFF, 0xFE})) return Detected{Encoding::utf16LittleEndian, 2};
    if (startsWith(bytes, {0xFE, 0xFF})) return Detected{Encoding::utf16BigEndian, 2};
    if (startsWith(bytes, {0x3C, 0x00, 0x3F, 0x00})) return Detected{Encoding::utf16LittleEndian, 0};
    if (startsWith(bytes, {0x00, 0x3C, 0x00, 0x3F})) return Detected{Encoding::utf16BigEndian, 0};

    const auto declared = declaredEncoding(bytes);
    if (!declared || *declared == "utf-8" || *declared == "utf8" || *declared == "us-ascii") {
        return Detected{Encoding::utf8, 0};
    }
    if (*declared == "iso-8859-1" || *declared == "iso_8859-1" || *declared == "iso8859-1" || *declared == "latin1") {
        return Detected{Encoding::latin1, 0};
    }
    // Among them UTF-16 declared for bytes that are not in a 16-bit form.
    return std::nullopt;
}

void appendUTF8(Bytes& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

std::optional<Bytes> fromUTF16(ByteView bytes, bool littleEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](std::size_t index) -> char32_t {
        const std::uint8_t first = bytes[2 * index];
        const std::uint8_t second = bytes[2 * index + 1];
        return littleEndian ? char32_t(first | (second << 8)) : char32_t((first << 8) | second);
    };
    const std::size_t units = bytes.size() / 2;
    Bytes out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units) return std::nullopt;
            const char32_t low = unit(++i);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, c);
    }
    return out;
}

// Every byte is one character in ISO-8859-1, so this reading never fails.
Bytes fromLatin1(ByteView bytes) {
    Bytes out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const std::uint8_t byte : bytes) appendUTF8(out, byte);
    return out;
}

// The document as valid UTF-8 without a byte-order mark, or absent. UTF-8 keeps
// its buffer.
std::optional<Bytes> decoded(Bytes bytes) {
    const auto detected = detect(bytes);
    if (!detected) return std::nullopt;
    const ByteView body = ByteView(bytes).subspan(detected->bomLength);
    std::optional<Bytes> text;
    switch (detected->encoding) {
    case Encoding::utf8:
        if (!Text::isValidUTF8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()))) {
            return std::nullopt;
        }
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(detected->bomLength));
        text = std::move(bytes);
        break;
    case Encoding::utf16LittleEndian:
        text = fromUTF16(body, true);
        break;
    case Encoding::utf16BigEndian:
        text = fromUTF16(body, false);
        break;
    case Encoding::latin1:
        text = fromLatin1(body);
        break;
    }
    // The parser reads a NUL as the end of its text; XML allows none anyway.
    if (text && !text->empty() && std::memchr(text->data(), 0, text->size()) != nullptr) return std::nullopt;
    return text;
}

void appendDescendantText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            out += child.value();
            break;
        case pugi::node_element:
            appendDescendantText(child, out);
            break;
        case pugi::node_null:
        case pugi::node_document:
        case pugi::node_comment:
        case pugi::node_pi:
        case pugi::node_declaration:
        case pugi::node_doctype:
            break;
        }
    }
}

XMLDocument::Node::Kind kindOf(pugi::xml_node_type type) {
    switch (type) {
    case pugi::node_element:
        return XMLDocument::Node::Kind::element;
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return XMLDocument::Node::Kind::text;
    case pugi::node_comment:
        return XMLDocument::Node::Kind::comment;
    case pugi::node_null:
    case pugi::node_document:
    case pugi::node_pi:
    case pugi::node_declaration:
    case pugi::node_doctype:
        break;
    }
    return XMLDocument::Node::Kind::other;
}

// A name test the direct walk below answers exactly as XPath does: a plain name
// without a prefix, which the XPath engine would also compare as it stands.
bool isPlainName(std::string_view name) {
    const auto starting = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto following = [&](char c) { return starting(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    return !name.empty() && starting(name.front()) && std::all_of(name.begin(), name.end(), following);
}

// Whether the expression is an absolute path of child steps by name, the last
// one possibly comment(): the form every NFO reading uses.
bool isChildPath(std::string_view xpath) {
    if (!xpath.starts_with('/')) return false;
    xpath.remove_prefix(1);
    for (;;) {
        const std::size_t slash = xpath.find('/');
        const std::string_view step = xpath.substr(0, slash);
        if (slash == std::string_view::npos) return isPlainName(step) || step == "comment()";
        if (!isPlainName(step)) return false;
        xpath.remove_prefix(slash + 1);
    }
}

// Whether the node is named so, without measuring its name first.
bool isNamed(pugi::xml_node node, std::string_view name) {
    const char* own = node.name();
    for (const char c : name) {
        // No name holds a NUL, and the one asked for may not end before ours does.
        if (c == '\0' || *own != c) return false;
        ++own;
    }
    return *own == '\0';
}

// The nodes a child path selects under the parent, walked directly rather than
// through the XPath engine: a depth-first walk visits them in document order.
template <typename Add>
void collectChildPath(pugi::xml_node parent, std::string_view steps, const Add& add) {
    const std::size_t slash = steps.find('/');
    const std::string_view step = steps.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    const bool comments = last && step == "comment()";
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (comments) {
            if (child.type() == pugi::node_comment) add(child);
        } else if (child.type() == pugi::node_element && isNamed(child, step)) {
            if (last) {
                add(child);
            } else {
                collectChildPath(child, steps.substr(slash + 1), add);
            }
        }
    }
}

// The expression compiled, or null when it is not XPath giving a node set. The
// few expressions a caller uses are compiled once per thread, not per query.
const pugi::xpath_query* compiled(std::string_view xpath) {
    struct Compiled {
        std::unique_ptr<pugi::xpath_query> query; // null for an expression that does not give nodes
    };
    thread_local std::unordered_map<std::string, Compiled> queries;
    const std::string expression(xpath);
    if (const auto found = queries.find(expression); found != queries.end()) return found->second.query.get();

    Compiled made;
    try {
        made.query = std::make_unique<pugi::xpath_query>(expression.c_str());
        if (made.query->return_type() != pugi::xpath_type_node_set) made.query.reset();
    } catch (const pugi::xpath_exception&) {
        made.query.reset();
    }
    // Callers that make up expressions must not make the memo grow without end.
    if (queries.size() >= 64) queries.clear();
    return queries.emplace(expression, std::move(made)).first->second.query.get();
}

} // namespace

struct XMLDocument::Parsed {
    // The decoded text, which the parser's nodes point into.
    Bytes text;
    pugi::xml_document document;
};

XMLDocument::XMLDocument(std::unique_ptr<Parsed> parsed) noexcept : parsed_(std::move(parsed)) {}
XMLDocument::XMLDocument(XMLDocument&&) noexcept = default;
XMLDocument& XMLDocument::operator=(XMLDocument&&) noexcept = default;
XMLDocument::~XMLDocument() = default;

std::optional<XMLDocument> XMLDocument::parse(Bytes bytes) {
    if (bytes.size() > maximumSize) return std::nullopt;
    auto text = decoded(std::move(bytes));
    if (!text) return std::nullopt;

    auto parsed = std::make_unique<Parsed>();
    parsed->text = std::move(*text);
    // The default options without a DOCTYPE node: the declaration, processing
    // instructions and the DTD are skipped, never read.
    const pugi::xml_parse_result result = parsed->document.load_buffer_inplace(
        parsed->text.data(), parsed->text.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
    if (!result) return std::nullopt;
    return XMLDocument(std::move(parsed));
}

std::optional<std::vector<XMLDocument::Node>> XMLDocument::select(std::string_view xpath) const {
    // Documents are read with a handful of plain paths each, many documents to a
    // batch: those are answered without building the engine's node sets.
    if (isChildPath(xpath)) {
        std::vector<Node> nodes;
        collectChildPath(parsed_->document, xpath.substr(1), [&](pugi::xml_node node) {
            nodes.push_back(Node(kindOf(node.type()), node.internal_object(), nullptr));
        });
        return nodes;
    }
    pugi::xpath_node_set found;
    try {
        const pugi::xpath_query* query = compiled(xpath);
        if (query == nullptr) return std::nullopt;
        found = query->evaluate_node_set(parsed_->document);
    } catch (const pugi::xpath_exception&) {
        return std::nullopt;
    }
    found.sort();

    std::vector<Node> nodes;
    nodes.reserve(found.size());
    for (const pugi::xpath_node& each : found) {
        if (const pugi::xml_attribute attribute = each.attribute()) {
            nodes.push_back(Node(Node::Kind::attribute, each.parent().internal_object(), attribute.internal_object()));
        } else {
            const pugi::xml_node node = each.node();
            nodes.push_back(Node(kindOf(node.type()), node.internal_object(), nullptr));
        }
    }
    return nodes;
}

std::string XMLDocument::Node::stringValue() const {
    if (kind_ == Kind::attribute) return Text::nfc(pugi::xml_attribute(attribute_).value());
    const pugi::xml_node node(node_);
    if (kind_ != Kind::element) return Text::nfc(node.value());
    // Most elements hold one piece of text and nothing else.
    const pugi::xml_node first = node.first_child();
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
        return Text::nfc(first.value());
    }
    std::string text;
    appendDescendantText(node, text);
    return Text::nfc(text);
}

std::optional<std::string> XMLDocument::Node::trimmedValue() const {
    // Most values are one piece of ASCII text: it is trimmed where it lies, since
    // ASCII is NFC as it stands.
    const char* single = nullptr;
    if (kind_ == Kind::attribute) {
        single = pugi::xml_attribute(attribute_).value();
    } else if (kind_ != Kind::element) {
        single = pugi::xml_node(node_).value();
    } else {
        const pugi::xml_node first = pugi::xml_node(node_).first_child();
        if (!first) {
            single = "";
        } else if (!first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
            single = first.value();
        }
    }
    if (single != nullptr) {
        std::string_view text(single);
        if (isASCII(text)) {
            const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
            while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
            while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
            if (text.empty()) return std::nullopt;
            return std::string(text);
        }
    }
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(stringValue());
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<XMLDocument::Node> XMLDocument::Node::firstChild() const {
    if (kind_ == Kind::attribute) return std::nullopt;
    const pugi::xml_node child = pugi::xml_node(node_).first_child();
    if (!child) return std::nullopt;
    return Node(kindOf(child.type()), child.internal_object(), nullptr);
}

std::optional<XMLDocument::Node> XMLDocument::Node::nextSibling() const {
    if (kind_ == Kind::attribute) return std::nullopt;
    const pugi::xml_node sibling = pugi::xml_node(node_).next_sibling();
    if (!sibling) return std::nullopt;
    return Node(kindOf(sibling.type()), sibling.internal_object(), nullptr);
}

bool XMLDocument::Node::isElementNamed(std::string_view name) const noexcept {
    return kind_ == Kind::element && isNamed(pugi::xml_node(node_), name);
}

std::string_view XMLDocument::Node::elementName() const noexcept {
    if (kind_ != Kind::element) return {};
    return pugi::xml_node(node_).name();
}

std::optional<std::string> XMLDocument::Node::attribute(std::string_view name) const {
    if (kind_ != Kind::element) return std::nullopt;
    for (pugi::xml_attribute each = pugi::xml_node(node_).first_attribute(); each; each = each.next_attribute()) {
        if (name == each.name()) return Text::nfc(each.value());
    }
    return std::nullopt;
}

std::optional<XMLDocument::Node> XMLDocument::Node::firstChildElement(std::string_view name) const {
    if (kind_ != Kind::element) return std::nullopt;
    for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && isNamed(child, name)) {
            return Node(Kind::element, child.internal_object(), nullptr);
        }
    }
    return std::nullopt;
}

} // namespace tessary
