#pragma once

#include "Credentials/KeyStore.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace tessary {

// A key store held in memory, usable from any thread; nothing outlives it.
class InMemoryKeyStore final : public KeyStore {
public:
    // The initial key is kept exactly as given, untrimmed.
    explicit InMemoryKeyStore(std::optional<std::string> initialKey = std::nullopt);
    InMemoryKeyStore(const InMemoryKeyStore&) = delete;
    InMemoryKeyStore& operator=(const InMemoryKeyStore&) = delete;

    [[nodiscard]] std::optional<std::string> readKey() const override;
    void writeKey(const std::string& key) override;
    void deleteKey() override;

private:
    mutable std::mutex lock_;
    std::optional<std::string> stored_;
};

} // namespace tessary
