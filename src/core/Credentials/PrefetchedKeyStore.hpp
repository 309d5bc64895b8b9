#pragma once

#include "Credentials/KeyStore.hpp"

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessary {

// A store whose first read starts at once on a thread of its own, so that the
// program's start does other work while the keyring answers over the session bus.
// The first read takes that answer; every other call goes to the store itself. A
// write or delete before the first read waits for the early read and drops it, so
// a read never gives a key older than a write. Usable from any thread.
class PrefetchedKeyStore final : public KeyStore {
public:
    explicit PrefetchedKeyStore(std::shared_ptr<KeyStore> store);
    // Waits for the early read when nothing took it.
    ~PrefetchedKeyStore() override = default;
    PrefetchedKeyStore(const PrefetchedKeyStore&) = delete;
    PrefetchedKeyStore& operator=(const PrefetchedKeyStore&) = delete;

    [[nodiscard]] std::optional<std::string> readKey() const override;
    void writeKey(const std::string& key) override;
    void deleteKey() override;

private:
    void dropEarlyRead();

    std::shared_ptr<KeyStore> store_;
    mutable std::mutex lock_;
    mutable std::future<std::optional<std::string>> early_;
};

} // namespace tessary
