#pragma once

#include "model/MainThreadSlices.hpp"
#include "model/TessaryModel.hpp"
#include "Parsing/PlexNameParser.hpp"

#include "Credentials/InMemoryKeyStore.hpp"
#include "Credentials/KeyStoreError.hpp"
#include "support/ScratchFolder.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <type_traits>
#include <variant>
#include <memory>

// Helpers of the application model's tests: a model over folders of the test's
// own, and a wait that lets the event loop deliver the workers' results.
namespace tessary::ModelTestSupport {

// How long a wait on a condition may take before it fails: only a test that
// would otherwise hang reaches it, whatever the machine's pace.
inline constexpr std::chrono::seconds hangBound{60};
// The same for Qt Test's waits, which take milliseconds as an int.
inline constexpr int hangBoundMs = 60'000;

// Runs the event loop until the condition holds; a failure that says so after the bound.
template <class Condition>
::testing::AssertionResult waitUntil(Condition condition, std::chrono::milliseconds bound = hangBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure()
                   << "the condition still did not hold after " << bound.count() << " ms of the event loop";
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return ::testing::AssertionSuccess();
}

// Counts the deliveries that mean the program left work for a later turn of the
// event loop: queued calls, deferred deletions, layout requests and
// zero-interval timers (a turn of their own, as the inspector's cards and a
// drop's slices take) and the slices' asks for that timer. Other timers and paints are left out: a spinner turns for
// as long as it is shown.
class PostedWork final : public QObject {
public:
    PostedWork() { QCoreApplication::instance()->installEventFilter(this); }
    ~PostedWork() override { QCoreApplication::instance()->removeEventFilter(this); }
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    int delivered = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
        case QEvent::LayoutRequest: ++delivered; break;
        case QEvent::Timer:
            if (const auto* dispatcher = QAbstractEventDispatcher::instance(receiver->thread())) {
                const int id = static_cast<QTimerEvent*>(event)->timerId();
                for (const auto& timer : dispatcher->registeredTimers(receiver)) {
                    if (timer.timerId == id && timer.interval == 0) ++delivered;
                }
            }
            break;
        default:
            if (event->type() == MainThreadSlices::timerAskedEvent()) ++delivered;
            break;
        }
        return false;
    }
};

// One turn of the event loop, then everything posted during it; how many
// deliveries that leave work for later were made.
inline int turn(PostedWork& work) {
    work.delivered = 0;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return work.delivered;
}

// Turns the event loop until a turn leaves nothing for a later one: what the
// program posted for its later turns is done. Its workers' results and its
// timers' later work are the caller's to wait for, on what reports them.
[[nodiscard]] inline ::testing::AssertionResult laterTurnsDone(std::chrono::milliseconds bound = hangBound) {
    PostedWork work;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (turn(work) > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure()
                   << "every turn of the event loop for " << bound.count() << " ms left work for a later one";
        }
    }
    return ::testing::AssertionSuccess();
}

// Waits for the start-up work (recovery, cache size) and any other job.
inline ::testing::AssertionResult settled(const TessaryModel& model) {
    auto result = waitUntil([&] { return model.runningWorkCount() == 0; });
    if (!result) result << ": " << model.runningWorkCount() << " of the model's jobs still running";
    return result;
}

// A store that refuses every write and removal, as a locked keyring does.
class RefusingKeyStore final : public KeyStore {
public:
    explicit RefusingKeyStore(std::optional<std::string> key = std::nullopt) : key_(std::move(key)) {}
    [[nodiscard]] std::optional<std::string> readKey() const override { return key_; }
    void writeKey(const std::string&) override { throw KeyStoreError::keychainFailure(2, "locked"); }
    void deleteKey() override { throw KeyStoreError::keychainFailure(2, "locked"); }

private:
    std::optional<std::string> key_;
};

// Every folder in the scratch folder; no built-in key, an in-memory key store.
inline TessaryModelSetup setupIn(const testing::ScratchFolder& folder) {
    TessaryModelSetup setup;
    setup.configDirectory = folder / "config";
    setup.dataDirectory = folder / "data";
    setup.cacheDirectory = folder / "cache";
    setup.tmdbKeyStore = std::make_shared<InMemoryKeyStore>();
    setup.plexTokenStore = [](const std::string&) { return std::make_unique<InMemoryKeyStore>(); };
    setup.builtInKey = std::optional<TMDBKey>{};
    setup.mountTable = (folder / "no-mountinfo").string();
    return setup;
}

// A queued file at the path, its metadata guessed from the name alone.
inline QueuedFileItem queuedFile(const std::string& path, QueuedFileStatus status = QueuedFileStatus::ready) {
    auto item = QueuedFileItem::added(path, PlexNameParser::parse(path));
    item.status = status;
    return item;
}

inline constexpr const char* validKey = "0123456789abcdef0123456789abcdef";
inline constexpr const char* otherValidKey = "fedcba9876543210fedcba9876543210";

} // namespace tessary::ModelTestSupport

namespace tessary {

// Failures name the state and its text.
inline void PrintTo(const KeyTestResult& result, std::ostream* out) {
    std::visit(
        [&](const auto& state) {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, KeyTestResult::Passed>) {
                *out << "passed(" << state.text << ")";
            } else if constexpr (std::is_same_v<State, KeyTestResult::Failed>) {
                *out << "failed(" << state.text << ")";
            } else if constexpr (std::is_same_v<State, KeyTestResult::Idle>) {
                *out << "idle";
            } else {
                *out << "testing";
            }
        },
        result.value);
}

} // namespace tessary

namespace tessary {

inline void PrintTo(const EditableChapterRow& row, std::ostream* out) {
    *out << "#" << row.number << " at " << row.startNs << "ns, baseline \"" << row.baselineName << "\", text \""
         << row.currentText << "\", effective \"" << row.effectiveName << "\"" << (row.isHandEdited ? ", hand-edited" : "")
         << (row.isImportedChange ? ", imported" : "");
    if (row.skipType) {
        *out << ", skip type " << *row.skipType;
    }
}

inline void PrintTo(const WriteStageText& text, std::ostream* out) {
    *out << "stage \"" << text.stage << "\"";
    if (text.byteCounts) *out << ", bytes \"" << *text.byteCounts << "\"";
}

inline void PrintTo(const SkipLookupState& state, std::ostream* out) {
    if (state.isIdle()) {
        *out << "idle";
    } else if (state.isLooking()) {
        *out << "looking";
    } else if (state.isDone()) {
        *out << "done";
    } else if (const auto* unavailable = state.asUnavailable()) {
        *out << "unavailable(" << unavailable->reason << ")";
    } else if (const auto* failed = state.asFailed()) {
        *out << "failed(" << failed->message << ")";
    }
}

} // namespace tessary
#include "Credentials/KeychainKeyStore.hpp"

namespace tessary::ModelTestSupport {

// A model whose Plex tokens live in the test keyring (the tests run inside
// with-test-keyring), whose folder guesses search only the scratch folder's
// "volumes" and whose Plex look-ups wait a millisecond between tries.
inline TessaryModelSetup plexSetupIn(const testing::ScratchFolder& folder) {
    TessaryModelSetup setup = setupIn(folder);
    setup.plexTokenStore = nullptr;
    setup.plexVolumesRoots = std::vector<std::filesystem::path>{folder.folder("volumes")};
    setup.plexRetryDelays = {std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
    return setup;
}

// The keyring item of a server's token.
inline KeychainKeyStore plexTokenItem(const std::string& serverID) {
    return {std::string(KeychainKeyStore::defaultService), "Plex token " + serverID};
}

// A machine identifier of its own, so that tests sharing one keyring never meet.
inline std::string freshServerID() { return "machine-" + UUID::random().text(); }

} // namespace tessary::ModelTestSupport
