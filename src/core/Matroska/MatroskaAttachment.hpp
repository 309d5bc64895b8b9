#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One AttachedFile. A parsed attachment knows only where its data lies; the bytes
// are present once they were loaded or when it was built in memory.
struct MatroskaAttachment {
    std::uint64_t uid = 0; // FileUID, 0 when absent
    std::string fileName;
    std::string mimeType; // FileMediaType
    std::optional<std::string> description;
    std::optional<ByteRange> dataRange; // absolute range of the FileData payload
    std::int64_t dataSize = 0;
    std::optional<Bytes> data;

    [[nodiscard]] std::uint64_t id() const noexcept { return uid; }

    bool operator==(const MatroskaAttachment&) const = default;
};

} // namespace tessary
