/*
 * Edits a Matroska file held wholly in memory and writes the result elsewhere. headerAt locates
 * the Segment behind the EBML header; the loop over the Segment's direct children then blanks old
 * elements and corrects seek entries through writeNumber, which keeps a number's width. These
 * edits overwrite bytes and move nothing, so offsets worked out earlier hold until the one
 * insertion at the Segment's end. The Segment's size is raised after that, just before the file is
 * saved.
 */
#include "support/MatroskaSplice.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/ScratchFolder.hpp"

#include <stdexcept>

namespace tessary::MatroskaSplice {
namespace {

namespace W = EBMLTestWriter;
using Bytes = std::vector<std::uint8_t>;

// Offsets count from the start of the file. The size field occupies the sizeWidth bytes just
// before dataOffset, and an empty size is taken as a Segment reaching the file's end.
struct Header {
    std::size_t offset = 0;
    std::size_t dataOffset = 0;
    std::size_t sizeWidth = 0;
    std::optional<std::uint64_t> size;
    std::uint32_t id = 0;
};

// With a 4-byte ID and an 8-byte size at offset 40, dataOffset is 52 and sizeWidth is 8.
Header headerAt(const Bytes& file, std::size_t at) {
    const auto id = EBMLCodec::readElementID(file, at);
    if (!id) throw std::runtime_error("no element at " + std::to_string(at));
    const auto size = EBMLCodec::readDataSize(file, at + static_cast<std::size_t>(id->length));
    if (!size) throw std::runtime_error("no size at " + std::to_string(at));
    return Header{.offset = at,
                  .dataOffset = at + static_cast<std::size_t>(id->length + size->length),
                  .sizeWidth = static_cast<std::size_t>(size->length),
                  .size = size->size,
                  .id = id->id};
}

// Big-endian value in exactly width bytes, with the size marker when asked.
void writeNumber(Bytes& file, std::size_t at, std::size_t width, std::uint64_t value, bool sizeMarker) {
    // The marker costs a size one bit per byte, so two bytes hold 14 bits of a size but 16 of a
    // plain number. Width 8 skips the test because shifting a 64-bit value by 64 is undefined.
    if (width < 8 && value >> (sizeMarker ? 7 * width : 8 * width) != 0) throw std::runtime_error("value too wide");
    for (std::size_t i = 0; i < width; ++i) file[at + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    // The marker's place tells the width: 500 in two bytes is 01 F4, and becomes 41 F4.
    if (sizeMarker) file[at] |= static_cast<std::uint8_t>(0x80 >> (width - 1));
}

} // namespace

void replaceTopLevelElement(const std::filesystem::path& source, const std::filesystem::path& destination,
                            std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    Bytes file = testing::readFile(source);
    if (file.empty()) throw std::runtime_error("cannot read " + source.string());

    const Header ebml = headerAt(file, 0);
    const Header segment = headerAt(file, ebml.dataOffset + static_cast<std::size_t>(*ebml.size));
    if (segment.id != MatroskaID::segment) throw std::runtime_error("no Segment after the EBML header");
    const std::size_t segmentEnd = segment.size ? segment.dataOffset + static_cast<std::size_t>(*segment.size) : file.size();

    const Bytes added = W::build({W::element(id, payload)});
    // Seek positions count from the Segment's payload, so a payload of 1000 bytes puts the new
    // element at 1000.
    const std::uint64_t newPosition = segmentEnd - segment.dataOffset;

    const auto children =
        MatroskaParser::iterateChildren(ByteView(file).subspan(segment.dataOffset, segmentEnd - segment.dataOffset));
    for (const auto& child : children) {
        const std::size_t start = segment.dataOffset + static_cast<std::size_t>(child.elementRange.start);
        if (child.id == id) {
            // The range covers header and payload, so the Void fills exactly the old bytes.
            const Bytes voided = W::build({W::voidElement(child.elementRange.length())});
            std::copy(voided.begin(), voided.end(), file.begin() + static_cast<std::ptrdiff_t>(start));
        } else if (child.id == MatroskaID::seekHead) {
            // Point the entries for the id at the new element, then renew the CRC-32.
            const std::size_t payloadStart = segment.dataOffset + static_cast<std::size_t>(child.payloadRange.start);
            const ByteView seekPayload = ByteView(file).subspan(payloadStart, child.payloadRange.length());
            // Remembered until the entries are rewritten, since the checksum must cover their new
            // bytes.
            std::optional<std::size_t> crcAt;
            for (const auto& seek : MatroskaParser::iterateChildren(seekPayload)) {
                if (seek.id == MatroskaID::crc32) crcAt = payloadStart + static_cast<std::size_t>(seek.payloadRange.start);
                if (seek.id != MatroskaID::seek) continue;
                const std::size_t seekStart = payloadStart + static_cast<std::size_t>(seek.payloadRange.start);
                const ByteView entry = ByteView(file).subspan(seekStart, seek.payloadRange.length());
                // Reset for each entry; the position is written after the entry's fields are read,
                // so their order is free.
                std::uint32_t target = 0;
                std::optional<std::size_t> positionAt;
                std::size_t positionWidth = 0;
                for (const auto& field : MatroskaParser::iterateChildren(entry)) {
                    const ByteView value = entry.subspan(field.payloadRange.start, field.payloadRange.length());
                    if (field.id == MatroskaID::seekID) target = static_cast<std::uint32_t>(EBMLCodec::readUInt(value));
                    if (field.id == MatroskaID::seekPosition) {
                        positionAt = seekStart + static_cast<std::size_t>(field.payloadRange.start);
                        positionWidth = field.payloadRange.length();
                    }
                }
                if (target == id && positionAt) writeNumber(file, *positionAt, positionWidth, newPosition, false);
            }
            if (crcAt) {
                // The checksum covers what follows its own four bytes up to the SeekHead's end,
                // and is stored lowest byte first.
                const std::size_t coveredStart = *crcAt + 4;
                const Bytes covered(file.begin() + static_cast<std::ptrdiff_t>(coveredStart),
                                    file.begin() + static_cast<std::ptrdiff_t>(payloadStart + child.payloadRange.length()));
                const std::uint32_t crc = W::crc32(covered);
                for (std::size_t i = 0; i < 4; ++i) file[*crcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));
            }
        }
    }

    file.insert(file.begin() + static_cast<std::ptrdiff_t>(segmentEnd), added.begin(), added.end());
    if (segment.size) {
        // The size field lies before the insertion point and has not moved. A Segment of unknown
        // size needs no change.
        writeNumber(file, segment.dataOffset - segment.sizeWidth, segment.sizeWidth, *segment.size + added.size(), true);
    }

    testing::writeFile(destination, file);
}

} // namespace tessary::MatroskaSplice
