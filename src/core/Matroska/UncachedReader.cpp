#include "Matroska/UncachedReader.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"


#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace tessary {
namespace {

std::string platformText(int error) { return std::generic_category().message(error); }

// O_DIRECT needs the offset, the length and the buffer aligned to the device's
// logical block; a page (at least 4 KiB) satisfies every common device.
std::uint64_t directAlignment() { return std::max<std::uint64_t>(FileSystemCalls::pageSize(), 4096); }

constexpr std::size_t bounceCapacity = 1 << 20;

} // namespace

class UncachedReader::DirectHandle final : public FileHandle {
public:
    DirectHandle(FileHandle&& handle, bool direct) : FileHandle(std::move(handle)), direct_(direct) {}

    [[nodiscard]] bool isDirect() const noexcept { return direct_; }

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (!direct_ || into.empty()) return FileHandle::readAt(offset, into);

        const std::uint64_t alignment = directAlignment();
        const std::uint64_t alignedStart = offset - offset % alignment;
        const std::uint64_t skip = offset - alignedStart;
        if (alignedStart > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
        if (!bounce_) {
            bounce_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(alignment, bounceCapacity)));
            if (!bounce_) throw std::bad_alloc();
        }
        // Aligned length covering the request, at most one bounce buffer; callers loop for more.
        std::uint64_t length = skip + into.size();
        length = std::min<std::uint64_t>((length + alignment - 1) / alignment * alignment, bounceCapacity);

        std::size_t got = 0;
        try {
            got = FileHandle::readAt(alignedStart, std::span(bounce_.get(), static_cast<std::size_t>(length)));
        } catch (const FileError& error) {
            if (error.code() != std::errc::invalid_argument) throw;
            // The file system took O_DIRECT at open but refuses these reads; its
            // pages were dropped already, so ordinary reads still come from the disk.
            stopBypassingCache();
            direct_ = false;
            return FileHandle::readAt(offset, into);
        }
        const auto received = static_cast<std::uint64_t>(got);
        if (received <= skip) return 0;
        const std::size_t copied = static_cast<std::size_t>(std::min<std::uint64_t>(received - skip, into.size()));
        std::memcpy(into.data(), bounce_.get() + skip, copied);
        return copied;
    }

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
    };

    bool direct_;
    std::unique_ptr<std::uint8_t, FreeDeleter> bounce_;
};

UncachedReader::UncachedReader(const std::filesystem::path& path, const std::vector<ByteRange>& ranges) {
    try {
        handle_ = std::make_unique<DirectHandle>(FileHandle::openForReading(path, FileHandle::Reading::bypassingCache),
                                                 true);
    } catch (const FileError&) {
        // Some file systems refuse O_DIRECT; the ordinary open reports any other failure.
        handle_ = std::make_unique<DirectHandle>(FileHandle::openForReading(path), false);
    }

    std::uint64_t fileSize = 0;
    try {
        fileSize = handle_->size();
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Could not read the file's size: " + error.code().message());
    }
    for (const ByteRange& range : FileRanges::merged(ranges)) dropCachedPages(*handle_, range, fileSize);
}

UncachedReader::~UncachedReader() = default;

FileHandle& UncachedReader::handle() noexcept { return *handle_; }

UncachedReader::Mode UncachedReader::mode() const noexcept {
    return handle_->isDirect() ? Mode::direct : Mode::buffered;
}

void UncachedReader::dropCachedPages(FileHandle& file, ByteRange range, std::uint64_t fileSize) {
    if (range.isEmpty()) return;
    const std::uint64_t page = FileSystemCalls::pageSize();
    const std::uint64_t start = range.start - range.start % page;
    const std::uint64_t end = std::min(range.end, fileSize);
    if (start >= end) return;
    if (end > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        throw MatroskaError::ioError("Could not drop the file's cached pages: " + platformText(EOVERFLOW));
    }
    try {
        // Dirty pages are not dropped, so they go to the disk first. A descriptor of a
        // file that cannot be synchronised (EINVAL, EROFS) has nothing to write out.
        try {
            file.syncData();
        } catch (const FileError& error) {
            if (error.code() != std::errc::invalid_argument && error.code() != std::errc::read_only_file_system) throw;
        }
        // The kernel keeps a partly covered last page unless the length reaches its end.
        file.dropCachedPages(start, (end - start + page - 1) / page * page);
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Could not drop the file's cached pages: " + error.code().message());
    }
}

} // namespace tessary
