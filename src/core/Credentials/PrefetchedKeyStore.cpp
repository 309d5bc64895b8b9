/*
 * Starts a read in the constructor and hands its result to the first readKey, unless a write or
 * delete drops it before. The future early_, guarded by lock_, is valid until then.
 */
#include "Credentials/PrefetchedKeyStore.hpp"

#include <utility>

namespace tessary {

PrefetchedKeyStore::PrefetchedKeyStore(std::shared_ptr<KeyStore> store) : store_(std::move(store)) {
    early_ = std::async(std::launch::async, [store = store_] { return store->readKey(); });
}

std::optional<std::string> PrefetchedKeyStore::readKey() const {
    const std::lock_guard guard(lock_);
    if (early_.valid()) {
        // get() leaves the future invalid, so later reads reach the store.
        return early_.get();
    }
    return store_->readKey();
}

void PrefetchedKeyStore::dropEarlyRead() {
    const std::lock_guard guard(lock_);
    if (early_.valid()) {
        // Waiting first keeps the change from overlapping the early read.
        early_.wait();
        early_ = {};
    }
}

void PrefetchedKeyStore::writeKey(const std::string& key) {
    dropEarlyRead();
    store_->writeKey(key);
}

void PrefetchedKeyStore::deleteKey() {
    dropEarlyRead();
    store_->deleteKey();
}

} // namespace tessary
