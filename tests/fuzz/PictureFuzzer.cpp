// Pictures as they arrive from files, folders and attachments: their headers
// always, and, for small pictures, the conversions a load and a save make.
#include "FuzzSupport.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "EBML/MatroskaError.hpp"

using namespace tessary;

namespace {

// Decoding is what costs; larger pictures only repeat the same work.
constexpr std::int64_t maximumDecodedPixels = 256 * 256;

void expectDescribes(const ArtworkProcessor::Output& output) {
    const auto dimensions = ArtworkProcessor::inspect(output.data);
    FUZZ_EXPECT(dimensions.has_value());
    if (!dimensions) return;
    FUZZ_EXPECT(dimensions->width == output.width && dimensions->height == output.height);
    FUZZ_EXPECT(dimensions->mimeType == output.mimeType);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    const auto dimensions = ArtworkProcessor::inspect(input);
    if (!dimensions || dimensions->width < 1 || dimensions->height < 1 ||
        dimensions->width > maximumDecodedPixels / dimensions->height) {
        return 0;
    }

    if (const auto loaded = ArtworkProcessor::normalised(input)) {
        // JPEG and PNG bytes travel unchanged; everything else is converted to one of them.
        if (loaded->data.size() == input.size() && std::equal(input.begin(), input.end(), loaded->data.begin())) {
            FUZZ_EXPECT(loaded->width == dimensions->width && loaded->height == dimensions->height);
        } else {
            expectDescribes(*loaded);
        }
    }
    try {
        const auto shape = ArtworkShape{.ratioWidth = 2, .ratioHeight = 3};
        const auto rendered = ArtworkProcessor::render(input, 48, 72, ArtworkProcessor::OutputFormat::jpeg(0.8), shape,
                                                       (size & 1) != 0);
        FUZZ_EXPECT(rendered.width <= 48 && rendered.height <= 72);
        expectDescribes(rendered);
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::encodingError);
    }
    try {
        expectDescribes(ArtworkProcessor::renderThumbnail(input, 16, 0.8));
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::encodingError);
    }
    return 0;
}
