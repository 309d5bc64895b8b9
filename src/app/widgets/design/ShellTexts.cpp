#include "widgets/design/ShellTexts.hpp"

#include "Shell/AppNotices.hpp"

#include <QFile>

#include <vector>

// The shell's resources live in a static library and are registered by hand.
static void registerShellResources() {
    // The initialiser of a local static runs once, at the first call, so repeated calls register
    // nothing again. The function stands outside the namespaces because Q_INIT_RESOURCE cannot be
    // used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)registered;
}

namespace tessary::ShellTexts {

void registerResources() { registerShellResources(); }

namespace {

QString shellResourceText(const QString& name) {
    registerShellResources();
    // The name is relative to the shell prefix: "licences/qt.txt" opens ":/shell/licences/qt.txt".
    // A file that cannot be opened gives an empty string, which the caller cannot tell from an
    // empty file.
    QFile file(QStringLiteral(":/shell/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the program links and draws with, and the licence texts they refer to: a
// copy shipped outside a distribution must carry them. One missing resource leaves
// that entry out.
std::vector<AppNotices::SoftwareNotice> softwareNotices() {
    struct Entry {
        const char* name;
        const char* address;
        const char* resource;
    };
    // The notices keep this order. A new entry needs its licence among the shell resources under
    // exactly the path given here, since a misspelt one raises no error.
    static constexpr Entry entries[] = {
        {"Material Symbols (the icons)", "https://github.com/google/material-design-icons", "symbols-LICENSE"},
        {"Qt 6 (the windows, their drawing and the session bus; LGPL-3)", "https://www.qt.io",
         "licences/qt.txt"},
        {"libvips (pictures; LGPL-2.1 or later)", "https://www.libvips.org", "licences/vips.txt"},
        {"GLib and GIO (the event loop, the desktop's services; LGPL-2.1 or later)",
         "https://gitlab.gnome.org/GNOME/glib", "licences/glib.txt"},
        {"libsecret (the keyring; LGPL-2.1 or later)", "https://gitlab.gnome.org/GNOME/libsecret",
         "licences/libsecret.txt"},
        {"ICU (Unicode text, sorting and locales)", "https://icu.unicode.org", "licences/icu.txt"},
        {"libcurl (web requests)", "https://curl.se", "licences/curl.txt"},
        {"OpenSSL (libcrypto: checksums)", "https://www.openssl.org", "licences/openssl.txt"},
        {"Expat (XML)", "https://libexpat.github.io", "licences/expat.txt"},
        {"pugixml (XML documents)", "https://pugixml.org", "licences/pugixml.txt"},
        {"{fmt} (text formatting)", "https://fmt.dev", "licences/fmt.txt"},
        {"JSON for Modern C++ (JSON)", "https://github.com/nlohmann/json", "licences/nlohmann-json.txt"},
        {"Fontconfig (finding fonts)", "https://www.freedesktop.org/wiki/Software/fontconfig/",
         "licences/fontconfig.txt"},
        {"Inter (the typeface)", "https://rsms.me/inter/", "licences/inter.txt"},
        {"GNU Lesser General Public License, version 3", "https://www.gnu.org/licenses/lgpl-3.0.html",
         "licences/LGPL-3.txt"},
        {"GNU General Public License, version 3 (which the LGPL-3 adds to)",
         "https://www.gnu.org/licenses/gpl-3.0.html", "licences/GPL-3.txt"},
        {"GNU Lesser General Public License, version 2.1", "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html",
         "licences/LGPL-2.1.txt"},
        {"Apache License, version 2.0", "https://www.apache.org/licenses/LICENSE-2.0", "licences/Apache-2.0.txt"},
    };
    std::vector<AppNotices::SoftwareNotice> notices;
    for (const Entry& entry : entries) {
        const QString licence = shellResourceText(QString::fromLatin1(entry.resource));
        // The name and address go with the missing text, so software is listed only together with
        // its licence.
        if (licence.isEmpty()) continue;
        notices.push_back({.name = entry.name, .address = entry.address, .licence = licence.toStdString()});
    }
    return notices;
}

} // namespace

// The macro has to expand to a quoted string literal, as QStringLiteral builds its data at compile
// time.
QString version() { return QStringLiteral(TESSARY_VERSION); }

QString tmdbNotice() { return QString::fromStdString(AppNotices::tmdbAttributionNotice()); }

QString legalNotices() {
    // Reads every licence again on each call, so a caller that needs the text repeatedly does well
    // to keep it.
    return QString::fromStdString(AppNotices::legalNoticesText(
        AppNotices::versionLine(version().toStdString()), AppNotices::builtInCopyrightLine, softwareNotices()));
}

} // namespace tessary::ShellTexts
