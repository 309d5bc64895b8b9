/*
 * Runs a table of cases through the same steps: adjust a setup so that one of its parts throws,
 * build a model from it, start an operation, wait for its busy state to end, then read where its
 * failure shows. The throwing parts are small doubles of the transport, the key store and the skip
 * lookup, and a scripted save service. What a case has to remember between starting and checking
 * goes into a Seen, which borrows the model. The model is settled before a case starts and again
 * before its failure is read.
 */
#include "ModelTestSupport.hpp"
#include "SavingTestSupport.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Network/HTTPTransport.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A job of the model's that throws ends what it kept busy, as a job that
// failed in its own way would, and its failure is shown where that one's is.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// The text all six cases must end with; a thrown int carries no message that could be shown
// instead.
const std::string generic = "Something went wrong in the background. Try again.";

// Throws what none of the layers over it expects: a fault of the program, not of the network.
class ThrowingTransport final : public HTTPTransport {
public:
    // An int is no std::exception, so a handler for that class lets it through; it takes catch
    // (...) or a handler for int to stop it.
    HTTPResponse send(const HTTPRequest&, std::stop_token) override { throw 42; }
};

class ThrowingKeyStore final : public KeyStore {
public:
    // Reading succeeds and finds no key, so a model can be built and settled over this store; the
    // throw comes with a write or a delete.
    [[nodiscard]] std::optional<std::string> readKey() const override { return std::nullopt; }
    void writeKey(const std::string&) override { throw 42; }
    void deleteKey() override { throw 42; }
};

class ThrowingSkipLookups final : public SkipLookupRunner {
public:
    // Throws in place of returning, so the failure read from the queue item can't have come out of
    // a SkipLookupOutcome.
    [[nodiscard]] SkipLookupOutcome lookUp(const MediaMetadata&, const MatroskaFile*, bool,
                                           std::chrono::system_clock::time_point, std::stop_token) const override {
        throw 42;
    }
};

// What each case sees of the model, and what the test keeps of its callbacks.
struct Seen {
    // Borrowed: the loop declares the model before its Seen, so the model is destroyed after it.
    TessaryModel& model;
    // Two levels: an empty outer optional means the callback hasn't run, an empty inner one that
    // it ran and reported no failure.
    std::optional<std::optional<std::string>> keyringDone; // the keyring request's answer, once told
    // Empty unless the case queues a file, so only such a case may dereference it.
    std::optional<UUID> file;
};

// "(none)" stands for a missing entry, which lets the caller tell a check that hasn't begun from
// one that has a result.
std::string checkResult(const TessaryModel& model) {
    const auto found = model.plexCheckResults().find("home");
    return found == model.plexCheckResults().end() ? "(none)" : found->second;
}

TEST(ModelWork, AJobThatThrowsEndsWhatItKeptBusyAndShowsItsFailure) {
    // Shared by the three cases that go over the network; the Plex check calls it from its own
    // adjust, as it needs a token store too.
    const auto throwingTransport = [](TessaryModelSetup& setup) { setup.transport = std::make_shared<ThrowingTransport>(); };
    // adjust has to run before the model is built from the setup, start after it; busy is then
    // polled until false, and shown is read last.
    struct Case {
        std::string name;
        std::function<void(TessaryModelSetup&)> adjust;
        std::function<void(Seen&)> start;
        // Whether the busy state the operation began still holds.
        std::function<bool(const Seen&)> busy;
        // Where its failure shows.
        std::function<std::optional<std::string>(const Seen&)> shown;
    };
    const std::vector<Case> cases{
        {"adding a Plex server", throwingTransport,
         [](Seen& run) {
             // The token isn't an argument of addPlexServer, so the draft has to be set first.
             run.model.setPlexTokenDraft("token");
             run.model.addPlexServer("127.0.0.1:32400");
         },
         [](const Seen& run) { return run.model.isAddingPlex(); },
         [](const Seen& run) { return run.model.plexProblem(); }},
        {"checking a Plex server",
         [&](TessaryModelSetup& setup) {
             throwingTransport(setup);
             // Ignores the name it is asked for and makes a new store each time, so there is a
             // token to read for "home".
             setup.plexTokenStore = [](const std::string&) { return std::make_unique<InMemoryKeyStore>("token"); };
         },
         [](Seen& run) {
             // The id "home" ties this server to the check started below and to the entry
             // checkResult looks up.
             run.model.settings().setPlexServers({{.id = "home", .name = "Home", .address = "127.0.0.1:32400"}});
             run.model.checkPlexServer("home");
         },
         // Until the check ends: "Checking…" once its job has begun, nothing before.
         [](const Seen& run) {
             const std::string shown = checkResult(run.model);
             // Taking "(none)" as finished could end the wait before the job had begun. The run
             // goes "(none)" true, "Checking…" true, the generic text false.
             return shown == "Checking\u2026" || shown == "(none)";
         },
         [](const Seen& run) { return checkResult(run.model); }},
        {"testing a TMDB key", throwingTransport, [](Seen& run) { run.model.testPersonalKey(validKey, false); },
         [](const Seen& run) { return run.model.keyTestResult() == KeyTestResult::testing(); },
         [](const Seen& run) -> std::optional<std::string> {
             // Compares the whole result, so a pass or another message becomes nullopt and fails
             // the final comparison.
             return run.model.keyTestResult() == KeyTestResult::failed(generic) ? std::optional(generic)
                                                                                 : std::nullopt;
         }},
        {"storing a TMDB key",
         [](TessaryModelSetup& setup) { setup.tmdbKeyStore = std::make_shared<ThrowingKeyStore>(); },
         [](Seen& run) {
             // Assigning fills the outer optional even when failure is empty, so busy ends as soon
             // as the callback runs, whatever it was told.
             run.model.storePersonalKeyInBackground(validKey,
                                                    [&run](std::optional<std::string> failure) { run.keyringDone = failure; });
         },
         [](const Seen& run) { return !run.keyringDone; },
         [](const Seen& run) { return run.keyringDone.value_or(std::nullopt); }},
        {"looking up skip timings",
         [](TessaryModelSetup& setup) { setup.skipLookupRunner = std::make_shared<ThrowingSkipLookups>(); },
         [](Seen& run) {
             MediaMetadata metadata{.kind = MediaKind::film(), .item = {.title = "Heat"},
                                    .externalIDs = {.imdb = "tt0113277"}};
             auto item = QueuedFileItem::added("/media/Heat.mkv", std::move(metadata));
             // Status and parsed file are set by hand, so the lookup can start without the file on
             // disk being prepared first.
             item.status = QueuedFileStatus::ready;
             item.parsedMKV = MatroskaParser::parse(TestData::path("chapters-none.mkv"), ClusterScan::everyCluster);
             // Has to be read before the item is moved into the queue.
             run.file = item.id;
             run.model.appendItems({std::move(item)});
             run.model.lookUpSkipMarkers(*run.file, false, {});
         },
         [](const Seen& run) { return run.model.queue().find(*run.file)->skipLookup.isLooking(); },
         [](const Seen& run) -> std::optional<std::string> {
             // Null means the lookup ended in another state, and the nullopt then fails the
             // comparison.
             const auto* failed = run.model.queue().find(*run.file)->skipLookup.asFailed();
             return failed ? std::optional(failed->message) : std::nullopt;
         }},
        {"a save's cast photos",
         [](TessaryModelSetup& setup) {
             auto services =
                 std::make_shared<SavingTestSupport::ScriptedSavingServices>(*setup.dataDirectory / "scripted");
             // The return type is spelled out because a body that only throws would be deduced to
             // return void.
             services->castFill = [](const MediaMetadata&) -> MediaMetadata { throw 42; };
             setup.savingServices = services;
         },
         [](Seen& run) {
             run.model.settings().setWriteSidecarArtwork(true); // the cast photos are fetched for the sidecars
             run.model.settings().setLookUpSkipMarkers(false);
             auto item = SavingTestSupport::withCastToFetch(
                 SavingTestSupport::readyFile("/media/a.mkv", SavingTestSupport::weighing(1000)));
             run.file = item.id;
             run.model.appendItems({std::move(item)});
             run.model.tagAllReady();
         },
         [](const Seen& run) {
             // Both halves must end: the batch has to stop, and the file has to be back at ready
             // rather than stuck in a step of the save.
             return run.model.isWritingBatch() || run.model.queue().find(*run.file)->status != QueuedFileStatus::ready;
         },
         [](const Seen& run) { return run.model.dropNotice(); }},
    };
    for (const auto& testCase : cases) {
        // The cases share one test, so this name is what tells their failures apart.
        SCOPED_TRACE(testCase.name);
        ScratchFolder folder;
        TessaryModelSetup setup = setupIn(folder);
        testCase.adjust(setup);
        TessaryModel model(setup);
        // Gets the model's start-up work out of the way. A failed ASSERT leaves the whole test, so
        // later cases don't run either.
        ASSERT_TRUE(settled(model));
        Seen run{.model = model, .keyringDone = std::nullopt, .file = std::nullopt};
        testCase.start(run);
        // A batch goes on from step to step between jobs: its end, not the jobs', is what ends it.
        EXPECT_TRUE(waitUntil([&] { return !testCase.busy(run); }));
        ASSERT_TRUE(settled(model));
        // An empty optional never equals a string, so a case that shows nothing fails here.
        EXPECT_EQ(testCase.shown(run), generic);
    }
}

} // namespace
} // namespace tessary
