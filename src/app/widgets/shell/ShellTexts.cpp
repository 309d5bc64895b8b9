#include "widgets/shell/ShellTexts.hpp"

#include "Shell/AppNotices.hpp"

#include <QCoreApplication>

namespace tessary::ShellTexts {

QString tmdbNotice() { return QString::fromStdString(AppNotices::tmdbAttributionNotice()); }

QString legalNotices() {
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    return QString::fromStdString(AppNotices::legalNoticesText(
        AppNotices::versionLine(version), AppNotices::builtInCopyrightLine, std::nullopt));
}

} // namespace tessary::ShellTexts
