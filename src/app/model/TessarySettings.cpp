/*
 * Keeps the app's preferences in memory and mirrors them in a QSettings store. Construction loads
 * them once; from then on each setter goes through assign, which replaces the field, saves the
 * whole set and then announces a real change. The system locale only supplies a metadata language
 * or rating country that the store lacks. Two read-only views are derived from the fields: the
 * options for a tag write and a one-line summary. The store is held by reference, so it must
 * outlive this object.
 */
#include "model/TessarySettings.hpp"

#include "model/MetadataLanguageOption.hpp"

#include "Model/RatingSystems.hpp"

#include <QByteArray>
#include <QVariant>

namespace tessary {

namespace {

// Only a stored value of the right type counts; anything else is the default.
bool readBool(const QSettings& store, const char* key, bool fallback) {
    // A missing key gives an invalid QVariant, which matches neither type below and so ends at the
    // fallback.
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // The INI form keeps Booleans as the texts "true" and "false".
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact: "True" or "1" as text gives the fallback, not true.
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            return text == QLatin1String("true");
        }
    }
    return fallback;
}

// An empty stored text comes back as a value, not as nullopt, so callers can tell "set to nothing"
// from "never set".
std::optional<std::string> readText(const QSettings& store, const char* key) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::QString) {
        return value.toString().toStdString();
    }
    return std::nullopt;
}

// The system's region when it has an age-rating table, as the system writes it.
std::string defaultRatingCountry(const SystemLocale& system) {
    if (system.region && RatingSystems::byCountry().contains(*system.region)) {
        return *system.region;
    }
    // The class name is needed here: unqualified, the name would mean this function and not the
    // constant.
    return TessarySettings::defaultRatingCountry;
}

} // namespace

TessarySettings::TessarySettings(QSettings& store, QObject* parent)
    : TessarySettings(store, SystemLocale::current(), parent) {}

TessarySettings::TessarySettings(QSettings& store, const SystemLocale& system, QObject* parent)
    : QObject(parent), store_(store) {
    // load sets the fields directly and not through the setters, so construction neither writes to
    // the store nor emits changed.
    load(system);
}

void TessarySettings::load(const SystemLocale& system) {
    writeEmbeddedTags_ = readBool(store_, writeEmbeddedTagsKey, true);
    writeEmbeddedArtwork_ = readBool(store_, writeEmbeddedArtworkKey, true);
    writeSidecarNFO_ = readBool(store_, writeSidecarNFOKey, true);
    writeSidecarArtwork_ = readBool(store_, writeSidecarArtworkKey, true);
    writeOptionalFolderAndSquareArt_ = readBool(store_, writeOptionalFolderAndSquareArtKey, false);
    // Exactly "newCopy"; any other text, in any case, is the default.
    saveMode_ = readText(store_, saveModeKey) == rawValue(SaveMode::newCopy) ? SaveMode::newCopy : SaveMode::inPlace;
    overwriteExistingSidecars_ = readBool(store_, overwriteExistingSidecarsKey, false);
    nameFilmSidecarsAfterVideo_ = readBool(store_, nameFilmSidecarsAfterVideoKey, false);
    useOwnTMDBKey_ = readBool(store_, useOwnTMDBKeyKey, false);
    // The system is asked only when nothing is stored; an empty text stays empty.
    if (auto language = readText(store_, metadataLanguageKey)) {
        metadataLanguage_ = std::move(*language);
    } else {
        metadataLanguage_ = MetadataLanguageOption::systemDefaultCode(system);
    }
    lookupOnAdd_ = readBool(store_, lookupOnAddKey, true);
    // The namespace qualifier reaches the helper above; inside a member function the plain name
    // finds the class constant first.
    ratingCountry_ = readText(store_, ratingCountryKey).value_or(tessary::defaultRatingCountry(system));
    lookUpSkipMarkers_ = readBool(store_, lookUpSkipMarkersKey, true);
    const QVariant servers = store_.value(plexServersKey);
    // Emptied first, so a missing key, a value of another type or a failed decode all end with no
    // servers. The assignment below happens only after the whole list has decoded, so no partial
    // list can remain.
    plexServers_.clear();
    if (servers.typeId() == QMetaType::QByteArray) {
        try {
            plexServers_ = PlexServerConfig::decodeList(servers.toByteArray().toStdString());
        } catch (const std::exception&) {
            // A list that does not decode as a whole reads as none.
        }
    }
}

// Writes all the fields, not just the changed one. Values that were only defaults become stored
// values with the first save: a language taken from the system is fixed from then on and no longer
// follows the system at the next start.
void TessarySettings::save() {
    store_.setValue(writeEmbeddedTagsKey, writeEmbeddedTags_);
    store_.setValue(writeEmbeddedArtworkKey, writeEmbeddedArtwork_);
    store_.setValue(writeSidecarNFOKey, writeSidecarNFO_);
    store_.setValue(writeSidecarArtworkKey, writeSidecarArtwork_);
    store_.setValue(writeOptionalFolderAndSquareArtKey, writeOptionalFolderAndSquareArt_);
    // The length is passed along, so the text needs no terminating null. load compares against
    // this same raw value.
    store_.setValue(saveModeKey, QString::fromUtf8(rawValue(saveMode_).data(), qsizetype(rawValue(saveMode_).size())));
    store_.setValue(overwriteExistingSidecarsKey, overwriteExistingSidecars_);
    store_.setValue(nameFilmSidecarsAfterVideoKey, nameFilmSidecarsAfterVideo_);
    store_.setValue(useOwnTMDBKeyKey, useOwnTMDBKey_);
    store_.setValue(metadataLanguageKey, QString::fromStdString(metadataLanguage_));
    store_.setValue(lookupOnAddKey, lookupOnAdd_);
    store_.setValue(ratingCountryKey, QString::fromStdString(ratingCountry_));
    store_.setValue(lookUpSkipMarkersKey, lookUpSkipMarkers_);
    // A list that cannot be encoded (a name that is not UTF-8) leaves the stored
    // list as it was: removing the key would lose every configured server on disk.
    std::optional<std::string> servers;
    try {
        servers = PlexServerConfig::encodeList(plexServers_);
    } catch (const KeyedCodingError&) {
    }
    if (servers) {
        store_.setValue(plexServersKey, QByteArray::fromStdString(*servers));
    }
    // Pushes the values out now instead of leaving it to QSettings' own later write.
    store_.sync();
}

// The comparison has to come first, because value is moved from on the next line. Saving comes
// before the signal, so a slot that reads the store finds the new state. Setting lookupOnAdd_ to
// true when it is already true still saves, but emits nothing.
template <class T> void TessarySettings::assign(T& field, T value) {
    const bool differs = !(field == value);
    field = std::move(value);
    save();
    if (differs) {
        emit changed();
    }
}

void TessarySettings::setWriteEmbeddedTags(bool value) { assign(writeEmbeddedTags_, value); }
void TessarySettings::setWriteEmbeddedArtwork(bool value) { assign(writeEmbeddedArtwork_, value); }
void TessarySettings::setWriteSidecarNFO(bool value) { assign(writeSidecarNFO_, value); }
void TessarySettings::setWriteSidecarArtwork(bool value) { assign(writeSidecarArtwork_, value); }
void TessarySettings::setWriteOptionalFolderAndSquareArt(bool value) {
    assign(writeOptionalFolderAndSquareArt_, value);
}
void TessarySettings::setSaveMode(SaveMode value) { assign(saveMode_, value); }
void TessarySettings::setOverwriteExistingSidecars(bool value) { assign(overwriteExistingSidecars_, value); }
void TessarySettings::setNameFilmSidecarsAfterVideo(bool value) { assign(nameFilmSidecarsAfterVideo_, value); }
void TessarySettings::setUseOwnTMDBKey(bool value) { assign(useOwnTMDBKey_, value); }
// The text is kept as passed. An empty one is stored too, and load then returns it instead of the
// system default.
void TessarySettings::setMetadataLanguage(std::string value) { assign(metadataLanguage_, std::move(value)); }
void TessarySettings::setLookupOnAdd(bool value) { assign(lookupOnAdd_, value); }
void TessarySettings::setRatingCountry(std::string value) { assign(ratingCountry_, std::move(value)); }
void TessarySettings::setLookUpSkipMarkers(bool value) { assign(lookUpSkipMarkers_, value); }
// The new list takes effect and is announced even if save could not encode it; the store then
// still holds the earlier list.
void TessarySettings::setPlexServers(std::vector<PlexServerConfig> value) { assign(plexServers_, std::move(value)); }

// Returns a copy of the current choices, so a setter called later does not alter options already
// handed out. The skip-marker preference does double duty: it switches the lookup and also whether
// markers are written.
TagWriteOptions TessarySettings::writeOptions() const {
    return TagWriteOptions{
        .writeEmbeddedTags = writeEmbeddedTags_,
        .writeEmbeddedArtwork = writeEmbeddedArtwork_,
        // The embedded NFO document goes with the embedded details.
        .writeKodiMetadataAttachment = writeEmbeddedTags_,
        .writeSidecarNFO = writeSidecarNFO_,
        .writeSidecarArtwork = writeSidecarArtwork_,
        .writeOptionalFolderAndSquareArt = writeOptionalFolderAndSquareArt_,
        .saveMode = saveMode_,
        .overwriteExistingSidecars = overwriteExistingSidecars_,
        .filmSidecarNaming = nameFilmSidecarsAfterVideo_ ? FilmSidecarNaming::video : FilmSidecarNaming::folder,
        .writeSkipMarkers = lookUpSkipMarkers_,
    };
}

// Embedded details and art share one entry, while NFO and sidecar art get their own. With details,
// NFO and sidecar art on and embedded art off, the result is "In file (details) · NFO · Sidecar
// art". The optional folder and square art does not show here.
std::string TessarySettings::writingSummary() const {
    std::vector<std::string> parts;
    if (writeEmbeddedTags_ && writeEmbeddedArtwork_) {
        parts.emplace_back("In file (details & art)");
    } else if (writeEmbeddedTags_) {
        parts.emplace_back("In file (details)");
    } else if (writeEmbeddedArtwork_) {
        parts.emplace_back("In file (art)");
    }
    if (writeSidecarNFO_) {
        parts.emplace_back("NFO");
    }
    if (writeSidecarArtwork_) {
        parts.emplace_back("Sidecar art");
    }
    if (parts.empty()) {
        return "Nothing selected";
    }
    // Relies on the empty case having returned above. The first part goes in bare and the loop
    // starts at 1, so separators stand only between parts.
    std::string summary = parts.front();
    for (std::size_t index = 1; index < parts.size(); ++index) {
        summary += " \u00B7 ";
        summary += parts[index];
    }
    return summary;
}

} // namespace tessary
