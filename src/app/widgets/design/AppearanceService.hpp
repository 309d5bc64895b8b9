#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace tessary::design {

// Follows the desktop's appearance: the settings portal's "color-scheme" and "contrast"
// (org.freedesktop.appearance) on the session bus, read at start and followed through
// its SettingChanged signal; without the portal, whether the desktop palette at start
// is dark. Each change goes through applyAppearance() (palette rebuilt, views repainted).
// Main thread; one per application.
class AppearanceService : public QObject {
    Q_OBJECT

public:
    explicit AppearanceService(QObject* parent = nullptr);

    // Reads the palette and asks the portal (answers arrive later, on the event loop).
    void start();

    [[nodiscard]] std::optional<Appearance> appearance() const noexcept { return appearance_; }
    [[nodiscard]] const DesktopAppearance& desktop() const noexcept { return desktop_; }

signals:
    void appearanceChanged();

private slots:
    // SettingChanged(namespace, key, value); taken whole, so that a portal sending other
    // arguments is ignored rather than refused.
    void settingChanged(const QDBusMessage& message);

private:
    void readSetting(const QString& key);
    void store(const QString& key, std::optional<std::uint32_t> value);
    void apply();

    DesktopAppearance desktop_;
    std::optional<Appearance> appearance_ = Appearance::light;
};

} // namespace tessary::design
