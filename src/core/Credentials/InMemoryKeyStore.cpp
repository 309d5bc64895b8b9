/*
 * Keeps one optional text behind a mutex that each read, write and delete takes, so a reader gets
 * a copy of a whole value, never one half replaced.
 */
#include "Credentials/InMemoryKeyStore.hpp"

#include "Platform/Text.hpp"

#include <utility>

namespace tessary {

InMemoryKeyStore::InMemoryKeyStore(std::optional<std::string> initialKey) : stored_(std::move(initialKey)) {}

std::optional<std::string> InMemoryKeyStore::readKey() const {
    const std::lock_guard guard(lock_);
    return stored_;
}

void InMemoryKeyStore::writeKey(const std::string& key) {
    // Trimmed before locking, so the lock covers only the move.
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(key);
    const std::lock_guard guard(lock_);
    stored_ = std::move(trimmed);
}

void InMemoryKeyStore::deleteKey() {
    const std::lock_guard guard(lock_);
    stored_.reset();
}

} // namespace tessary
