#pragma once

#include "model/TessaryModel.hpp"

#include "Credentials/InMemoryKeyStore.hpp"
#include "Credentials/KeyStoreError.hpp"
#include "support/ScratchFolder.hpp"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <ostream>
#include <type_traits>
#include <variant>
#include <memory>

// Helpers of the application model's tests: a model over folders of the test's
// own, and a wait that lets the event loop deliver the workers' results.
namespace tessary::ModelTestSupport {

// Runs the event loop until the condition holds; false after the time-out.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Waits for the start-up work (recovery, cache size) and any other job.
inline bool settled(const TessaryModel& model) {
    return waitUntil([&] { return model.runningWorkCount() == 0; });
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
