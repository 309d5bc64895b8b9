#include "widgets/shell/ShellTexts.hpp"

#include "Shell/AppNotices.hpp"

#include <QCoreApplication>
#include <QFile>

// The shell's resources live in a static library and are registered by hand.
static void registerShellResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)registered;
}

namespace tessary::ShellTexts {

void registerResources() { registerShellResources(); }

namespace {

// The icon set the windows draw with asks for its licence to travel with it.
std::optional<AppNotices::SoftwareNotice> iconsNotice() {
    registerShellResources();
    QFile licence(QStringLiteral(":/shell/symbols-LICENSE"));
    if (!licence.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return AppNotices::SoftwareNotice{
        .name = "Material Symbols (the icons)",
        .address = "https://github.com/google/material-design-icons",
        .licence = licence.readAll().toStdString(),
    };
}

} // namespace

QString tmdbNotice() { return QString::fromStdString(AppNotices::tmdbAttributionNotice()); }

QString legalNotices() {
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    return QString::fromStdString(AppNotices::legalNoticesText(
        AppNotices::versionLine(version), AppNotices::builtInCopyrightLine, iconsNotice()));
}

} // namespace tessary::ShellTexts
