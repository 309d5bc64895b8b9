/*
 * Tests the synopsis model: the composed text with its provenance line, the choice of which
 * synopsis is active, and the state that holds the candidates with that choice. The choice is
 * written as an object with one key naming the case, and the state is written through the same
 * keyed coding. A helper builds composed values that differ only in their source names, for the
 * provenance and round-trip tests.
 */
#include "Model/SynopsisState.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// One of the four checks is false, so the round trip below carries a mixed set of results and not
// a uniform one.
ComposedSynopsis composedFrom(std::vector<std::string> names) {
    return ComposedSynopsis{.text = "t", .modelID = "m1", .sourceNames = std::move(names),
                            .spelling = LibrarySpelling::british,
                            .checksPassed = {true, true, false, true}};
}

TEST(ComposedSynopsis, ProvenanceJoinsSourceNames) {
    // With no names the text still ends in \"from \" and its trailing space; nothing is trimmed.
    EXPECT_EQ(composedFrom({}).provenanceTagValue(), "Composed by Tessary (m1) from ");
    EXPECT_EQ(composedFrom({"A"}).provenanceTagValue(), "Composed by Tessary (m1) from A");
    EXPECT_EQ(composedFrom({"A", "B"}).provenanceTagValue(), "Composed by Tessary (m1) from A, B");
}

TEST(LibrarySpelling, ReadsExactLanguageTags) {
    EXPECT_EQ(fromRaw<LibrarySpelling>("en-GB"), LibrarySpelling::british);
    EXPECT_EQ(fromRaw<LibrarySpelling>("en-gb"), std::nullopt);
    EXPECT_EQ(displayName(LibrarySpelling::american), "American English");
}

TEST(SynopsisChoice, ComparesCaseAndIdentifier) {
    EXPECT_EQ(SynopsisChoice::source("tmdb"), SynopsisChoice::source("tmdb"));
    EXPECT_NE(SynopsisChoice::source("tmdb"), SynopsisChoice::source("TMDB"));
    EXPECT_NE(SynopsisChoice::source("tmdb"), SynopsisChoice::manualEdit());
    EXPECT_NE(SynopsisChoice::source("tmdb"), SynopsisChoice::composed());
}

TEST(SynopsisChoice, KeyedFormNeedsExactlyOneCaseKey) {
    EXPECT_EQ(KeyedCoding::decodedText<SynopsisChoice>(R"({"source": {"_0": "tmdb"}})"),
              SynopsisChoice::source("tmdb"));
    EXPECT_EQ(KeyedCoding::decodedText<SynopsisChoice>(R"({"composed": {}})"), SynopsisChoice::composed());
    EXPECT_EQ(KeyedCoding::encodedText(SynopsisChoice::source("x")), R"({"source":{"_0":"x"}})");
    // No key, two keys and an unknown key share one message: \"other\" does not count as a case,
    // so that object holds none.
    for (const char* text : {R"({})", R"({"composed": {}, "manualEdit": {}})", R"({"other": {}})"}) {
        try {
            (void)KeyedCoding::decodedText<SynopsisChoice>(text);
            ADD_FAILURE() << "read " << text;
        } catch (const KeyedCodingError& error) {
            EXPECT_EQ(error.errorDescription(), "Invalid number of keys found, expected one.") << text;
        }
    }
    // Here the case key is right but its payload is not: first \"_0\" is missing, then a bare
    // string stands where an object is needed.
    EXPECT_THROW((void)KeyedCoding::decodedText<SynopsisChoice>(R"({"source": {}})"), KeyedCodingError);
    EXPECT_THROW((void)KeyedCoding::decodedText<SynopsisChoice>(R"({"source": "tmdb"})"), KeyedCodingError);
}

TEST(SynopsisState, CandidateOrderMattersAndComposedRoundTrips) {
    const SourceSynopsis a{.sourceID = "tmdb", .sourceName = "TMDB", .text = "A"};
    // This candidate has a detail label and the other has none, so the round trip covers the
    // optional field both set and unset.
    const SourceSynopsis b{.sourceID = "x", .sourceName = "X", .text = "B", .detailLabel = "English"};
    // The composed synopsis may be selected while none is stored; the state does not tie the two
    // together.
    const SynopsisState ab{.candidates = {a, b}, .activeSelection = SynopsisChoice::composed()};
    const SynopsisState ba{.candidates = {b, a}, .activeSelection = SynopsisChoice::composed()};
    EXPECT_NE(ab, ba);
    SynopsisState full = ab;
    full.composed = composedFrom({"A"});
    EXPECT_EQ(KeyedCoding::decodedText<SynopsisState>(KeyedCoding::encodedText(full)), full);
    // An unset optional is left out of the object altogether, not written as null.
    EXPECT_FALSE(KeyedCoding::encode(ab).contains("composed"));
}

} // namespace
} // namespace tessary
