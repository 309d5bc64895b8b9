#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Test-only surgery on real Matroska files, so that encoded payloads can be read
// back by the parser and by outside tools without the system's own writer.
namespace tessary::MatroskaSplice {

// Copies source to destination, turning every top-level element of the id into a
// Void of the same length and appending one new element of that id with the
// payload at the end of the Segment. The Segment's size and every SeekHead entry
// for the id are rewritten in their own widths (with the SeekHead's CRC-32), so
// positions before the end, Cues included, stay valid. Throws std::runtime_error
// when the file does not allow it.
void replaceTopLevelElement(const std::filesystem::path& source, const std::filesystem::path& destination,
                            std::uint32_t id, const std::vector<std::uint8_t>& payload);

} // namespace tessary::MatroskaSplice
