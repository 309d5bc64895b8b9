#include "EBML/CRC32.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/ByteText.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessary {
namespace {

using namespace SidecarMark;

using testing::bytesOf;

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

// A file that is all marks: every strip takes one pass over it, and leaves
// exactly the bytes that are not marks.
TEST(SidecarMarkCraftedInput, StripsHundredsOfThousandsOfMarksInOnePass) {
    // A valid 8 MiB JPEG: 310,000 comment segments, each the mark's prefix and no digits.
    const Bytes picture = TestPictures::make(64, 48, ".jpg");
    Bytes segment{0xFF, 0xFE, 0x00, 25};
    append(segment, bytesOf("Tessary sidecar sha256="));
    Bytes jpeg(picture.begin(), picture.begin() + 2);
    for (int i = 0; i < 310'000; ++i) append(jpeg, segment);
    append(jpeg, ByteView(picture).subspan(2));
    ASSERT_GT(jpeg.size(), 8'000'000u);
    EXPECT_EQ(removingMark(jpeg), picture);
    EXPECT_EQ(markJPEG(jpeg), markJPEG(picture));
    EXPECT_EQ(ownershipOfJPEG(jpeg), SidecarOwnership::editedElsewhere);

    // A PNG with 100,000 mark chunks after its IHDR.
    const Bytes png = TestPictures::make(64, 48, ".png");
    const Bytes typeAndData = bytesOf(std::string_view("tEXtTessary\0sidecar sha256=", 27));
    const std::uint32_t crc = CRC32::checksum(typeAndData);
    Bytes chunk{0, 0, 0, 23};
    append(chunk, typeAndData);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    Bytes marked(png.begin(), png.begin() + 33);
    for (int i = 0; i < 100'000; ++i) append(marked, chunk);
    append(marked, ByteView(png).subspan(33));
    EXPECT_EQ(removingMark(marked), png);
    EXPECT_EQ(markPNG(marked), markPNG(png));

    // An NFO with 100,000 marks between its lines.
    std::string nfo;
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
        nfo += "<!-- Tessary sidecar sha256= -->\n<a/>";
        text += "<a/>";
    }
    EXPECT_EQ(removingMark(bytesOf(nfo)), bytesOf(text));
    EXPECT_EQ(markNFO(bytesOf(nfo)), markNFO(bytesOf(text)));
}

// Marking is idempotent and the mark it adds is the one that is found, whatever
// the document holds; stripping it gives back the document as it was.
TEST(SidecarMarkCraftedInput, MarksDocumentsHoldingTheMarksOwnPrefix) {
    const std::string prefix = "<!-- Tessary sidecar sha256=";
    const std::vector<std::string> documents{
        "<?xml" + prefix + "?>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" " + prefix + "?>\n<movie/>\n",
        "<?xml version=\"1.0\"?>\n<movie>" + prefix + "</movie>\n",
        prefix,
        "<?xml" + prefix,
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        const Bytes marked = markNFO(bytesOf(document));
        EXPECT_EQ(ownershipOfNFO(marked), SidecarOwnership::ours);
        EXPECT_EQ(markNFO(marked), marked);
        EXPECT_EQ(removingMark(marked), bytesOf(document));
    }

    // A prefix that forms only once the mark inside it is cut out is a mark as well.
    const std::string joined = "<!-- Tess" + prefix + "1 -->ary sidecar sha256=2 -->\nrest";
    EXPECT_EQ(removingMark(bytesOf(joined)), bytesOf("rest"));
}

} // namespace
} // namespace tessary
