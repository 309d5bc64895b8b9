/*
 * Drives the model's key operations over an in-memory or a refusing key store and a local server
 * set up with one key. The fixture owns the folder, the server and the store; makeModel joins them
 * into a settled model, and test starts a key test and waits for its outcome. The tests then check
 * that the store, the own-key preference, the client's active key and the status label agree
 * afterwards. A refused write or delete must leave that state as it was.
 */
#include "ModelTestSupport.hpp"

#include "support/FakeServer.hpp"

#include <gtest/gtest.h>

// Saving, testing and clearing the personal TMDB key against a fake TMDB.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakeServer;
using testing::FakeServerOptions;
using testing::ScratchFolder;

class KeyActions : public ::testing::Test {
protected:
    // The store is shared with the caller, so a test can look into it behind the model's back.
    // Leaving builtIn out gives a model with no key to fall back on.
    std::unique_ptr<TessaryModel> makeModel(std::shared_ptr<KeyStore> keyStore,
                                            std::optional<TMDBKey> builtIn = std::nullopt) {
        TessaryModelSetup setup = setupIn(folder);
        setup.tmdbKeyStore = std::move(keyStore);
        setup.builtInKey = builtIn;
        // Both addresses are replaced; with just one set, the other would keep its default.
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
        auto model = std::make_unique<TessaryModel>(setup);
        // EXPECT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(settled(*model));
        return model;
    }
    KeyTestResult test(TessaryModel& model, const std::string& text, bool saving) {
        model.testPersonalKey(text, saving);
        // Relies on testPersonalKey having replaced the previous result before it returns;
        // otherwise a second call in one test would end the wait at once with the first call's
        // answer.
        EXPECT_TRUE(waitUntil([&] { return model.keyTestResult() != KeyTestResult::testing(); }));
        return model.keyTestResult();
    }

    ScratchFolder folder;
    // Only validKey is accepted, which makes otherValidKey a key of the right form that the server
    // refuses.
    FakeServer server{FakeServerOptions{.apiKey = validKey}};
    std::shared_ptr<InMemoryKeyStore> store = std::make_shared<InMemoryKeyStore>();
};

TEST_F(KeyActions, SavingTrimsStoresAndTurnsTheOwnKeyOn) {
    // The built-in key differs from the one saved, so the active key shows which of the two is in
    // use.
    auto model = makeModel(store, TMDBKey::parse(otherValidKey));
    EXPECT_EQ(model->keyStatusLabel(), "Built-in key ready");
    // Refused for its form, before anything reaches the store.
    EXPECT_EQ(model->savePersonalKey("nope").error(), "That doesn't look like a TMDB key.");
    EXPECT_EQ(store->readKey(), std::nullopt);

    // Two spaces before and a newline after: the store and the draft must both end up with the
    // bare key.
    const auto saved = model->savePersonalKey(std::string("  ") + validKey + "\n");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(store->readKey(), validKey);
    EXPECT_EQ(model->personalKeyDraft(), validKey);
    EXPECT_TRUE(model->hasStoredPersonalKey());
    EXPECT_TRUE(model->settings().useOwnTMDBKey());
    // The flag beside the key is false for the user's own key and true for the built-in one.
    EXPECT_EQ(model->tmdbClient().activeKey(), std::pair(std::optional(TMDBKey::parse(validKey)), false));
    EXPECT_EQ(model->keyStatusLabel(), "Using your own key");
    EXPECT_TRUE(model->canLookUp());
}

TEST_F(KeyActions, AKeyringRefusingTheWriteIsNamedAndChangesNothing) {
    auto model = makeModel(std::make_shared<RefusingKeyStore>(), TMDBKey::parse(otherValidKey));
    EXPECT_EQ(model->savePersonalKey(validKey).error(), "Tessary couldn't save the key to the keyring.");
    EXPECT_FALSE(model->hasStoredPersonalKey());
    EXPECT_FALSE(model->settings().useOwnTMDBKey());
    EXPECT_EQ(model->personalKeyDraft(), "");

    // The server accepts this key, yet the result is a failure: with saving asked for, the refused
    // write decides the outcome.
    EXPECT_EQ(test(*model, validKey, true), KeyTestResult::failed("Tessary couldn't save the key to the keyring."));
    EXPECT_FALSE(model->hasStoredPersonalKey());
    EXPECT_FALSE(model->settings().useOwnTMDBKey());
    // The built-in key stays in use, since the own key was never stored.
    EXPECT_EQ(model->tmdbClient().activeKey(), std::pair(std::optional(TMDBKey::parse(otherValidKey)), true));
}

TEST_F(KeyActions, TestingReportsWhatTMDBSaid) {
    auto model = makeModel(store);
    EXPECT_EQ(test(*model, "nope", false), KeyTestResult::failed("That doesn't look like a TMDB key."));
    EXPECT_EQ(test(*model, otherValidKey, false), KeyTestResult::failed("TMDB didn't accept this key."));
    // The trailing space is trimmed before the key is tried, and the message still asks for a
    // save.
    EXPECT_EQ(test(*model, std::string(validKey) + " ", false), KeyTestResult::passed("Key works. Save Key to use it."));
    // A test without saving leaves the key, the draft and the preference.
    EXPECT_EQ(store->readKey(), std::nullopt);
    EXPECT_FALSE(model->settings().useOwnTMDBKey());

    // The same key with saving on: the message drops its hint, as the key is stored by then.
    EXPECT_EQ(test(*model, validKey, true), KeyTestResult::passed("Key works."));
    EXPECT_EQ(store->readKey(), validKey);
    EXPECT_TRUE(model->settings().useOwnTMDBKey());
    EXPECT_EQ(model->tmdbClient().activeKey(), std::pair(std::optional(TMDBKey::parse(validKey)), false));
}

TEST_F(KeyActions, AnUnreachableTMDBIsOffline) {
    // Nothing listens on port 9 of this machine.
    TessaryModelSetup setup = setupIn(folder);
    // Waits the client makes through this hook end at once, so the test doesn't have to sit
    // through them.
    setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = "http://127.0.0.1:9/3/",
                                          .sleep = [](auto, std::stop_token) { return true; }};
    // Built directly, because makeModel would point the client at the running server.
    TessaryModel offline(setup);
    EXPECT_EQ(test(offline, validKey, false),
              KeyTestResult::failed("Tessary couldn't reach TMDB. Check the internet connection and try again."));
}

TEST_F(KeyActions, ClearingKeepsTheStoredMarkWhenTheKeyringRefuses) {
    auto model = makeModel(std::make_shared<RefusingKeyStore>(validKey));
    ASSERT_TRUE(model->hasStoredPersonalKey());
    // The key is still in the keyring after the refusal, so the mark has to stay or it would hide
    // a stored key.
    model->clearPersonalKey();
    EXPECT_TRUE(model->hasStoredPersonalKey());

    // Written before the model is built, so the model has to find it while starting.
    store->writeKey(validKey);
    auto cleared = makeModel(store);
    // Set by hand, since this key didn't come in through savePersonalKey, which would have turned
    // it on.
    cleared->settings().setUseOwnTMDBKey(true);
    cleared->clearPersonalKey();
    EXPECT_FALSE(cleared->hasStoredPersonalKey());
    EXPECT_EQ(cleared->keyTestResult(), KeyTestResult::idle());
    // With no built-in key to fall back on, clearing leaves the client without a key and lookups
    // off.
    EXPECT_EQ(cleared->tmdbClient().activeKey().first, std::nullopt);
    EXPECT_FALSE(cleared->canLookUp());
    EXPECT_EQ(cleared->keyStatusLabel(), "Add your own free key to look files up.");
}

TEST_F(KeyActions, OpeningSourcesAlwaysCallsTheAction) {
    auto model = makeModel(store);
    int opened = 0;
    model->setOpenSettingsAction([&] { ++opened; });
    model->openSourcesSettings();
    // The tab is already sources by now; an action run only when the tab changes would leave the
    // count at 1.
    model->openSourcesSettings();
    EXPECT_EQ(model->settingsSelectedTab(), SettingsTab::sources);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(model->keyStatusLabel(),
              "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.");
    EXPECT_FALSE(model->canLookUp());
}

} // namespace
} // namespace tessary
