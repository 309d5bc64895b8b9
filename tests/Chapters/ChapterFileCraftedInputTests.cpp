#include "Chapters/ChapterFileParser.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tessary {
namespace {

// A 4 MiB chapter file that is almost all U+FEFF (byte-order marks, which the text
// form removes wherever they stand) reads in one pass, and a mark that only forms
// once an inner one is gone is removed too.
TEST(ChapterFileCraftedInput, ByteOrderMarksAnywhereAreRemovedInOnePass) {
    std::string marks;
    for (int i = 0; i < 700'000; ++i) marks += "\xEF\xBB\xBF";
    const std::string text = marks + "CHAPTER01=00:00:01.5" + marks + "\nCHAPTER01NAME=Op\xEF\xBB\xBF" "ening\n";
    ASSERT_GT(text.size(), 4u << 20);

    testing::ScratchFolder folder;
    const auto path = folder / "chapters.txt";
    std::ofstream(path, std::ios::binary) << text;
    const std::vector<ImportedChapter> expected{{.startNs = 1'500'000'000, .name = "Opening"}};
    EXPECT_EQ(ChapterFileParser::parse(path), expected);

    const std::string nested = "CHAPTER01=\xEF\xEF\xBB\xBF\xBB\xBF" "00:00:01.5\nCHAPTER01NAME=Opening";
    EXPECT_EQ(ChapterFileParser::parse(std::string_view(nested)), expected);
}

} // namespace
} // namespace tessary
