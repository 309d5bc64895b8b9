/*
 * Writes the tags built for a film and an episode into a copy of a real Matroska file and has
 * mkvextract read them back as XML. The XML is flattened to "NAME=value" strings, which are
 * searched for the expected entries. This checks the encoding against an independent reader, not
 * against the project's own parser.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "support/ExternalTool.hpp"
#include "support/MatroskaSplice.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/XMLCheck.hpp"

#include <gtest/gtest.h>

#include <algorithm>

// Tags payloads spliced into real files and read back by another program's tools.
namespace tessary {
namespace {

using testing::readFile;

// Every SimpleTag of an extracted tags document, nested ones included, as "NAME=value".
std::vector<std::string> simpleTags(const Bytes& xml) {
    const XMLCheck::Parsed parsed = XMLCheck::parse(std::string(xml.begin(), xml.end()));
    // An expectation that lets the function go on, since gtest's ASSERT macros cannot be used
    // where a value is returned.
    EXPECT_TRUE(parsed.wellFormed()) << parsed.error;
    std::vector<std::string> out;
    // Holds the latest Name until its String arrives, so a name has to precede its value. A nested
    // tag may overwrite it once the parent's String has been taken.
    std::string pendingName;
    for (const auto& element : parsed.elements) {
        if (element.name == "Name") pendingName = element.text;
        if (element.name == "String") out.push_back(pendingName + "=" + element.text);
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(MatroskaTagInterop, ExtractedTagsShowWhatWasWritten) {
    testing::ScratchFolder folder;
    // The expected lists are partial: order, nesting and further entries are not checked.
    const struct {
        std::string name;
        MediaMetadata metadata;
        std::vector<std::string> expected;
    } cases[] = {
        {"film", MetadataFixtures::filmWithCollection(),
         {"TITLE=The Matrix Collection", "TITLE=Director's Cut", "TITLE=The Matrix", "TITLE=The Matrix (Director's Cut)",
          "DATE_RELEASED=1999-03-31", "DATE=1999-03-31", "ACTOR=Keanu Reeves", "CHARACTER=Neo", "ACTOR=Gloria Foster",
          "TMDB=movie/603", "TMDB=collection/2344", "IMDB=tt0133093", "TVDB=169", "LAW_RATING=R", "COUNTRY=US"}},
        {"episode", MetadataFixtures::episode(),
         {"TITLE=Doctor Who", "TITLE=Series One", "TITLE=Rose", "PART_NUMBER=1", "DATE_RELEASED=2005-03-26",
          "ACTOR=Billie Piper", "CHARACTER=Rose Tyler", "TMDB=tv/57243", "IMDB=tt0562992", "BBC_PID=b0074dlv",
          "SHOW=Doctor Who", "SEASON_NUMBER=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path mkv = folder / (c.name + ".mkv");
        // No existing tags are passed in, so nothing from the file being spliced can carry over.
        const Bytes payload = MatroskaTagCodec::encodeTagsPayload(MatroskaTagCodec::buildTags(c.metadata, {}));
        MatroskaSplice::replaceTopLevelElement(TestData::path("mkvmerge-full.mkv"), mkv, MatroskaID::tags, payload);
        const std::filesystem::path xml = folder / (c.name + ".xml");
        const auto extracted = ExternalTool::run("mkvextract", {mkv.string(), "tags", xml.string()});
        // Stops here on failure, because without a successful extraction there may be no XML to
        // read.
        ASSERT_EQ(extracted.exitStatus, 0) << extracted.output << extracted.errors;
        const auto tags = simpleTags(readFile(xml));
        for (const std::string& item : c.expected) EXPECT_TRUE(contains(tags, item)) << item;
        // The file's old tags are gone.
        EXPECT_FALSE(contains(tags, "TITLE=Sample Title"));
    }
}

} // namespace
} // namespace tessary
