#pragma once

#include <optional>
#include <string>

namespace tessary {

// A store of one secret text (the personal TMDB key, a Plex token).
class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The stored secret, absent when there is none. Never throws.
    [[nodiscard]] virtual std::optional<std::string> readKey() const = 0;
    // Stores the text, trimmed of white space and line breaks; a text that is
    // empty after trimming is stored as empty. Throws the store's own error.
    virtual void writeKey(const std::string& key) = 0;
    // Removes the secret; removing nothing is no failure. Throws the store's own error.
    virtual void deleteKey() = 0;

protected:
    KeyStore() = default;
    KeyStore(const KeyStore&) = default;
    KeyStore& operator=(const KeyStore&) = default;
};

} // namespace tessary
