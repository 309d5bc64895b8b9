#include "support/DesignTestSupport.hpp"
#include "app/model/ModelTestSupport.hpp"

#include "widgets/design/AppearanceService.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tessary::design {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");

// A settings portal on the test's private session bus, on a connection of its own:
// answers Read from its table and sends SettingChanged on cue.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    FakeSettingsPortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))) {}
    ~FakeSettingsPortal() override {
        bus_.unregisterObject(portalPath);
        bus_.unregisterService(portalService);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    bool start() {
        return bus_.isConnected() && bus_.registerService(portalService) &&
               bus_.registerVirtualObject(portalPath, this);
    }

    void change(const QString& nameSpace, const QString& key, uint value) {
        values_[key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    std::map<QString, uint> values_;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != settingsInterface || message.member() != QStringLiteral("Read") ||
            message.arguments().size() != 2) {
            return false;
        }
        const QString nameSpace = message.arguments()[0].toString();
        const QString key = message.arguments()[1].toString();
        const auto found = values_.find(key);
        if (nameSpace != appearanceNamespace || found == values_.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // Read answers the value's variant inside a variant.
        const QDBusVariant inner(found->second);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

private:
    QDBusConnection bus_;
};

TEST(DesignAppearanceService, FollowsThePortalsColourSchemeAndContrast) {
    testing::ForcedAppearance restore(Appearance::light);
    FakeSettingsPortal portal;
    ASSERT_TRUE(portal.start());
    portal.values_[QStringLiteral("color-scheme")] = 1;

    AppearanceService service;
    QSignalSpy changes(&service, &AppearanceService::appearanceChanged);
    service.start();
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return service.appearance() == Appearance::dark; }));
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    EXPECT_EQ(T::window().rgb(), QColor(0x1E1E20).rgb());

    portal.change(appearanceNamespace, QStringLiteral("contrast"), 1);
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return service.appearance() == Appearance::highContrastDark; }));
    EXPECT_EQ(T::rowLine().rgb(), QColor(0x6A6A72).rgb());

    // Other namespaces are not the appearance's.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    portal.change(appearanceNamespace, QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return service.appearance() == Appearance::highContrastLight; }));

    // A scheme the portal does not define matches no appearance: light values.
    portal.change(appearanceNamespace, QStringLiteral("color-scheme"), 9);
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return !service.appearance().has_value(); }));
    EXPECT_EQ(T::rowLine().rgb(), QColor(0xECECF0).rgb());
    EXPECT_EQ(changes.count(), 4);
}

// No portal on the bus: the platform's palette decides (light offscreen), not the
// token palette in place (dark here), and nothing fails.
TEST(DesignAppearanceService, WithoutThePortalThePlatformPaletteDecides) {
    testing::ForcedAppearance restore(Appearance::dark);
    AppearanceService service;
    service.start();
    EXPECT_EQ(service.appearance(), Appearance::light);
    // The bus answers the service's reads (with failures) before they go.
    ASSERT_TRUE(ModelTestSupport::waitUntil(
        [&] { return service.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }));
    EXPECT_EQ(service.appearance(), Appearance::light);
    EXPECT_EQ(currentAppearance(), Appearance::light);
}

} // namespace
} // namespace tessary::design
