// Settings window: the personal key's keyring work on workers, in order.
#include "model/TessaryModel.hpp"

#include "Platform/Text.hpp"
#include "TMDB/TMDBError.hpp"

namespace tessary {

struct TessaryModel::KeyringRequest {
    enum class Kind { store, clear, sync };
    Kind kind = Kind::sync;
    std::string trimmed;       // store: the key
    std::string draftAtRequest; // store, clear: the field's text when asked
    std::function<void(std::optional<std::string>)> done;
};

namespace {

// What the worker found: a failure sentence, and for a sync the stored key.
struct KeyringAnswer {
    std::optional<std::string> failure;
    std::optional<std::string> stored;
};

} // namespace

void TessaryModel::storePersonalKeyInBackground(const std::string& text,
                                                std::function<void(std::optional<std::string>)> done) {
    settleStoredKey();
    auto request = std::make_shared<KeyringRequest>();
    request->trimmed = Text::trimmingWhitespaceAndNewlines(text);
    request->draftAtRequest = personalKeyDraft_;
    request->done = std::move(done);
    if (request->trimmed.empty()) {
        request->kind = KeyringRequest::Kind::clear;
    } else if (parsedKey(request->trimmed)) {
        request->kind = KeyringRequest::Kind::store;
    } else {
        if (request->done) {
            request->done(TMDBError::invalidKeyFormat().errorDescription());
        }
        return;
    }
    queueKeyringRequest(std::move(request));
}

void TessaryModel::setUseOwnTMDBKeyInBackground(bool value) {
    settleStoredKey();
    settings_->setUseOwnTMDBKey(value);
    emit keyStateChanged();
    auto request = std::make_shared<KeyringRequest>();
    request->kind = KeyringRequest::Kind::sync;
    queueKeyringRequest(std::move(request));
}

void TessaryModel::queueKeyringRequest(std::shared_ptr<KeyringRequest> request) {
    keyringRequests_.push_back(std::move(request));
    if (keyringRequests_.size() == 1) {
        runKeyringRequest();
    }
    emit keyStateChanged();
}

// The front request runs; its answer starts the next one.
void TessaryModel::runKeyringRequest() {
    std::shared_ptr<KeyringRequest> request = keyringRequests_.front();
    std::shared_ptr<KeyStore> store = keyStore_;
    auto apply = [this, request](const KeyringAnswer& answer) {
        keyringRequests_.pop_front();
        switch (request->kind) {
        case KeyringRequest::Kind::store:
            if (!answer.failure) {
                ownKeyValidity_ = true;
                if (personalKeyDraft_ == request->draftAtRequest) {
                    setPersonalKeyDraft(request->trimmed);
                }
                setHasStoredPersonalKey(true);
                settings_->setUseOwnTMDBKey(true);
                chooseClientKey(parsedKey(request->trimmed));
            }
            break;
        case KeyringRequest::Kind::clear:
            // A key the keyring kept is still the stored one: nothing changes.
            if (!answer.failure) {
                ownKeyValidity_ = false;
                if (personalKeyDraft_ == request->draftAtRequest) {
                    setPersonalKeyDraft({});
                }
                setHasStoredPersonalKey(false);
                setKeyTestResult(KeyTestResult::idle());
                chooseClientKey(std::nullopt);
            }
            break;
        case KeyringRequest::Kind::sync: {
            const auto personal = parsedKey(answer.stored);
            ownKeyValidity_ = personal.has_value();
            chooseClientKey(personal);
            break;
        }
        }
        if (!keyringRequests_.empty()) {
            runKeyringRequest();
        }
        emit keyStateChanged();
        if (request->done) {
            request->done(answer.failure);
        }
    };
    work_->run(
        *waiting_, {},
        [request, store](std::stop_token) {
            KeyringAnswer answer;
            try {
                switch (request->kind) {
                case KeyringRequest::Kind::store: store->writeKey(request->trimmed); break;
                case KeyringRequest::Kind::clear: store->deleteKey(); break;
                case KeyringRequest::Kind::sync: answer.stored = store->readKey(); break;
                }
            } catch (const std::exception& error) {
                answer.failure = describe(error).sentence;
            }
            return answer;
        },
        apply,
        // A request that threw ends as one the keyring refused, and the next one
        // runs (nothing stops it but the model's end, which tells nothing).
        [apply](const JobFailure& failure) {
            apply(KeyringAnswer{.failure = failure.value_or(ErrorDescription{}).sentence});
        });
}

// As syncActiveTMDBKey chooses, with the stored key already known.
void TessaryModel::chooseClientKey(const std::optional<TMDBKey>& personal) {
    if (settings_->useOwnTMDBKey()) {
        tmdbClient_->setKey(personal, false);
    } else {
        tmdbClient_->setKey(builtInKey_, builtInKey_.has_value());
    }
}

} // namespace tessary
