/*
 * Turns a tree of Node values into EBML bytes, in memory or in a file, and reports where labelled
 * nodes landed. Work goes in two passes: place() computes offsets from lengths alone, then Emitter
 * writes the bytes, so a seek entry can point at a node that comes later. Both passes rest on
 * lengthOf() and sizeFieldWidth(), which must agree with what emit() writes or the offsets drift.
 * Output gathers in a Sink as data runs and holes, which build() fills with zeros and writeFile()
 * leaves unwritten.
 */
#include "support/EBMLTestWriter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tessary::EBMLTestWriter {
namespace {

constexpr std::uint32_t segmentID = 0x18538067;
constexpr std::uint32_t voidID = 0xEC;
constexpr std::uint32_t crcID = 0xBF;

// IDs keep their length marker bits, so dropping leading zero bytes gives the exact encoding:
// 0x4286 becomes 42 86 and 0xEC stays one byte. An ID of 0 still gives one byte.
Bytes idBytes(std::uint32_t id) {
    Bytes out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(id >> shift);
        if (!out.empty() || byte != 0 || shift == 0) out.push_back(byte);
    }
    return out;
}

// Keeps the low bytes that fit: 0x1234 in width 3 is 00 12 34, and in width 1 just 34.
Bytes bigEndian(std::uint64_t value, int width) {
    Bytes out(static_cast<std::size_t>(width));
    for (int i = width - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    return out;
}

// The fewest bytes a size needs: width w holds values up to 2^(7w) - 2.
int sizeWidthFor(std::uint64_t value) {
    // All value bits set means an unknown size, hence the 2 taken off: 126 fits one byte, 127
    // needs two.
    int width = 1;
    while (width < 8 && value > (std::uint64_t{1} << (7 * width)) - 2) ++width;
    return width;
}

Bytes sizeBytes(std::uint64_t value, int width) {
    if (width < 1 || width > 8) throw std::logic_error("size width out of range");
    if (width < 8 && value >= (std::uint64_t{1} << (7 * width))) throw std::logic_error("size too big for width");
    Bytes out = bigEndian(value, width);
    // The marker bit tells a reader the width: 5 in width 1 is 85, in width 2 it is 40 05.
    out[0] = static_cast<std::uint8_t>(out[0] | (0x80 >> (width - 1)));
    return out;
}

Bytes unknownSizeBytes(int width) {
    Bytes out(static_cast<std::size_t>(width), 0xFF);
    // Marker and value bits are all ones: FF for width 1, 7F FF for width 2.
    out[0] = static_cast<std::uint8_t>(0xFF >> (width - 1));
    return out;
}

// Declared ahead because payloadLength() and lengthOf() call each other down the tree.
std::uint64_t lengthOf(const Node& node);

std::uint64_t payloadLength(const Node& node) {
    // A CRC-32 element takes 6 bytes: one of ID, one of size and four of checksum.
    std::uint64_t length = node.crc32 ? 6 : 0;
    if (!node.isMaster) return length + node.bytes.size();
    for (const Node& child : node.children) length += lengthOf(child);
    return length;
}

// An explicit width wins, then one byte for an unknown size, then the fewest bytes for the size
// that will be written. A declared size of 200 over a 3-byte payload therefore takes two bytes.
int sizeFieldWidth(const Node& node) {
    if (node.sizeWidth) return *node.sizeWidth;
    if (node.unknownSize) return 1;
    return sizeWidthFor(node.declaredSize.value_or(payloadLength(node)));
}

std::uint64_t lengthOf(const Node& node) {
    switch (node.kind) {
    case Node::Kind::raw: return node.bytes.size();
    case Node::Kind::hole: return node.holeLength;
    case Node::Kind::element:
        // Counts the real payload, not the declared size, so a false declaration does not shift
        // the nodes that follow.
        return idBytes(node.id).size() + static_cast<std::uint64_t>(sizeFieldWidth(node)) + payloadLength(node);
    }
    return 0;
}

void place(const Node& node, std::uint64_t offset, Layout& layout, std::optional<std::uint64_t>& segmentData) {
    const std::uint64_t end = offset + lengthOf(node);
    std::uint64_t dataOffset = offset;
    if (node.kind == Node::Kind::element) {
        dataOffset = offset + idBytes(node.id).size() + static_cast<std::uint64_t>(sizeFieldWidth(node));
        // The first Segment found sets the base that seek positions are measured from; later ones
        // leave it alone.
        if (node.id == segmentID && !segmentData) segmentData = dataOffset;
    }
    // A label used twice keeps the placement of the node visited last.
    if (!node.label.empty()) layout.placements[node.label] = {.offset = offset, .dataOffset = dataOffset, .end = end};
    if (!node.isMaster) return;
    // Children start after the checksum element, while dataOffset still points at the checksum
    // itself.
    std::uint64_t position = dataOffset + (node.crc32 ? 6 : 0);
    for (const Node& child : node.children) {
        place(child, position, layout, segmentData);
        position += lengthOf(child);
    }
}

// The output as data runs and holes.
struct Sink {
    struct Chunk {
        Bytes data;
        std::uint64_t hole = 0;
    };
    std::vector<Chunk> chunks;

    void write(const Bytes& bytes) {
        // Data never joins a hole's chunk, so a chunk is either bytes or a hole.
        if (chunks.empty() || chunks.back().hole != 0) chunks.push_back({});
        chunks.back().data.insert(chunks.back().data.end(), bytes.begin(), bytes.end());
    }
    void skip(std::uint64_t length) {
        // A chunk with hole 0 would read as a data chunk, so nothing is added.
        if (length == 0) return;
        chunks.emplace_back();
        chunks.back().hole = length;
    }
    void append(Sink&& other) {
        for (auto& chunk : other.chunks) {
            if (chunk.hole != 0)
                skip(chunk.hole);
            else
                write(chunk.data);
        }
    }
    [[nodiscard]] Bytes contiguous() const {
        Bytes out;
        for (const auto& chunk : chunks) {
            if (chunk.hole != 0) throw std::logic_error("a CRC-32 cannot cover a hole");
            out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        }
        return out;
    }
};

struct Emitter {
    const Layout& layout;
    std::uint64_t segmentData = 0;

    void emit(const Node& node, Sink& out) const {
        switch (node.kind) {
        case Node::Kind::raw: out.write(node.bytes); return;
        case Node::Kind::hole: out.skip(node.holeLength); return;
        case Node::Kind::element: break;
        }
        // The payload is built apart because the checksum stands before the bytes it covers.
        Sink payload;
        if (!node.seekTarget.empty()) {
            // Relative to the Segment's data: a target at offset 100 with data starting at 52
            // gives 48. The 8 bytes match the placeholder that seek() put in, which the layout has
            // already counted.
            payload.write(bigEndian(layout.at(node.seekTarget).offset - segmentData, 8));
        } else if (!node.isMaster) {
            payload.write(node.bytes);
        } else {
            for (const Node& child : node.children) emit(child, payload);
        }
        out.write(idBytes(node.id));
        const int width = sizeFieldWidth(node);
        out.write(node.unknownSize ? unknownSizeBytes(width)
                                   : sizeBytes(node.declaredSize.value_or(payloadLength(node)), width));
        if (node.crc32) {
            const std::uint32_t crc = crc32(payload.contiguous());
            // 0x84 is a one-byte size of 4, and the checksum follows with its lowest byte first,
            // unlike the other numbers here.
            out.write({static_cast<std::uint8_t>(crcID), 0x84, static_cast<std::uint8_t>(crc),
                       static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc >> 16),
                       static_cast<std::uint8_t>(crc >> 24)});
        }
        out.append(std::move(payload));
    }
};

Sink emitAll(const std::vector<Node>& nodes, Layout& result) {
    std::optional<std::uint64_t> segmentData;
    std::uint64_t position = 0;
    for (const Node& node : nodes) {
        place(node, position, result, segmentData);
        position += lengthOf(node);
    }
    result.size = position;
    Sink sink;
    // Without a Segment the base is 0, so seek positions count from the start of the output.
    const Emitter emitter{.layout = result, .segmentData = segmentData.value_or(0)};
    for (const Node& node : nodes) emitter.emit(node, sink);
    return sink;
}

} // namespace

Node Node::sized(int width) const {
    Node copy = *this;
    copy.sizeWidth = width;
    return copy;
}

Node Node::unknown(int width) const {
    Node copy = *this;
    copy.unknownSize = true;
    copy.sizeWidth = width;
    return copy;
}

// Changes the size field alone; the payload written stays as it is.
Node Node::declaring(std::uint64_t size) const {
    Node copy = *this;
    copy.declaredSize = size;
    return copy;
}

Node Node::withCRC32() const {
    Node copy = *this;
    copy.crc32 = true;
    return copy;
}

Node Node::labelled(std::string name) const {
    Node copy = *this;
    copy.label = std::move(name);
    return copy;
}

Node element(std::uint32_t id, Bytes payload) {
    Node node;
    node.id = id;
    node.bytes = std::move(payload);
    return node;
}

Node uintElement(std::uint32_t id, std::uint64_t value, int width) {
    // Width 0 asks for the fewest bytes: 255 takes one, 256 takes two, and 0 still takes one.
    if (width == 0) {
        width = 1;
        while (width < 8 && (value >> (8 * width)) != 0) ++width;
    }
    return element(id, bigEndian(value, width));
}

Node stringElement(std::uint32_t id, std::string_view text) { return element(id, Bytes(text.begin(), text.end())); }

Node floatElement(std::uint32_t id, double value) {
    return element(id, bigEndian(std::bit_cast<std::uint64_t>(value), 8));
}

Node float32Element(std::uint32_t id, float value) {
    return element(id, bigEndian(std::bit_cast<std::uint32_t>(value), 4));
}

Node master(std::uint32_t id, std::vector<Node> children) {
    Node node;
    node.id = id;
    node.isMaster = true;
    node.children = std::move(children);
    return node;
}

Node voidElement(std::uint64_t totalLength) {
    if (totalLength < 2) throw std::logic_error("a Void takes at least 2 bytes");
    for (int width = 1; width <= 8; ++width) {
        const std::uint64_t payload = totalLength - 1 - static_cast<std::uint64_t>(width);
        // A total of 129 shows why the width is fixed: width 1 leaves 127 bytes, too many for it,
        // and width 2 leaves 126, which would by itself choose one byte and come out one short.
        // The first test rejects widths where the subtraction above wrapped round.
        if (totalLength >= 1 + static_cast<std::uint64_t>(width) && sizeWidthFor(payload) <= width) {
            return element(voidID, Bytes(payload, 0x00)).sized(width);
        }
    }
    throw std::logic_error("Void too long");
}

Node raw(Bytes bytes) {
    Node node;
    node.kind = Node::Kind::raw;
    node.bytes = std::move(bytes);
    return node;
}

Node hole(std::uint64_t length) {
    Node node;
    node.kind = Node::Kind::hole;
    node.holeLength = length;
    return node;
}

Node seek(std::uint32_t targetID, std::string targetLabel) {
    // Eight zero bytes hold the place, so the length is known before the target's offset is.
    Node position = element(0x53AC, Bytes(8, 0x00));
    position.seekTarget = std::move(targetLabel);
    return master(0x4DBB, {element(0x53AB, idBytes(targetID)), std::move(position)});
}

Node ebmlHeader(std::string_view docType) {
    return master(0x1A45DFA3,
                  {uintElement(0x4286, 1), uintElement(0x42F7, 1), uintElement(0x42F2, 4), uintElement(0x42F3, 8),
                   stringElement(0x4282, docType), uintElement(0x4287, 4), uintElement(0x4285, 2)});
}

Node segment(std::vector<Node> children) { return master(segmentID, std::move(children)); }

Layout layout(const std::vector<Node>& nodes) {
    Layout result;
    std::optional<std::uint64_t> segmentData;
    for (const Node& node : nodes) {
        // Places nodes without emitting them, so even huge holes cost no memory, and the offsets
        // equal those writeFile() returns for the same nodes.
        place(node, result.size, result, segmentData);
        result.size += lengthOf(node);
    }
    return result;
}

Bytes build(const std::vector<Node>& nodes) {
    Layout result;
    const Sink sink = emitAll(nodes, result);
    Bytes out;
    for (const auto& chunk : sink.chunks) {
        if (chunk.hole != 0)
            out.resize(out.size() + chunk.hole, 0x00);
        else
            out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    return out;
}

Layout writeFile(const std::filesystem::path& path, const std::vector<Node>& nodes) {
    Layout result;
    const Sink sink = emitAll(nodes, result);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    std::uint64_t position = 0;
    try {
        for (const auto& chunk : sink.chunks) {
            if (chunk.hole != 0) {
                position += chunk.hole;
                continue;
            }
            std::size_t done = 0;
            while (done < chunk.data.size()) {
                // A write may store fewer bytes than asked, so the loop goes on from where it
                // stopped. Writing at explicit positions leaves holes untouched, and they read
                // back as zeros.
                const ssize_t n = ::pwrite(fd, chunk.data.data() + done, chunk.data.size() - done,
                                           static_cast<off_t>(position + done));
                if (n < 0) throw std::system_error(errno, std::generic_category(), "pwrite");
                done += static_cast<std::size_t>(n);
            }
            position += chunk.data.size();
        }
        // A trailing hole still counts toward the file's size.
        if (::ftruncate(fd, static_cast<off_t>(position)) != 0) {
            throw std::system_error(errno, std::generic_category(), "ftruncate");
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return result;
}

std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        // The common reflected CRC-32, one bit at a time from the lowest; the ASCII digits
        // "123456789" give 0xCBF43926.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

} // namespace tessary::EBMLTestWriter
