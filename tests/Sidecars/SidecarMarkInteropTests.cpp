/*
 * Marks PNG, JPEG and NFO samples in memory, writes the marked or stripped bytes to a scratch
 * folder and runs command-line tools on them. The tools' captured text goes through small helpers
 * that pull out the chunk order and the digest digits. For each format the digits in the mark must
 * equal sha256sum's digest of the bytes left after stripping. A last case pins the error raised
 * when a tool cannot be started.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Marked files read by programs that share no code with ours: a mark that a
// standard reader rejects or trips over would break every picture we write.
// The tools are test requirements (scripts/setup installs them); a missing one
// fails these tests.
namespace tessary {
namespace {

using ExternalTool::run;
using testing::ScratchFolder;

// The 64 digits after "sha256=" in a tool's report; empty when there are none.
std::string digitsAfterPrefix(std::string_view text) {
    // Leaves out "Tessary", because in a PNG that word is the keyword and is reported apart from
    // the text. The shorter prefix is found in all three formats.
    constexpr std::string_view prefix = "sidecar sha256=";
    const auto at = text.find(prefix);
    // The npos test comes first: a prefix that was found lies wholly inside the text, so the
    // subtraction cannot wrap. The characters are counted, not checked for being hex.
    if (at == std::string_view::npos || text.size() - at - prefix.size() < 64) return {};
    return std::string(text.substr(at + prefix.size(), 64));
}

// sha256sum's digest of the file.
std::string sha256sum(const std::filesystem::path& file) {
    // A failed run is recorded without ending the helper, and substr(0, 64) of an empty output is
    // an empty string, so nothing is thrown.
    const auto result = run("sha256sum", {file.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    return result.output.substr(0, 64);
}

// Chunk types in file order, as pngcheck lists them.
std::vector<std::string> chunkTypes(std::string_view report) {
    std::vector<std::string> types;
    constexpr std::string_view word = "chunk ";
    for (auto at = report.find(word); at != std::string_view::npos; at = report.find(word, at + 1)) {
        // Skips a longer word that ends in "chunk". In "  chunk IHDR" the match is at 2, the
        // character before it is a space, and the type is the four characters from 8.
        if (at != 0 && report[at - 1] != ' ') continue;
        types.emplace_back(report.substr(at + word.size(), 4));
    }
    return types;
}

TEST(SidecarMarkInterop, MarkedPNGsPassPngcheckWithTheMarkRightAfterIHDR) {
    const ScratchFolder folder;
    struct Row {
        const char* name;
        Bytes png;
    };
    const Row rows[] = {
        {"RGB", TestPictures::make(64, 48, ".png")},
        {"grey", TestPictures::make(64, 48, ".png", {.bands = 1})},
        {"transparent", TestPictures::make(64, 48, ".png", {.bands = 4, .transparentCorner = true})},
        {"rendered by us",
         ArtworkProcessor::render(TestPictures::make(300, 200, ".jpg"), 120, 120, ArtworkProcessor::OutputFormat::png(),
                                  std::nullopt, false)
             .data},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes marked = SidecarMark::markPNG(row.png);
        // markPNG returns its input unchanged when it cannot mark it, so this stops a row that
        // would test an unmarked file.
        ASSERT_NE(marked, row.png);
        const auto file = folder.write("marked.png", marked);

        const auto check = run("pngcheck", {"-vt", file.string()});
        EXPECT_EQ(check.exitStatus, 0) << check.output << check.errors;
        EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
        const auto types = chunkTypes(check.output);
        ASSERT_GE(types.size(), 3u) << check.output;
        EXPECT_EQ(types[0], "IHDR");
        EXPECT_EQ(types[1], "tEXt");
        EXPECT_NE(check.output.find("keyword: Tessary"), std::string::npos) << check.output;

        const Bytes stripped = SidecarMark::removingMark(marked);
        EXPECT_EQ(stripped, row.png);
        const auto digits = digitsAfterPrefix(check.output);
        EXPECT_EQ(digits.size(), 64u) << check.output;
        // The digest covers the picture without its mark, so the stripped file is hashed, not the
        // marked one.
        EXPECT_EQ(digits, sha256sum(folder.write("stripped.png", stripped)));
    }
}

TEST(SidecarMarkInterop, MarkedJPEGsDecodeWithDjpegExactlyAsBeforeMarking) {
    const ScratchFolder folder;
    struct Row {
        const char* name;
        Bytes jpeg;
    };
    const Row rows[] = {
        {"baseline", TestPictures::make(64, 48, ".jpg")},
        {"progressive", TestPictures::make(64, 48, ".jpg", {.progressive = true})},
        {"grey", TestPictures::make(64, 48, ".jpg", {.bands = 1})},
        {"CMYK", TestPictures::make(64, 48, ".jpg", {.cmyk = true})},
        {"with an orientation segment", TestPictures::make(64, 48, ".jpg", {.orientation = 6})},
        {"rendered by us",
         ArtworkProcessor::render(TestPictures::make(300, 200, ".png"), 120, 120,
                                  ArtworkProcessor::OutputFormat::jpeg(0.9), std::nullopt, false)
             .data},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes marked = SidecarMark::markJPEG(row.jpeg);
        ASSERT_NE(marked, row.jpeg);
        const auto markedFile = folder.write("marked.jpg", marked);
        const auto plainFile = folder.write("plain.jpg", row.jpeg);

        // djpeg exits with 2 and writes to standard error on any corrupt-data warning.
        const auto decoded = run("djpeg", {"-pnm", markedFile.string()});
        EXPECT_EQ(decoded.exitStatus, 0) << decoded.errors;
        EXPECT_EQ(decoded.errors, "");
        const auto plain = run("djpeg", {"-pnm", plainFile.string()});
        ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
        // Two empty outputs would compare equal, so the decode must have produced something.
        EXPECT_FALSE(decoded.output.empty());
        // Compared with == inside EXPECT_TRUE, so a mismatch prints the message and not two whole
        // binary pictures.
        EXPECT_TRUE(decoded.output == plain.output) << "the mark changed the decoded pixels";

        // rdjpgcom prints the comment segments: ours must be the only one, whole.
        const auto comments = run("rdjpgcom", {markedFile.string()});
        EXPECT_EQ(comments.exitStatus, 0) << comments.errors;
        const auto digits = digitsAfterPrefix(comments.output);
        // The expected text is rebuilt from the digits just found, so a second comment breaks the
        // equality; missing digits show up in the sha256sum comparison below.
        EXPECT_EQ(comments.output, "Tessary sidecar sha256=" + digits + "\n");

        const Bytes stripped = SidecarMark::removingMark(marked);
        EXPECT_EQ(stripped, row.jpeg);
        EXPECT_EQ(digits, sha256sum(folder.write("stripped.jpg", stripped)));
    }
}

TEST(SidecarMarkInterop, NFOMarkDigestIsSha256sumOfTheDocumentWithoutIt) {
    const ScratchFolder folder;
    // Mixes CRLF with LF and holds a two-byte UTF-8 letter: the digest is over raw bytes, so a
    // changed line end or encoding would show.
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<movie>\n  <title>Am\xC3\xA9lie</title>\n"
                                 "</movie>\n";
    const Bytes marked = SidecarMark::markNFO(Bytes(document.begin(), document.end()));
    const std::string text(marked.begin(), marked.end());
    const Bytes stripped = SidecarMark::removingMark(marked);
    EXPECT_EQ(std::string(stripped.begin(), stripped.end()), document);
    const auto digits = digitsAfterPrefix(text);
    ASSERT_EQ(digits.size(), 64u) << text;
    EXPECT_EQ(digits, sha256sum(folder.write("stripped.nfo", stripped)));
}

TEST(SidecarMarkInterop, AMissingToolIsReportedByName) {
    try {
        (void)run("tessary-no-such-tool", {});
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot run tessary-no-such-tool"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace tessary
