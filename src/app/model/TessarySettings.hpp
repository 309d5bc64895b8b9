#pragma once

#include "model/SystemLocale.hpp"

#include "Model/RawValue.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <QObject>
#include <QSettings>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The tabs of the settings window; the raw value is also the tab's title and its identifier.
enum class SettingsTab { writing, sources, plex };

[[nodiscard]] constexpr std::string_view rawValue(SettingsTab tab) noexcept {
    switch (tab) {
    case SettingsTab::writing: return "Writing";
    case SettingsTab::sources: return "Sources";
    case SettingsTab::plex: return "Plex";
    }
    return {};
}

template <> struct CaseList<SettingsTab> {
    static constexpr std::array cases{SettingsTab::writing, SettingsTab::sources, SettingsTab::plex};
};

// The preferences, read once from a QSettings store and saved whole (all
// fourteen keys, then synced) on every assignment, even of the current value.
// The store keeps no types: a Boolean is a stored bool or exactly "true" or
// "false", a text is taken as stored (an empty language stays empty), the Plex
// servers are the bytes of their JSON text; anything else, or a missing key,
// reads as the default. Reading writes nothing. Lives on the main thread;
// changed() fires once for each real change and never for an equal value.
class TessarySettings final : public QObject {
    Q_OBJECT

public:
    // Keys of the store.
    static constexpr const char* writeEmbeddedTagsKey = "tessary.writeEmbeddedTags";
    static constexpr const char* writeEmbeddedArtworkKey = "tessary.writeEmbeddedArtwork";
    static constexpr const char* writeSidecarNFOKey = "tessary.writeSidecarNFO";
    static constexpr const char* writeSidecarArtworkKey = "tessary.writeSidecarArtwork";
    static constexpr const char* writeOptionalFolderAndSquareArtKey = "tessary.writeOptionalFolderAndSquareArt";
    static constexpr const char* saveModeKey = "tessary.saveMode";
    static constexpr const char* overwriteExistingSidecarsKey = "tessary.overwriteExistingSidecars";
    static constexpr const char* nameFilmSidecarsAfterVideoKey = "tessary.nameFilmSidecarsAfterVideo";
    static constexpr const char* useOwnTMDBKeyKey = "tessary.useOwnTMDBKey";
    static constexpr const char* metadataLanguageKey = "tessary.metadataLanguage";
    static constexpr const char* lookupOnAddKey = "tessary.lookupOnAdd";
    static constexpr const char* ratingCountryKey = "ratingCountry";
    static constexpr const char* lookUpSkipMarkersKey = "tessary.lookUpSkipMarkers";
    static constexpr const char* plexServersKey = "tessary.plexServers";

    // The rating country when the system's region has no age-rating table.
    static constexpr const char* defaultRatingCountry = "GB";

    // The store must outlive the object. The system's languages and region give
    // the defaults of the metadata language and the rating country.
    explicit TessarySettings(QSettings& store, QObject* parent = nullptr);
    TessarySettings(QSettings& store, const SystemLocale& system, QObject* parent = nullptr);

    [[nodiscard]] bool writeEmbeddedTags() const noexcept { return writeEmbeddedTags_; }
    [[nodiscard]] bool writeEmbeddedArtwork() const noexcept { return writeEmbeddedArtwork_; }
    [[nodiscard]] bool writeSidecarNFO() const noexcept { return writeSidecarNFO_; }
    [[nodiscard]] bool writeSidecarArtwork() const noexcept { return writeSidecarArtwork_; }
    [[nodiscard]] bool writeOptionalFolderAndSquareArt() const noexcept { return writeOptionalFolderAndSquareArt_; }
    [[nodiscard]] SaveMode saveMode() const noexcept { return saveMode_; }
    [[nodiscard]] bool overwriteExistingSidecars() const noexcept { return overwriteExistingSidecars_; }
    [[nodiscard]] bool nameFilmSidecarsAfterVideo() const noexcept { return nameFilmSidecarsAfterVideo_; }
    [[nodiscard]] bool useOwnTMDBKey() const noexcept { return useOwnTMDBKey_; }
    [[nodiscard]] const std::string& metadataLanguage() const noexcept { return metadataLanguage_; }
    [[nodiscard]] bool lookupOnAdd() const noexcept { return lookupOnAdd_; }
    [[nodiscard]] const std::string& ratingCountry() const noexcept { return ratingCountry_; }
    [[nodiscard]] bool lookUpSkipMarkers() const noexcept { return lookUpSkipMarkers_; }
    [[nodiscard]] const std::vector<PlexServerConfig>& plexServers() const noexcept { return plexServers_; }

    // Each stores the value and saves every preference, also when it is unchanged.
    void setWriteEmbeddedTags(bool value);
    void setWriteEmbeddedArtwork(bool value);
    void setWriteSidecarNFO(bool value);
    void setWriteSidecarArtwork(bool value);
    void setWriteOptionalFolderAndSquareArt(bool value);
    void setSaveMode(SaveMode value);
    void setOverwriteExistingSidecars(bool value);
    void setNameFilmSidecarsAfterVideo(bool value);
    void setUseOwnTMDBKey(bool value);
    void setMetadataLanguage(std::string value);
    void setLookupOnAdd(bool value);
    void setRatingCountry(std::string value);
    void setLookUpSkipMarkers(bool value);
    void setPlexServers(std::vector<PlexServerConfig> value);

    // The write switches as every write and write preview takes them.
    [[nodiscard]] TagWriteOptions writeOptions() const;
    // The short text of what a write produces ("In file (details & art) · NFO · Sidecar art").
    [[nodiscard]] std::string writingSummary() const;

signals:
    void changed();

private:
    void load(const SystemLocale& system);
    void save();
    template <class T> void assign(T& field, T value);

    QSettings& store_;
    bool writeEmbeddedTags_ = true;
    bool writeEmbeddedArtwork_ = true;
    bool writeSidecarNFO_ = true;
    bool writeSidecarArtwork_ = true;
    bool writeOptionalFolderAndSquareArt_ = false;
    SaveMode saveMode_ = SaveMode::inPlace;
    bool overwriteExistingSidecars_ = false;
    bool nameFilmSidecarsAfterVideo_ = false;
    bool useOwnTMDBKey_ = false;
    std::string metadataLanguage_;
    bool lookupOnAdd_ = true;
    std::string ratingCountry_ = defaultRatingCountry;
    bool lookUpSkipMarkers_ = true;
    std::vector<PlexServerConfig> plexServers_;
};

} // namespace tessary
