// The personal TMDB key: whether lookups may run, saving, clearing and testing it.
#include "model/TessaryModel.hpp"

#include "Platform/Text.hpp"
#include "TMDB/TMDBError.hpp"

#include <condition_variable>
#include <mutex>

namespace tessary {

std::optional<TMDBKey> TessaryModel::parsedKey(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    try {
        return TMDBKey::parse(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The start-up read of the stored key, done by its job or, when the main
// thread needs the key before that job has started, by the main thread itself:
// the job may be queued behind others, which the main thread must not wait for.
struct TessaryModel::StoredKeyRead {
    enum class Stage { waiting, reading, read };
    std::mutex mutex;
    std::condition_variable done;
    Stage stage = Stage::waiting;
    std::optional<std::string> key;

    // Whether the caller is the one to read (the read was not taken yet).
    bool take() {
        const std::lock_guard lock(mutex);
        if (stage != Stage::waiting) return false;
        stage = Stage::reading;
        return true;
    }
    void finish(std::optional<std::string> stored) {
        {
            const std::lock_guard lock(mutex);
            key = std::move(stored);
            stage = Stage::read;
        }
        done.notify_all();
    }
    // Waits for the read under way, which is a keyring call, not a queue.
    std::optional<std::string> awaited() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return stage == Stage::read; });
        return key;
    }
};

void TessaryModel::beginStoredKeyRead() {
    if (storedKeyKnown_ || storedKeyRead_) {
        return;
    }
    storedKeyRead_ = std::make_shared<StoredKeyRead>();
    std::shared_ptr<KeyStore> store = keyStore_;
    work_->run(
        *waiting_, {},
        [store, read = storedKeyRead_](std::stop_token) -> std::optional<std::string> {
            if (!read->take()) return std::nullopt; // the main thread read it first
            try {
                read->finish(store->readKey());
            } catch (...) {
                // Read as no key, so that the main thread, waiting for it, goes on.
                read->finish(std::nullopt);
                throw;
            }
            return read->key;
        },
        [this](const std::optional<std::string>& stored) {
            // Taken already when someone needed the key sooner, or a write came first.
            if (!storedKeyKnown_) {
                takeStoredKey(stored);
                emit keyStateChanged();
            }
        },
        [this](const JobFailure& failure) {
            if (!storedKeyKnown_) {
                takeStoredKey(std::nullopt);
                emit keyStateChanged();
            }
            jobFailed(failure);
        });
}

// Waits for the start-up read while it runs, or reads now when it has not begun.
void TessaryModel::settleStoredKey() {
    if (storedKeyKnown_) {
        return;
    }
    if (!storedKeyRead_ || storedKeyRead_->take()) {
        const std::optional<std::string> stored = keyStore_->readKey();
        if (storedKeyRead_) storedKeyRead_->finish(stored);
        takeStoredKey(stored);
        return;
    }
    takeStoredKey(storedKeyRead_->awaited());
}

void TessaryModel::takeStoredKey(const std::optional<std::string>& stored) {
    storedKeyKnown_ = true;
    hasStoredPersonalKey_ = stored && !stored->empty();
    if (stored) {
        personalKeyDraft_ = *stored;
    }
    // Known from here on, so that no view reads the keyring to tell it.
    const std::optional<TMDBKey> parsed = parsedKey(stored);
    ownKeyValidity_ = parsed.has_value();
    const auto [key, isBuiltIn] = startupKey(parsed);
    tmdbClient_->setKey(key, isBuiltIn);
}

bool TessaryModel::hasStoredPersonalKey() {
    settleStoredKey();
    return hasStoredPersonalKey_;
}

const std::string& TessaryModel::personalKeyDraft() {
    settleStoredKey();
    return personalKeyDraft_;
}

bool TessaryModel::ownKeyIsValid() {
    settleStoredKey();
    if (!ownKeyValidity_) {
        ownKeyValidity_ = parsedKey(keyStore_->readKey()).has_value();
    }
    return *ownKeyValidity_;
}

bool TessaryModel::canLookUp() {
    return settings_->useOwnTMDBKey() ? ownKeyIsValid() : builtInKey_.has_value();
}

std::string TessaryModel::keyStatusLabel() {
    if (settings_->useOwnTMDBKey()) {
        return ownKeyIsValid() ? "Using your own key" : "Add your own free key to look files up.";
    }
    return builtInKey_ ? "Built-in key ready"
                       : "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.";
}

void TessaryModel::openSourcesSettings() {
    setSettingsSelectedTab(SettingsTab::sources);
    if (openSettingsAction_) {
        openSettingsAction_();
    }
}

// No fall-back here: with the preference on, only the personal key counts.
void TessaryModel::syncActiveTMDBKey() {
    settleStoredKey();
    if (settings_->useOwnTMDBKey()) {
        tmdbClient_->setKey(parsedKey(keyStore_->readKey()), false);
        return;
    }
    tmdbClient_->setKey(builtInKey_, builtInKey_.has_value());
}

void TessaryModel::markPersonalKeySaved(const std::string& trimmed) {
    // The key just written parsed, so the keyring need not be read again to tell.
    ownKeyValidity_ = true;
    setPersonalKeyDraft(trimmed);
    setHasStoredPersonalKey(true);
    settings_->setUseOwnTMDBKey(true);
}

std::expected<TMDBKey, std::string> TessaryModel::savePersonalKey(const std::string& text) {
    settleStoredKey();
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    std::optional<TMDBKey> key;
    try {
        key = TMDBKey::parse(trimmed);
    } catch (const TMDBError& error) {
        return std::unexpected(error.errorDescription());
    }
    try {
        keyStore_->writeKey(trimmed);
    } catch (const std::exception& error) {
        // The keyring's own sentence: the key itself was fine.
        return std::unexpected(describe(error).sentence);
    }
    markPersonalKeySaved(trimmed);
    syncActiveTMDBKey();
    return *key;
}

void TessaryModel::clearPersonalKey() {
    settleStoredKey();
    bool removed = true;
    try {
        keyStore_->deleteKey();
    } catch (const std::exception&) {
        removed = false;
    }
    if (removed) {
        ownKeyValidity_ = false;
    } else {
        ownKeyValidity_.reset();
    }
    setPersonalKeyDraft({});
    // A key the keyring kept is still stored, and comes back at the next launch.
    setHasStoredPersonalKey(!removed);
    setKeyTestResult(KeyTestResult::idle());
    syncActiveTMDBKey();
}

void TessaryModel::testPersonalKey(const std::string& text, bool saving) {
    settleStoredKey();
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    std::optional<TMDBKey> key;
    try {
        key = TMDBKey::parse(trimmed);
    } catch (const std::exception&) {
        setKeyTestResult(KeyTestResult::failed(TMDBError::invalidKeyFormat().errorDescription()));
        return;
    }
    setKeyTestResult(KeyTestResult::testing());
    TMDBClient* client = tmdbClient_.get();
    std::shared_ptr<KeyStore> store = keyStore_;
    work_->run(
        *waiting_, {},
        [client, store, key = *key, trimmed, saving](std::stop_token stop) {
            return runKeyTest(*client, *store, key, trimmed, saving, stop);
        },
        [this, trimmed, key = *key, saving](const KeyTestOutcome& outcome) {
            applyKeyTest(trimmed, key, saving, outcome);
        },
        // The test ends as a failed one, with the sentence of what was thrown; a
        // stopped one as not tested.
        [this, trimmed, key = *key, saving](const JobFailure& failure) {
            if (!failure) {
                setKeyTestResult(KeyTestResult::idle());
                return;
            }
            applyKeyTest(trimmed, key, saving, {.accepted = false, .failure = failure->sentence});
        });
}

// On the worker: the test with TMDB and, for a working key that is to be kept,
// the keyring write; both block.
TessaryModel::KeyTestOutcome TessaryModel::runKeyTest(TMDBClient& client, KeyStore& store, const TMDBKey& key,
                                                      const std::string& trimmed, bool saving,
                                                      std::stop_token stop) {
    KeyTestOutcome outcome;
    try {
        client.testKey(key, false, stop);
        outcome.accepted = true;
    } catch (const TMDBError& error) {
        outcome.failure = error.errorDescription();
        return outcome;
    } catch (const std::exception&) {
        outcome.failure = TMDBError::offline().errorDescription();
        return outcome;
    }
    if (saving) {
        try {
            store.writeKey(trimmed);
        } catch (const std::exception& error) {
            outcome.saveFailure = describe(error).sentence;
        }
    }
    return outcome;
}

void TessaryModel::applyKeyTest(const std::string& trimmed, const TMDBKey& key, bool saving,
                                const KeyTestOutcome& outcome) {
    if (!outcome.accepted) {
        setKeyTestResult(KeyTestResult::failed(outcome.failure));
        return;
    }
    if (!saving) {
        setKeyTestResult(KeyTestResult::passed("Key works. Save Key to use it."));
        return;
    }
    if (outcome.saveFailure) {
        // Turning the preference on for a key the keyring does not hold would
        // switch lookups off at the next launch.
        setKeyTestResult(KeyTestResult::failed(*outcome.saveFailure));
        return;
    }
    markPersonalKeySaved(trimmed);
    tmdbClient_->setKey(key, false);
    setKeyTestResult(KeyTestResult::passed("Key works."));
}

} // namespace tessary
