#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Builds EBML files for tests from a declared element tree. Written from the
// format alone, sharing no code with the encoder under test, so that a fault in
// one cannot hide the same fault in the other. Offers control over size widths,
// unknown and false sizes, CRC-32 children, Voids, garbage, bytes after the
// Segment and sparse holes (for offsets past 4 GiB without writing them).
namespace tessary::EBMLTestWriter {

using Bytes = std::vector<std::uint8_t>;

struct Node {
    enum class Kind { element, raw, hole };

    Kind kind = Kind::element;
    std::uint32_t id = 0; // with its marker bits, as in the file
    Bytes bytes;          // leaf payload, or the raw bytes of a raw node
    bool isMaster = false;
    std::vector<Node> children;
    std::optional<int> sizeWidth;              // force the size field's width (1 to 8)
    bool unknownSize = false;                  // the all-ones size (width 1 unless forced)
    std::optional<std::uint64_t> declaredSize; // a size other than the real payload length
    bool crc32 = false;                        // a CRC-32 child first, over the other children
    std::uint64_t holeLength = 0;
    std::string label;      // names the node in a Layout
    std::string seekTarget; // a SeekPosition resolved from this label

    [[nodiscard]] Node sized(int width) const;
    [[nodiscard]] Node unknown(int width = 1) const;
    [[nodiscard]] Node declaring(std::uint64_t size) const;
    [[nodiscard]] Node withCRC32() const;
    [[nodiscard]] Node labelled(std::string name) const;
};

[[nodiscard]] Node element(std::uint32_t id, Bytes payload);
// width 0 means the fewest bytes (one 0x00 byte for 0).
[[nodiscard]] Node uintElement(std::uint32_t id, std::uint64_t value, int width = 0);
[[nodiscard]] Node stringElement(std::uint32_t id, std::string_view text);
[[nodiscard]] Node floatElement(std::uint32_t id, double value);  // 8-byte payload
[[nodiscard]] Node float32Element(std::uint32_t id, float value); // 4-byte payload
[[nodiscard]] Node master(std::uint32_t id, std::vector<Node> children);
// A Void of exactly totalLength bytes (at least 2), its size field as small as possible.
[[nodiscard]] Node voidElement(std::uint64_t totalLength);
[[nodiscard]] Node raw(Bytes bytes);
// Zero bytes that writeFile leaves as a hole in a sparse file.
[[nodiscard]] Node hole(std::uint64_t length);
// A Seek entry: SeekID of targetID, SeekPosition (8 bytes) of the labelled
// element, counted from the first payload byte of the first top-level Segment.
[[nodiscard]] Node seek(std::uint32_t targetID, std::string targetLabel);

// The usual EBML header of the given DocType.
[[nodiscard]] Node ebmlHeader(std::string_view docType = "matroska");
[[nodiscard]] Node segment(std::vector<Node> children);

struct Placement {
    std::uint64_t offset = 0;     // first byte of the identifier
    std::uint64_t dataOffset = 0; // first payload byte
    std::uint64_t end = 0;        // one past the last byte

    bool operator==(const Placement&) const = default;
};

struct Layout {
    std::map<std::string, Placement> placements; // by label
    std::uint64_t size = 0;

    [[nodiscard]] const Placement& at(const std::string& label) const { return placements.at(label); }
};

[[nodiscard]] Layout layout(const std::vector<Node>& nodes);
// The whole file in memory; holes become zero bytes.
[[nodiscard]] Bytes build(const std::vector<Node>& nodes);
// Writes the file with holes left sparse; returns where everything went.
Layout writeFile(const std::filesystem::path& path, const std::vector<Node>& nodes);

// The CRC-32 of ISO 3309 (the one EBML uses), computed bit by bit.
[[nodiscard]] std::uint32_t crc32(const Bytes& bytes);

} // namespace tessary::EBMLTestWriter
