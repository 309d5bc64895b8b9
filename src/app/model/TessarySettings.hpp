#pragma once

#include "Plex/PlexServerConfig.hpp"

#include <QObject>
#include <QSettings>

#include <string>
#include <vector>

namespace tessary {

// The tab the settings window shows; the raw value is the stored form.
enum class SettingsTab { writing, sources, plex };

// The preferences, read once from a QSettings store and saved whole whenever
// one changes. A missing key or a value of the wrong type reads as the default.
// Lives on the main thread; changed() fires only for a real change.
class TessarySettings final : public QObject {
    Q_OBJECT

public:
    // Keys of the store.
    static constexpr const char* useOwnTMDBKeyKey = "tessary.useOwnTMDBKey";
    static constexpr const char* lookupOnAddKey = "tessary.lookupOnAdd";
    static constexpr const char* metadataLanguageKey = "tessary.metadataLanguage";
    static constexpr const char* ratingCountryKey = "ratingCountry";
    static constexpr const char* plexServersKey = "tessary.plexServers";

    // Until the language preferences are chosen from the system, these.
    static constexpr const char* defaultMetadataLanguage = "en-GB";
    static constexpr const char* defaultRatingCountry = "GB";

    // The store must outlive the object.
    explicit TessarySettings(QSettings& store, QObject* parent = nullptr);

    [[nodiscard]] bool useOwnTMDBKey() const noexcept { return useOwnTMDBKey_; }
    [[nodiscard]] bool lookupOnAdd() const noexcept { return lookupOnAdd_; }
    [[nodiscard]] const std::string& metadataLanguage() const noexcept { return metadataLanguage_; }
    [[nodiscard]] const std::string& ratingCountry() const noexcept { return ratingCountry_; }
    [[nodiscard]] const std::vector<PlexServerConfig>& plexServers() const noexcept { return plexServers_; }

    // Each stores the value and saves every preference, also when it is unchanged.
    void setUseOwnTMDBKey(bool value);
    void setLookupOnAdd(bool value);
    void setMetadataLanguage(std::string value);
    void setRatingCountry(std::string value);
    void setPlexServers(std::vector<PlexServerConfig> value);

signals:
    void changed();

private:
    void load();
    void save();
    template <class T> void assign(T& field, T value);

    QSettings& store_;
    bool useOwnTMDBKey_ = false;
    bool lookupOnAdd_ = true;
    std::string metadataLanguage_ = defaultMetadataLanguage;
    std::string ratingCountry_ = defaultRatingCountry;
    std::vector<PlexServerConfig> plexServers_;
};

} // namespace tessary
