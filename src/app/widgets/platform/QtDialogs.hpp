#pragma once

#include "widgets/platform/Dialogs.hpp"

class QMessageBox;

namespace tessary {

// The dialogs of the running program: Qt's own (not the desktop's) file dialog,
// which alone lets one selection hold files and folders together, and message
// boxes. Both are opened window-modal and answer when they close.
class QtDialogs final : public Dialogs {
public:
    void openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) override;
    void alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) override;
};

// The width an alert's title and message are set in, and its symbol's size.
inline constexpr int alertTextWidth = 340;
inline constexpr int alertSymbolSize = 40;

// The alert box `alert` opens, made but not shown: title, message, symbol and
// buttons ("alertButton0", …, the first the default).
[[nodiscard]] QMessageBox* makeAlertBox(QWidget* parent, const AlertRequest& request);

// A name filter pattern that matches the extension in any case ("*.[mM][kK][vV]").
[[nodiscard]] QString anyCasePattern(const QString& extension);
// The panel's filter: its name, then those patterns in brackets, which the panel
// keeps out of sight ("MKV files (*.[mM][kK][vV])" reads "MKV files").
[[nodiscard]] QString nameFilter(const QString& name, const QStringList& extensions);

} // namespace tessary
