#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/FileHandle.hpp"

#include <filesystem>
#include <memory>
#include <vector>

namespace tessary {

// A read-only handle whose reads come from the disk rather than the page cache,
// so that reading back after a write proves what was stored. Callers read through
// handle() with MatroskaParser::readBytes.
class UncachedReader {
public:
    // How the handle reads.
    enum class Mode {
        // O_DIRECT: every read goes to the device, in aligned blocks.
        direct,
        // The file system refuses O_DIRECT: ordinary reads, after the cached pages
        // of the ranges were written out and dropped.
        buffered,
    };

    // Opens the file and drops the cached pages of the ranges (merged first).
    // Opening throws FileError; the
    // rest throws MatroskaError::ioError.
    UncachedReader(const std::filesystem::path& path, const std::vector<ByteRange>& ranges);
    ~UncachedReader();
    UncachedReader(const UncachedReader&) = delete;
    UncachedReader& operator=(const UncachedReader&) = delete;

    [[nodiscard]] FileHandle& handle() noexcept;
    // The mode in use; a file system that accepts O_DIRECT at open but refuses the
    // reads later turns it to buffered.
    [[nodiscard]] Mode mode() const noexcept;

    // Writes out the file's dirty pages and drops the cached pages from the range's
    // start (rounded down to a page) to min(its end, fileSize). Throws MatroskaError::ioError.
    static void dropCachedPages(FileHandle& file, ByteRange range, std::uint64_t fileSize);

private:
    class DirectHandle;
    std::unique_ptr<DirectHandle> handle_;
};

} // namespace tessary
