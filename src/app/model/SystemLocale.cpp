#include "model/SystemLocale.hpp"

#include "Platform/Locale.hpp"

#include <QLocale>
#include <QStringList>

namespace tessary {

SystemLocale SystemLocale::current() {
    const QLocale system = QLocale::system();
    SystemLocale result;
    for (const QString& language : system.uiLanguages()) {
        // The "C" and "POSIX" locales name no language at all.
        if (language == QLatin1String("C") || language == QLatin1String("POSIX")) {
            continue;
        }
        result.preferredLanguages.push_back(language.toStdString());
    }
    if (system.territory() != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(system.territory());
        if (!code.isEmpty()) {
            result.region = code.toStdString();
        }
    }
    // The "C" locale reads as English, which is how its names would be sorted anyway.
    result.collationTag = system.bcp47Name().toStdString();
    if (result.collationTag.empty() || result.collationTag == "C") {
        result.collationTag = "en";
    }
    return result;
}

const Locale::StandardCollator& SystemLocale::fileNameCollator() {
    static const Locale::StandardCollator value(current().collationTag);
    return value;
}

} // namespace tessary
