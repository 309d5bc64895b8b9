#include "widgets/design/AppearanceService.hpp"

#include "widgets/design/Tokens.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace tessary::design {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// Read answers a variant holding the value's variant; the signal the value's variant.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

std::optional<std::uint32_t> unsignedValue(const QVariant& variant) {
    const QVariant value = unwrapped(variant);
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

} // namespace

AppearanceService::AppearanceService(QObject* parent) : QObject(parent) {}

void AppearanceService::start() {
    // The palette the platform gave, before ours replaces it.
    const QPalette palette = QGuiApplication::palette();
    desktop_.paletteIsDark = paletteIsDark(palette.color(QPalette::Window).lightness(),
                                           palette.color(QPalette::WindowText).lightness());
    apply();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    readSetting(colorSchemeKey);
    readSetting(contrastKey);
}

void AppearanceService::readSetting(const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QVariant> reply = *finished;
        // No portal, or one without the key: the palette decides.
        if (!reply.isError()) {
            store(key, unsignedValue(reply.value()));
        }
    });
}

void AppearanceService::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    if (nameSpace == appearanceNamespace && (key == colorSchemeKey || key == contrastKey)) {
        store(key, unsignedValue(value.variant()));
    }
}

void AppearanceService::store(const QString& key, std::optional<std::uint32_t> value) {
    if (key == colorSchemeKey) {
        desktop_.colorScheme = value;
    } else {
        desktop_.contrast = value;
    }
    apply();
}

void AppearanceService::apply() {
    const auto appearance = appearanceOf(desktop_);
    const bool changed = appearance != appearance_;
    appearance_ = appearance;
    applyAppearance(appearance);
    if (changed) {
        emit appearanceChanged();
    }
}

} // namespace tessary::design
