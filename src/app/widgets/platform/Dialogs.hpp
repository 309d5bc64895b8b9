#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

// What an open panel is asked to show.
struct OpenPanelRequest {
    enum class Choose { files, folders, filesAndFolders };

    QString title;
    QString message;
    // The confirm button's text; the panel's own when empty.
    QString prompt;
    Choose choose = Choose::files;
    bool multiple = false;
    // File name extensions offered (without the dot, matched in any case); every
    // file when empty.
    QStringList extensions;
    // What the panel calls the files those extensions offer ("MKV files").
    QString filterName;
    // The folder the panel opens in; the panel's own choice when absent.
    std::optional<std::filesystem::path> startFolder;
};

// An alert or a sheet: a title, a message and its buttons in order (the first is
// the default). The answer is the index of the button chosen, or nullopt when the
// alert was dismissed (Escape, closed), which callers read as "Cancel".
struct AlertRequest {
    enum class Style { informational, warning, critical };

    QString title;
    QString message;
    QStringList buttons;
    Style style = Style::informational;
};

// The dialogs the windows open, behind one interface so that tests answer them by
// script. Every dialog is window-modal over `parent` (opened, never run in a nested
// loop), and its answer comes later on the main thread, at most once.
class Dialogs {
public:
    using PathsAnswer = std::function<void(std::vector<std::filesystem::path>)>;
    using AlertAnswer = std::function<void(std::optional<int>)>;

    virtual ~Dialogs() = default;
    // The paths chosen, their bytes as the file system has them; empty when cancelled.
    virtual void openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) = 0;
    virtual void alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) = 0;
};

} // namespace tessary
