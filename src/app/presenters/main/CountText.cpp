/*
 * Groups a count's digits through a default QLocale built at each call, falling back to plain
 * digits.
 */
#include "presenters/main/CountText.hpp"

#include <QLocale>

namespace tessary {

std::string countText(std::int64_t count) {
    QLocale locale;
    // Clears just this one option, so the locale's other number options still apply.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = locale.toString(static_cast<qlonglong>(count));
    return text.isEmpty() ? std::to_string(count) : text.toStdString();
}

} // namespace tessary
