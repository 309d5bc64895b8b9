/*
 * Tests the step that takes a title's metadata and a parsed copy, asks SkipDB through the client,
 * and checks the timings against that copy. Asking needs an IMDb ID and a usable length; the
 * segments are then compared with the copy's duration, chapter starts and video keyframes, which
 * settles include and fitProblem. Failed lookups come back as a state without key or segments, not
 * as exceptions. The harness counts requests and keyframe reads, so a test can show that the
 * service or the file was left alone.
 */
#include "Matroska/MatroskaParser.hpp"
#include "Network/HTTPTransportError.hpp"
#include "SkipDB/SkipMarkerLookup.hpp"
#include "SkipDBTestSupport.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::SkipHarness;
using testing::skipNow;

// Read for real: two editions (the first with a hidden chapter and a nested
// one), video keyframes every half second in its Cues, two seconds long.
const MatroskaFile& sampleFile() {
    // Parsed once, on first use, and shared by the tests; one that needs another shape changes a
    // copy.
    static const MatroskaFile file =
        MatroskaParser::parse(TestData::path("mkvmerge-full.mkv"), ClusterScan::everyCluster);
    return file;
}

MediaMetadata heat() {
    return MediaMetadata{.kind = MediaKind::film(), .item = {.title = "Heat"}, .externalIDs = {.imdb = "tt0113277"}};
}

// A film has neither season nor episode, hence -1 twice; the 2 is the sample's length rounded to
// whole seconds.
const std::string heatKey = "tt0113277|-1|-1|2";

// The base class is built first, so its client is ready when lookup takes it. The reader counts
// through a captured this, which stays valid because the atomic member makes the harness
// impossible to copy or move.
struct LookupHarness : SkipHarness {
    std::atomic<int> keyframeReads = 0;
    SkipMarkerLookup lookup{client, [this](const MatroskaFile& file) {
                                ++keyframeReads;
                                return MatroskaParser::readVideoKeyframeTimes(file);
                            }};

    SkipLookupOutcome run(const MatroskaFile* file = &sampleFile(), bool force = false, std::stop_token stop = {}) {
        return lookup.lookUp(heat(), file, force, skipNow, std::move(stop));
    }
};

// Only the fit: the segments as SkipDB gave them otherwise.
struct Fit {
    SkipKind kind;
    bool include;
    std::optional<std::string> fitProblem;
    bool operator==(const Fit&) const = default;
};

// Absent segments and an empty list both give an empty result, so a test that must tell them apart
// compares whole outcomes.
std::vector<Fit> fits(const SkipLookupOutcome& outcome) {
    std::vector<Fit> result;
    for (const auto& segment : outcome.segments.value_or(std::vector<SkipSegment>{})) {
        result.push_back({segment.kind, segment.include, segment.fitProblem});
    }
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fit.
void PrintTo(const Fit& fit, std::ostream* os) {
    *os << rawValue(fit.kind) << (fit.include ? " included" : " left out") << " / " << fit.fitProblem.value_or("fits");
}

TEST(SkipMarkerLookupTests, TheSampleFilesReferencePointsAreItsFirstEditionsVisibleChapters) {
    const MatroskaFile& file = sampleFile();
    ASSERT_TRUE(file.info && file.info->durationSeconds);
    EXPECT_NEAR(*file.info->durationSeconds, 2.0, 0.05);
    // The length is passed as exactly 2.0 because the file's own is only close to it, and
    // durationNs is compared exactly.
    const auto points = SkipMarkerLookup::referencePoints(file, 2.0);
    // The hidden chapter at 0.5 s, the nested one at 1.5 s and the second
    // edition's chapter are no reference points.
    EXPECT_EQ(points, (SkipMarkerLookup::ReferencePoints{.durationNs = 2'000'000'000,
                                                         .chapterStartsNs = {0, 1'000'000'000},
                                                         .chapterNames = {"Début", "Main"}}));
    EXPECT_EQ(MatroskaParser::readVideoKeyframeTimes(file),
              (std::vector<std::uint64_t>{0, 500'000'000, 1'000'000'000, 1'500'000'000}));
    // Lengths are held to the unsigned range, -3 at 0 and 1e300 at the maximum, since casting such
    // a double straight to an integer is undefined in C++.
    EXPECT_EQ(SkipMarkerLookup::referencePoints(file, -3).durationNs, 0U);
    EXPECT_EQ(SkipMarkerLookup::referencePoints(file, 1e300).durationNs, UINT64_MAX);
}

TEST(SkipMarkerLookupTests, IncludeAndFitProblemAreAsTheFitCheckDecides) {
    LookupHarness harness;
    // On a copy of about 2000 ms the credits' end at 2100 is let pass, while the recap's at 3500
    // is too far out. The preview fails by its start at 2500 already. The outcome is ordered by
    // start (0, 300, 900, 2500), not as in the body.
    harness.server.setSkipSegments(
        "tt0113277",
        R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"match":"exact","confidence":0.9},)"
        R"("outro":{"start_ms":900,"end_ms":2100,"match":"exact","confidence":0.3},)"
        R"("recap":{"start_ms":300,"end_ms":3500,"match":"shifted","confidence":0.9},)"
        R"("preview":{"start_ms":2500,"end_ms":4000,"match":"exact","confidence":1}}})");
    const SkipLookupOutcome outcome = harness.run();
    EXPECT_EQ(outcome.state, SkipLookupState::done());
    EXPECT_EQ(outcome.queryKey, heatKey);
    EXPECT_EQ(fits(outcome), (std::vector<Fit>{
                                 {SkipKind::intro, true, std::nullopt},
                                 {SkipKind::recap, false, "the recap runs past the end of this copy"},
                                 // Fits, but SkipDB is unsure of it.
                                 {SkipKind::credits, false, std::nullopt},
                                 {SkipKind::preview, false, "the preview starts past the end of this copy"},
                             }));
    // One read of the keyframes serves all four segments.
    EXPECT_EQ(harness.keyframeReads, 1);
}

TEST(SkipMarkerLookupTests, KeyframesStandInForChaptersAndAFailingReaderCountsAsNone) {
    // The same copy without chapters: only its keyframes can show a fit.
    MatroskaFile withoutChapters = sampleFile();
    // With no chapter starts left, the intro's edges at 500 and 1500 ms can only be matched to the
    // keyframes at those times.
    withoutChapters.chapters.editions.clear();
    LookupHarness harness;
    harness.server.setSkipSegments("tt0113277",
                                   R"({"segments":{"intro":{"start_ms":500,"end_ms":1500,"confidence":1}}})");
    EXPECT_EQ(fits(harness.run(&withoutChapters)), (std::vector<Fit>{{SkipKind::intro, true, std::nullopt}}));

    // The exception must not leave lookUp(): the outcome has to equal that of the reader below,
    // which finds no keyframes.
    const SkipMarkerLookup failing(harness.client, [](const MatroskaFile&) -> std::vector<std::uint64_t> {
        throw std::runtime_error("unreadable Cues");
    });
    const SkipMarkerLookup none(harness.client, [](const MatroskaFile&) { return std::vector<std::uint64_t>{}; });
    const auto failed = failing.lookUp(heat(), &withoutChapters, false, skipNow, {});
    EXPECT_EQ(fits(failed), (std::vector<Fit>{{SkipKind::intro, false,
                                               "this copy has no chapters or keyframe index to check timings against"}}));
    EXPECT_EQ(failed, none.lookUp(heat(), &withoutChapters, false, skipNow, {}));
    // With its chapters the copy fits without keyframes.
    EXPECT_EQ(fits(failing.lookUp(heat(), &sampleFile(), false, skipNow, {})),
              (std::vector<Fit>{{SkipKind::intro, true, std::nullopt}}));
    // The four lookups share one cache through the harness's client, so only the first was sent.
    EXPECT_EQ(harness.sent(), 1U);
}

TEST(SkipMarkerLookupTests, NoTimingsIsDoneWithoutReadingTheFile) {
    LookupHarness harness;
    // Null counts as absent and 10 ms is too short to keep, so the answer is valid but empty. The
    // outcome then has a key and an empty list, unlike a failure, which has neither.
    harness.server.setSkipSegments("tt0113277", R"({"segments":{"intro":null,"outro":{"start_ms":0,"end_ms":10}}})");
    EXPECT_EQ(harness.run(), (SkipLookupOutcome{.state = SkipLookupState::done(), .queryKey = heatKey,
                                                .segments = std::vector<SkipSegment>{}}));
    EXPECT_EQ(harness.keyframeReads, 0);
}

TEST(SkipMarkerLookupTests, AStoredAnswerIsCheckedAgainForEachCopy) {
    LookupHarness harness;
    harness.server.setSkipSegments("tt0113277",
                                   R"({"segments":{"outro":{"start_ms":1700,"end_ms":2800,"confidence":1}}})");
    // The start at 1700 ms lies within the two seconds, and an end 800 ms past them is still
    // accepted.
    EXPECT_EQ(fits(harness.run()), (std::vector<Fit>{{SkipKind::credits, true, std::nullopt}}));
    // A shorter copy whose length rounds to the same second shares the stored answer.
    MatroskaFile shorter = sampleFile();
    // 1.6 rounds to 2, so the key is unchanged, but the start at 1700 ms now lies past the end at
    // 1600. The fit therefore can't be stored with the answer; it has to be worked out for each
    // copy.
    shorter.info->durationSeconds = 1.6;
    const SkipLookupOutcome outcome = harness.run(&shorter);
    EXPECT_EQ(outcome.queryKey, heatKey);
    EXPECT_EQ(fits(outcome),
              (std::vector<Fit>{{SkipKind::credits, false, "the credits start past the end of this copy"}}));
    EXPECT_EQ(harness.sent(), 1U);
}

TEST(SkipMarkerLookupTests, FailuresBecomeStatesWithoutKeyOrSegments) {
    LookupHarness harness;
    harness.server.script("/api/segments", {.status = 429});
    // The fields not named here are empty, so comparing whole outcomes also proves that a failure
    // carries no key and no segments.
    EXPECT_EQ(harness.run(), (SkipLookupOutcome{.state = SkipLookupState::failed("SkipDB is busy; try again in a minute.")}));
    harness.server.script("/api/segments", {.status = 503});
    EXPECT_EQ(harness.run(), (SkipLookupOutcome{.state = SkipLookupState::failed("SkipDB didn't answer (HTTP 503).")}));

    std::stop_source stopped;
    stopped.request_stop();
    // A stop is not a failure: the state is idle, without a message, and nothing more is sent.
    EXPECT_EQ(harness.run(&sampleFile(), false, stopped.get_token()), (SkipLookupOutcome{.state = SkipLookupState::idle()}));
    EXPECT_EQ(harness.sent(), 2U);

    // Makes a client whose transport throws at once, with no cache or server, so the error code
    // alone decides the state.
    const auto throwing = [](HTTPTransportErrorCode code) {
        return SkipDBClient(nullptr, SkipDBClient::cacheTTL, "https://skipdb.test",
                            [code](const HTTPRequest&, std::stop_token) -> HTTPResponse {
                                throw HTTPTransportError(code, "transfer ended");
                            });
    };
    // A transfer that reports itself cancelled ends as idle too, even though this caller's own
    // stop token was never triggered.
    const SkipMarkerLookup cancelledTransfer(throwing(HTTPTransportErrorCode::cancelled));
    EXPECT_EQ(cancelledTransfer.lookUp(heat(), &sampleFile(), false, skipNow, {}),
              (SkipLookupOutcome{.state = SkipLookupState::idle()}));
    // The message is the fixed sentence for the code, not the "transfer ended" text that the
    // exception was made with.
    const SkipMarkerLookup offline(throwing(HTTPTransportErrorCode::cannotConnectToHost));
    EXPECT_EQ(offline.lookUp(heat(), &sampleFile(), false, skipNow, {}),
              (SkipLookupOutcome{.state = SkipLookupState::failed(std::string(
                   HTTPTransportError::sentence(HTTPTransportErrorCode::cannotConnectToHost)))}));
}

TEST(SkipMarkerLookupTests, AFileThatCannotBeAskedForIsUnavailableAndNothingIsSent) {
    LookupHarness harness;
    MatroskaFile noLength = sampleFile();
    noLength.info->durationSeconds = std::nullopt;
    MatroskaFile endless = sampleFile();
    // A length is present here, but 1e300 seconds has no whole milliseconds, so it is treated like
    // a missing one.
    endless.info->durationSeconds = 1e300;
    const SkipLookupOutcome unknown{.state = SkipLookupState::unavailable("The file's length isn't known.")};
    EXPECT_EQ(harness.run(nullptr), unknown);
    EXPECT_EQ(harness.run(&noLength), unknown);
    EXPECT_EQ(harness.run(&endless), unknown);
    EXPECT_EQ(harness.lookup.lookUp(MediaMetadata{.kind = MediaKind::film(), .item = {.title = "Heat"}}, &sampleFile(),
                                    false, skipNow, {}),
              (SkipLookupOutcome{.state = SkipLookupState::unavailable("Needs a match with an IMDb ID first.")}));
    EXPECT_EQ(harness.sent(), 0U);
    // A refusal leaves nothing in the cache either.
    EXPECT_EQ(harness.cache.totalSizeBytes(skipNow), 0U);
}

TEST(SkipMarkerLookupTests, ForceAsksAgainAndReplacesTheStoredAnswer) {
    LookupHarness harness;
    harness.server.setSkipSegments("tt0113277", R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"confidence":1}}})");
    (void)harness.run();
    // Without an end the outro runs to the length of the copy, about 2000 ms.
    harness.server.setSkipSegments("tt0113277", R"({"segments":{"outro":{"start_ms":1000,"confidence":1}}})");
    EXPECT_EQ(fits(harness.run(&sampleFile(), true)), (std::vector<Fit>{{SkipKind::credits, true, std::nullopt}}));
    // This run is not forced and still gets the credits, so the forced answer has replaced the
    // stored intro.
    EXPECT_EQ(fits(harness.run()), (std::vector<Fit>{{SkipKind::credits, true, std::nullopt}}));
    EXPECT_EQ(harness.sent(), 2U);
}

TEST(SkipMarkerLookupTests, PrepareForWriteLooksUpOnlyWhenTheResultIsNotForThisQuery) {
    LookupHarness harness;
    harness.server.setSkipSegments("tt0113277", R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"confidence":1}}})");
    // A recap, while the server would answer with an intro, so the result tells whether the kept
    // segments or a new lookup came back.
    const std::vector<SkipSegment> kept{testing::skipSegment(SkipKind::recap, 0, 1500)};
    const MediaMetadata noMatch{.kind = MediaKind::film(), .item = {.title = "Heat"}};
    // The checks below show an order: first the switch, then whether the file can be asked for,
    // and only then whether the state is done under this query's own key. So a missing ID drops
    // the kept segments even when state and key look right.
    const auto prepare = [&](const MediaMetadata& metadata, const SkipLookupState& state,
                             const std::optional<std::string>& key, bool enabled) {
        return harness.lookup.prepareForWrite(metadata, &sampleFile(), state, key, kept, enabled, skipNow, {});
    };

    // Switched off: untouched, even for a file that could not be looked up.
    EXPECT_EQ(prepare(noMatch, SkipLookupState::failed("x"), "k", false),
              (SkipLookupOutcome{.state = SkipLookupState::failed("x"), .queryKey = "k", .segments = kept}));
    EXPECT_EQ(prepare(noMatch, SkipLookupState::done(), heatKey, true),
              (SkipLookupOutcome{.state = SkipLookupState::unavailable("Needs a match with an IMDb ID first.")}));
    EXPECT_EQ(prepare(heat(), SkipLookupState::done(), heatKey, true),
              (SkipLookupOutcome{.state = SkipLookupState::done(), .queryKey = heatKey, .segments = kept}));
    EXPECT_EQ(harness.sent(), 0U);

    // Each row has one reason to look up again: a key for 3 seconds instead of 2, no key, or a
    // matching key whose state is not done.
    for (const auto& [state, key] : std::vector<std::pair<SkipLookupState, std::optional<std::string>>>{
             {SkipLookupState::done(), "tt0113277|-1|-1|3"},
             {SkipLookupState::done(), std::nullopt},
             {SkipLookupState::failed("x"), heatKey},
         }) {
        const SkipLookupOutcome outcome = prepare(heat(), state, key, true);
        EXPECT_EQ(outcome.queryKey, heatKey);
        EXPECT_EQ(fits(outcome), (std::vector<Fit>{{SkipKind::intro, true, std::nullopt}}));
    }
    // The first of those asked SkipDB; the others read its stored answer.
    EXPECT_EQ(harness.sent(), 1U);
}

} // namespace
} // namespace tessary
