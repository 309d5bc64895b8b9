// Ownership marks on any bytes: NFO documents, JPEGs and PNGs as a user's folder
// may hold them. Marking is idempotent, a fresh mark is judged ours, and marking
// never cuts the user's bytes: removing the mark gives back what removing the
// old marks gave.
#include "FuzzSupport.hpp"

#include "Sidecars/SidecarMark.hpp"

using namespace tessary;

namespace {

bool isJPEG(ByteView bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

bool isPNG(ByteView bytes) {
    constexpr std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

void checkNFO(ByteView input) {
    const Bytes marked = SidecarMark::markNFO(input);
    FUZZ_EXPECT(SidecarMark::markNFO(marked) == marked);
    FUZZ_EXPECT(SidecarMark::ownershipOfNFO(marked) == SidecarOwnership::ours);
    FUZZ_EXPECT(static_cast<std::int64_t>(marked.size()) >= SidecarMark::minimumMarkedSize(SidecarKind::nfo));
    if (!isJPEG(input) && !isPNG(input))
        FUZZ_EXPECT(SidecarMark::removingMark(marked) == SidecarMark::removingMark(input));
}

void checkPicture(ByteView input) {
    const Bytes marked = SidecarMark::markImage(input);
    FUZZ_EXPECT(SidecarMark::markImage(marked) == marked);
    const bool changed = !std::equal(marked.begin(), marked.end(), input.begin(), input.end());
    if (isJPEG(input) || (isPNG(input) && changed)) {
        FUZZ_EXPECT(SidecarMark::ownership(marked, SidecarKind::artwork) == SidecarOwnership::ours);
        FUZZ_EXPECT(static_cast<std::int64_t>(marked.size()) >= SidecarMark::minimumMarkedSize(SidecarKind::artwork));
        FUZZ_EXPECT(SidecarMark::removingMark(marked) == SidecarMark::removingMark(input));
    } else {
        FUZZ_EXPECT(!changed);
    }
    (void)SidecarMark::ownership(input, SidecarKind::artwork);
    (void)SidecarMark::ownership(input, SidecarKind::nfo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    checkNFO(input);
    checkPicture(input);
    return 0;
}
