#pragma once

#include "presenters/main/MainWindowState.hpp"

#include "model/QueuedFileItem.hpp"
#include "widgets/main/ShownFileSide.hpp"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QStackedWidget;
class QToolBar;

namespace tessary {

class BannerStrip;
class DesktopServices;
class Dialogs;
class EmptyStateView;
class FileListColumn;
class FilePicker;
class MainThreadSlices;
class TessaryModel;

// The main window: banners, the toolbar, the empty state or the file list
// beside the inspector of the shown file, and the drop target for files and
// folders. It keeps no data of its own but the drop highlight: it shows the
// model's state, re-applied in place on each change, and every action is a
// call on the model or on one of the window actions below.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // The right-hand side for a queued file (the window owns and deletes it):
    // made for the first file shown; a side that is a ShownFileSide is kept and
    // told each later file, any other is made afresh whenever another file is
    // shown. Without a factory the side stays empty.
    using InspectorFactory = std::function<QWidget*(const UUID& file, QWidget* parent)>;

    // The model, dialogs and desktop outlive the window.
    MainWindow(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setInspectorFactory(InspectorFactory factory);
    // "Settings", "Settings…" and "Edit…"; also what the model's open-settings
    // action runs (set each time this window is shown).
    void setOpenSettingsAction(std::function<void()> action);
    // "Send to Plex…".
    void setSendToPlexAction(std::function<void()> action);

    // The open panel for files and folders; what is chosen joins the queue.
    void chooseFilesToAdd();
    // What a drop of these paths does: other files are added first, and chapter
    // files are imported once those have joined the queue (alone, at once).
    void addDroppedPaths(const std::vector<std::filesystem::path>& paths);

    [[nodiscard]] bool isDropHighlighted() const noexcept { return dropHighlighted_; }
    // The inspector side now shown, or null when none is. The window's first side,
    // made on the turn after the first files show, is made now when asked for sooner.
    [[nodiscard]] QWidget* inspector();
    [[nodiscard]] TessaryModel& model() const noexcept { return model_; }
    [[nodiscard]] Dialogs& dialogs() const noexcept { return dialogs_; }
    [[nodiscard]] DesktopServices& desktop() const noexcept { return desktop_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildToolbar();
    void applyToolbar();
    void applyQueue();
    void applyContent();
    void showPage(QWidget* page);
    // Where the keyboard starts on the page shown: the file list, or Add MKV Files.
    [[nodiscard]] QWidget* firstStop() const;
    [[nodiscard]] QWidget* firstStopOf(const QWidget* page) const;
    void applyInspector();
    void setDropHighlighted(bool highlighted);
    void openSettings();

    TessaryModel& model_;
    Dialogs& dialogs_;
    DesktopServices& desktop_;
    std::shared_ptr<FilePicker> filePicker_;
    InspectorFactory inspectorFactory_;
    std::function<void()> openSettingsAction_;
    std::function<void()> sendToPlexAction_;
    bool dropHighlighted_ = false;

    QToolBar* toolbar_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* addFilesAction_ = nullptr;
    QAction* sendToPlexToolbarAction_ = nullptr;
    QAction* lookUpAction_ = nullptr;
    QAction* spacerAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    BannerStrip* banners_ = nullptr;
    QStackedWidget* content_ = nullptr;
    EmptyStateView* emptyState_ = nullptr;
    QWidget* working_ = nullptr;
    FileListColumn* fileList_ = nullptr;
    QWidget* inspectorSlot_ = nullptr;
    QPointer<QWidget> inspector_;
    std::optional<UUID> inspectorFile_;
    // The side shows a file on a later turn than the list it stands beside: the
    // turn that shows the first files lays out and paints the whole page, and a
    // click on a far row jumps the list to a page of rows never painted; the
    // side's making or change and its paint in that turn would double it.
    MainThreadSlices* sideTurn_ = nullptr;
    bool sideDue_ = false;
    // What the toolbar and the content were last applied from: a change of a
    // file's row (several per file in a save) mostly leaves both as they were.
    struct ContentInputs {
        std::size_t itemCount = 0;
        bool isWritingBatch = false;
        bool operator==(const ContentInputs&) const = default;
    };
    std::optional<ToolbarInputs> toolbarShown_;
    std::optional<ContentInputs> contentShown_;
};

} // namespace tessary
