/*
 * Combines the desktop's palette with two portal settings into one appearance and applies it.
 * start() applies an answer from the palette alone, then subscribes to changes and sends two
 * asynchronous reads. Read replies and change signals both end in store(), which updates desktop_
 * and has apply() work out the appearance again. Without a session bus, the palette's answer
 * stands.
 */
#include "widgets/design/AppearanceService.hpp"

#include "widgets/design/Palette.hpp"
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
    // Peels every layer, so the doubly wrapped Read reply and the singly wrapped signal value both
    // come out plain.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// Gives nullopt when the unwrapped value does not convert to an unsigned number, which keeps an
// unusable value distinct from 0.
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
    desktop_.paletteIsDark = platformPaletteIsDark();
    apply();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Subscribing before the reads means a change made while they are under way is still
    // delivered.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    readSetting(colorSchemeKey);
    readSetting(contrastKey);
}

void AppearanceService::readSetting(const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << key;
    // The watcher is a child of this service, and the service is also the connection's context, so
    // no reply reaches a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QVariant> reply = *finished;
        // No portal, or one without the key: the palette decides.
        if (!reply.isError()) {
            // An unusable value clears the stored one, while an error reply leaves it as it was.
            store(key, unsignedValue(reply.value()));
        }
    });
}

void AppearanceService::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3) {
        return;
    }
    const QString nameSpace = arguments[0].toString();
    const QString key = arguments[1].toString();
    if (nameSpace == appearanceNamespace && (key == colorSchemeKey || key == contrastKey)) {
        store(key, unsignedValue(arguments[2]));
    }
}

void AppearanceService::store(const QString& key, std::optional<std::uint32_t> value) {
    // Both callers pass one of the two known keys, so anything else here means contrast.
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
    // Stored before the signal, so that a receiver calling appearance() gets the new value. If the
    // first result is light, the initial value, no signal is sent, though applyAppearance() still
    // runs.
    appearance_ = appearance;
    applyAppearance(appearance);
    if (changed) {
        emit appearanceChanged();
    }
}

} // namespace tessary::design
