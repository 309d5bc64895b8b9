#include "model/TessarySettings.hpp"

#include <QByteArray>
#include <QVariant>

namespace tessary {

namespace {

// Only a stored value of the right type counts; anything else is the default.
bool readBool(const QSettings& store, const char* key, bool fallback) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // The INI form keeps Booleans as the texts "true" and "false".
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            return text == QLatin1String("true");
        }
    }
    return fallback;
}

std::string readText(const QSettings& store, const char* key, const char* fallback) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::QString) {
        return value.toString().toStdString();
    }
    return fallback;
}

} // namespace

TessarySettings::TessarySettings(QSettings& store, QObject* parent) : QObject(parent), store_(store) { load(); }

void TessarySettings::load() {
    useOwnTMDBKey_ = readBool(store_, useOwnTMDBKeyKey, false);
    lookupOnAdd_ = readBool(store_, lookupOnAddKey, true);
    metadataLanguage_ = readText(store_, metadataLanguageKey, defaultMetadataLanguage);
    ratingCountry_ = readText(store_, ratingCountryKey, defaultRatingCountry);
    const QVariant servers = store_.value(plexServersKey);
    plexServers_.clear();
    if (servers.typeId() == QMetaType::QByteArray) {
        try {
            plexServers_ = PlexServerConfig::decodeList(servers.toByteArray().toStdString());
        } catch (const std::exception&) {
            // A list that does not decode as a whole reads as none.
        }
    }
}

void TessarySettings::save() {
    store_.setValue(useOwnTMDBKeyKey, useOwnTMDBKey_);
    store_.setValue(lookupOnAddKey, lookupOnAdd_);
    store_.setValue(metadataLanguageKey, QString::fromStdString(metadataLanguage_));
    store_.setValue(ratingCountryKey, QString::fromStdString(ratingCountry_));
    try {
        store_.setValue(plexServersKey, QByteArray::fromStdString(PlexServerConfig::encodeList(plexServers_)));
    } catch (const std::exception&) {
        store_.remove(plexServersKey);
    }
    store_.sync();
}

template <class T> void TessarySettings::assign(T& field, T value) {
    const bool differs = !(field == value);
    field = std::move(value);
    save();
    if (differs) {
        emit changed();
    }
}

void TessarySettings::setUseOwnTMDBKey(bool value) { assign(useOwnTMDBKey_, value); }
void TessarySettings::setLookupOnAdd(bool value) { assign(lookupOnAdd_, value); }
void TessarySettings::setMetadataLanguage(std::string value) { assign(metadataLanguage_, std::move(value)); }
void TessarySettings::setRatingCountry(std::string value) { assign(ratingCountry_, std::move(value)); }
void TessarySettings::setPlexServers(std::vector<PlexServerConfig> value) { assign(plexServers_, std::move(value)); }

} // namespace tessary
