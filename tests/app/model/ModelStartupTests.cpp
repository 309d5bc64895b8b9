/*
 * Builds models over scratch folders and checks what they hold once start-up work is done. The
 * settings are written to the scratch config folder first, then a model is constructed on them,
 * the event loop is turned until its jobs end, and its key, tokens or signals are compared. The
 * ModelStartup tests go through the real keyring, while the ModelStoredKey tests put in a store
 * whose answer is held back, which makes the order of read, question and write controllable. The
 * last tests need neither and check signals, the busy summary and setting defaults.
 */
#include "ModelTestSupport.hpp"

#include "Credentials/KeychainKeyStore.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

// The model's start-up against a real keyring: which key the TMDB client gets,
// the Plex tokens, and which changes tell observers.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

TMDBKey key(const char* text) { return TMDBKey::parse(text); }

class ModelStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so without the variable nothing
        // here writes to a keyring.
        if (!std::getenv("TESSARY_TEST_KEYRING")) {
            GTEST_SKIP() << "needs the test keyring (tests/support/with-test-keyring)";
        }
    }

    // The application's own keyring items, in this test's private keyring.
    static KeychainKeyStore keyring(std::string account) {
        return KeychainKeyStore(std::string(KeychainKeyStore::defaultService), std::move(account));
    }

    // Returns a setup whose settings are already on disk, so it has to be called before the model
    // is constructed. The local QSettings writes its values out when it is destroyed on return.
    TessaryModelSetup keyringSetup(std::optional<TMDBKey> builtIn, bool useOwnKey,
                                   std::vector<PlexServerConfig> servers = {}) {
        TessaryModelSetup setup = setupIn(folder);
        // Null replaces the in-memory stores that setupIn puts in. The model then has to find its
        // key and tokens in the keyring, where these tests wrote them.
        setup.tmdbKeyStore = nullptr;
        setup.plexTokenStore = nullptr;
        setup.builtInKey = builtIn;
        QSettings store(QString::fromStdString((folder / "config" / "Tessary.conf").string()), QSettings::IniFormat);
        TessarySettings settings(store);
        settings.setUseOwnTMDBKey(useOwnKey);
        settings.setPlexServers(std::move(servers));
        return setup;
    }

    // Belongs to the fixture, so it outlives the model that a test body makes on the stack.
    ScratchFolder folder;
};

TEST_F(ModelStartup, ChoosesTheClientsKey) {
    struct Row {
        const char* why;
        std::optional<std::string> stored;
        std::optional<TMDBKey> builtIn;
        bool useOwnKey;
        std::optional<TMDBKey> expected;
        bool expectedBuiltIn;
    };
    // Stored text and usable key are separate matters. In the second row "not a key" does not
    // parse, so the client falls back to the built-in key, yet the model still reports a stored
    // key and shows that text as the draft.
    const std::vector<Row> rows{
        {"nothing at all", std::nullopt, std::nullopt, false, std::nullopt, false},
        {"own key asked for but unreadable", "not a key", key(otherValidKey), true, key(otherValidKey), true},
        {"own key asked for and valid", validKey, key(otherValidKey), true, key(validKey), false},
        {"built-in first when own key is off", validKey, key(otherValidKey), false, key(otherValidKey), true},
        {"stored key when nothing is built in", validKey, std::nullopt, false, key(validKey), false},
    };
    for (const auto& row : rows) {
        auto store = keyring("TMDB key");
        // The keyring item outlasts a row, so without this a row that stores nothing would find
        // the key of the one before.
        store.deleteKey();
        if (row.stored) {
            store.writeKey(*row.stored);
        }
        TessaryModel model(keyringSetup(row.builtIn, row.useOwnKey));
        ASSERT_TRUE(settled(model));
        EXPECT_EQ(model.tmdbClient().activeKey(), std::pair(row.expected, row.expectedBuiltIn)) << row.why;
        EXPECT_EQ(model.hasStoredPersonalKey(), row.stored.has_value()) << row.why;
        EXPECT_EQ(model.personalKeyDraft(), row.stored.value_or("")) << row.why;
    }
}

// The own key is on and nothing is built in, so an empty string taken for a key would show up in
// one of these answers.
TEST_F(ModelStartup, AnEmptyStoredKeyIsNoKey) {
    keyring("TMDB key").writeKey("");
    TessaryModel model(keyringSetup(std::nullopt, true));
    EXPECT_FALSE(model.hasStoredPersonalKey());
    EXPECT_EQ(model.personalKeyDraft(), "");
    EXPECT_FALSE(model.tmdbClient().hasUsableKey());
}

TEST_F(ModelStartup, ReadsEachPlexServersTokenFromTheKeyring) {
    keyring("Plex token A1").writeKey("token-a");
    const std::vector<PlexServerConfig> servers{{.id = "A1", .name = "Den", .address = "10.0.0.2", .folders = {}},
                                                {.id = "B2", .name = "Loft", .address = "10.0.0.3", .folders = {}}};
    TessaryModel model(keyringSetup(std::nullopt, false, servers));
    // A server without a keyring item still gets an entry, with an empty draft: B2 is listed
    // although only A1 has a token.
    EXPECT_EQ(model.plexTokenDrafts(), (std::map<std::string, std::string>{{"A1", "token-a"}, {"B2", ""}}));
    EXPECT_EQ(model.settings().plexServers(), servers);
}

// A store that counts its reads and answers each only once let go, as a keyring
// slow to answer does.
class SlowKeyStore final : public KeyStore {
public:
    explicit SlowKeyStore(std::optional<std::string> key) : key_(std::move(key)) {}
    // The count goes up before the wait, so a test can see that a read has begun while it is still
    // held. The lock is taken after the wait, since holding it earlier would block writeKey until
    // the gate opens.
    [[nodiscard]] std::optional<std::string> readKey() const override {
        ++reads;
        gate_.wait();
        const std::lock_guard lock(mutex_);
        return key_;
    }
    void writeKey(const std::string& key) override {
        const std::lock_guard lock(mutex_);
        key_ = key;
    }
    void deleteKey() override {
        const std::lock_guard lock(mutex_);
        key_.reset();
    }
    // May be called once per store, directly or through letGoSoon, because a promise throws when
    // its value is set again. Once open, the gate stays open for later reads.
    void letGo() { open_.set_value(); }
    // Lets go from a thread of its own a moment later, while the caller waits.
    [[nodiscard]] std::jthread letGoSoon() {
        return std::jthread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            letGo();
        });
    }

    // Atomic because the test polls it while another thread is inside readKey.
    mutable std::atomic<int> reads = 0;

private:
    // Must stay declared before gate_, whose initialiser takes its future from this promise.
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    mutable std::mutex mutex_;
    std::optional<std::string> key_;
};

// The stored key's read waits for the event loop, which runs once the first
// window is shown, unless the own key is on; whoever needs the key sooner waits
// for that read, and no answer ever undoes a write made after it was asked for.
class ModelStoredKey : public ::testing::Test {
protected:
    // Leaves the built-in key empty, as setupIn sets it, so the given store is the one source of a
    // key.
    TessaryModelSetup setupWith(std::shared_ptr<KeyStore> store, bool useOwnKey) {
        TessaryModelSetup setup = setupIn(folder);
        setup.tmdbKeyStore = std::move(store);
        QSettings settingsStore(QString::fromStdString((folder / "config" / "Tessary.conf").string()),
                                QSettings::IniFormat);
        TessarySettings(settingsStore).setUseOwnTMDBKey(useOwnKey);
        return setup;
    }

    ScratchFolder folder;
};

TEST_F(ModelStoredKey, IsReadOnTheEventLoopsFirstTurnAndTold) {
    auto store = std::make_shared<SlowKeyStore>(validKey);
    store->letGo();
    TessaryModel model(setupWith(store, false));
    QSignalSpy keys(&model, &TessaryModel::keyStateChanged);
    EXPECT_EQ(store->reads, 0);
    // Asking the client this early does not wait: it reports no key until the read has been
    // answered.
    EXPECT_EQ(model.tmdbClient().activeKey(), std::pair(std::optional<TMDBKey>{}, false));

    ASSERT_TRUE(settled(model));
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(keys.count(), 1);
    // Nothing built in: the stored key, though the own key is off.
    EXPECT_EQ(model.tmdbClient().activeKey(), std::pair(std::optional(key(validKey)), false));
    EXPECT_TRUE(model.hasStoredPersonalKey());
    EXPECT_EQ(model.personalKeyDraft(), validKey);
    // The questions above were answered from the first read, without going back to the store.
    EXPECT_EQ(store->reads, 1);
}

TEST_F(ModelStoredKey, WithTheOwnKeyOnTheFirstQuestionWaitsForTheReadBegunAtOnce) {
    auto store = std::make_shared<SlowKeyStore>(validKey);
    TessaryModel model(setupWith(store, true));
    ASSERT_TRUE(waitUntil([&] { return store->reads == 1; }));
    // The release has to come from another thread, since the next question blocks this one until
    // the read is answered.
    const std::jthread later = store->letGoSoon();
    EXPECT_TRUE(model.canLookUp());
    EXPECT_EQ(model.tmdbClient().activeKey(), std::pair(std::optional(key(validKey)), false));
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(store->reads, 1);
}

TEST_F(ModelStoredKey, AnAnswerComingAfterAWriteNeverUndoesIt) {
    auto store = std::make_shared<SlowKeyStore>(validKey);
    TessaryModel model(setupWith(store, false));
    // The first turn asks the store, which holds its answer back.
    ASSERT_TRUE(waitUntil([&] { return store->reads == 1; }));
    const std::jthread later = store->letGoSoon();
    // Saves while the first read is still outstanding, which is the overlap this test is about.
    ASSERT_TRUE(model.savePersonalKey(otherValidKey).has_value());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.personalKeyDraft(), otherValidKey);
    EXPECT_EQ(model.tmdbClient().activeKey(), std::pair(std::optional(key(otherValidKey)), false));
    EXPECT_EQ(store->readKey(), otherValidKey);
}

TEST(ModelState, SignalsOnlyRealChangesExceptTheQueue) {
    ScratchFolder folder;
    TessaryModel model(setupIn(folder));
    ASSERT_TRUE(settled(model));
    QSignalSpy lookups(&model, &TessaryModel::lookupStateChanged);
    QSignalSpy items(&model, &TessaryModel::itemsChanged);
    QSignalSpy keys(&model, &TessaryModel::keyStateChanged);
    QSignalSpy settings(&model, &TessaryModel::settingsChanged);

    model.setLookingUp(false);
    EXPECT_EQ(lookups.count(), 0);
    model.setLookingUp(true);
    EXPECT_EQ(lookups.count(), 1);
    model.setItems({});
    // The second list equals the first and is still signalled, hence a count of two.
    model.setItems({});
    EXPECT_EQ(items.count(), 2);
    model.setPersonalKeyDraft("");
    EXPECT_EQ(keys.count(), 0);
    model.setKeyStore(std::make_shared<InMemoryKeyStore>());
    EXPECT_EQ(keys.count(), 1);
    // Already the default, so this changes nothing and must stay silent; setting it to false
    // further down is a real change.
    model.settings().setLookupOnAdd(true);
    model.setSettingsSelectedTab(SettingsTab::writing);
    EXPECT_EQ(settings.count(), 0);
    model.setOpenSettingsAction([] {});
    model.settings().setLookupOnAdd(false);
    EXPECT_EQ(settings.count(), 2);
}

TEST(ModelState, BusySummaryNeverCountsBelowZeroOrWhileStopping) {
    ScratchFolder folder;
    TessaryModel model(setupIn(folder));
    model.setBatchCurrentFileName("a.mkv");
    model.setBatchWaitingCount(3);
    // A file name and a waiting count alone do not make the model busy; they show once a batch is
    // being written.
    EXPECT_EQ(model.busyWorkState(), BusyWorkState{});
    model.setWritingBatch(true);
    EXPECT_EQ(model.busyWorkState(),
              (BusyWorkState{.isSaving = true, .currentFileName = "a.mkv", .waitingFileCount = 3}));
    model.setBatchWaitingCount(-2);
    EXPECT_EQ(model.busyWorkState().waitingFileCount, 0);
    // Back to three, so that the zero below comes from stopping and not from the negative count
    // before.
    model.setBatchWaitingCount(3);
    model.setStoppingBatch(true);
    EXPECT_EQ(model.busyWorkState().waitingFileCount, 0);
    model.setPlexSendCounts(0, 0, 1);
    EXPECT_TRUE(model.busyWorkState().isSendingToPlex);
}

TEST(ModelSettings, MissingOrMistypedValuesReadAsDefaults) {
    ScratchFolder folder;
    QSettings store(QString::fromStdString((folder / "Tessary.conf").string()), QSettings::IniFormat);
    store.setValue(TessarySettings::lookupOnAddKey, 7);
    // The id is a number where text is expected. The list then reads as empty instead of failing.
    store.setValue(TessarySettings::plexServersKey, QByteArray("[{\"id\": 1}]"));
    TessarySettings settings(store);
    EXPECT_TRUE(settings.lookupOnAdd());
    EXPECT_FALSE(settings.useOwnTMDBKey());
    EXPECT_EQ(settings.metadataLanguage(), "en-GB");
    EXPECT_EQ(settings.ratingCountry(), "GB");
    EXPECT_TRUE(settings.plexServers().empty());
}

} // namespace
} // namespace tessary
