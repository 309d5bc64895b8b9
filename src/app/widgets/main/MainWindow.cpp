#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "widgets/main/BannerStrip.hpp"
#include "widgets/main/EmptyStateView.hpp"
#include "widgets/main/FileListColumn.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainLook.hpp"
#include "widgets/main/ReadingOrder.hpp"
#include "widgets/design/DSToolbarAction.hpp"
#include "widgets/design/FocusSuccessor.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/DialogsFilePicker.hpp"

#include "presenters/main/DroppedPaths.hpp"
#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include "model/MainThreadSlices.hpp"
#include "model/TessaryModel.hpp"

#include <QAction>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace tessary {
namespace {

// The window's content, on the window colour.
class WindowBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), look::colour(design::Token::window));
    }
};

// The 1-point line between the file list and the inspector.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("columnDivider"));
        setFixedWidth(1);
        design::announceAsSeparator(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), look::colour(design::Token::rowLine));
    }
};

// The save and stop items are buttons of the design's own look, at the height of a
// tool button beside a 16-pixel symbol.
constexpr double toolbarButtonHeight = 28;

void applyButton(QAction* action, const ToolbarButtonState& state) {
    // A hidden item takes its texts when it is shown again: each change of an
    // item lays the toolbar out again, and while a batch writes the hidden save
    // item's count changes with every file.
    if (!state.shown) {
        action->setVisible(false);
        action->setEnabled(state.enabled);
        return;
    }
    const QString symbol = QString::fromStdString(state.symbol);
    if (auto* item = qobject_cast<design::DSToolbarAction*>(action)) {
        item->setSymbol(symbol);
    } else if (action->property("symbolName").toString() != symbol) {
        // Tinted as it is painted: it follows the appearance, and looks disabled when disabled.
        action->setProperty("symbolName", symbol);
        action->setIcon(design::symbolIcon(symbol));
    }
    const QString title = QString::fromStdString(state.title);
    if (action->text() != title) action->setText(title);
    const QString tooltip = QString::fromStdString(state.tooltip);
    if (action->toolTip() != tooltip) action->setToolTip(tooltip);
    action->setVisible(true);
    action->setEnabled(state.enabled);
}

} // namespace

MainWindow::MainWindow(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop, QWidget* parent)
    : QMainWindow(parent), model_(model), dialogs_(dialogs), desktop_(desktop) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tessary"));
    resize(1320, 860);
    setMinimumSize(1020, 640);
    setAcceptDrops(true);

    filePicker_ = std::make_shared<DialogsFilePicker>(dialogs_, this);
    model_.setFilePicker(filePicker_);

    auto* central = new WindowBackground(this);
    central->setObjectName(QStringLiteral("mainContent"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    banners_ = new BannerStrip(central);
    layout->addWidget(banners_);
    content_ = new QStackedWidget(central);
    layout->addWidget(content_, 1);

    emptyState_ = new EmptyStateView(content_);
    emptyState_->onAddFiles = [this] { chooseFilesToAdd(); };
    emptyState_->onOpenSettings = [this] { openSettings(); };
    emptyState_->onClearFinished = [this] { model_.clearFinished(); };
    emptyState_->onReveal = [this](const std::filesystem::path& path) { desktop_.reveal(path); };
    content_->addWidget(emptyState_);

    working_ = new QWidget(content_);
    working_->setObjectName(QStringLiteral("workingLayout"));
    auto* working = new QHBoxLayout(working_);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    fileList_ = new FileListColumn(model_, working_);
    fileList_->onAddFiles = [this] { chooseFilesToAdd(); };
    fileList_->onOpenSettings = [this] { openSettings(); };
    fileList_->onReveal = [this](const std::filesystem::path& path) { desktop_.reveal(path); };
    working->addWidget(fileList_);
    working->addWidget(new Divider(working_));
    // A slice of its own, so that it never shares a turn with the intake's.
    sideTurn_ = new MainThreadSlices(std::chrono::nanoseconds::zero(),
                                      {.step =
                                           [this] {
                                               sideDue_ = true;
                                               applyInspector();
                                               return SliceStep::finished;
                                           }},
                                      this);
    inspectorSlot_ = new QWidget(working_);
    inspectorSlot_->setObjectName(QStringLiteral("inspectorSlot"));
    auto* slotLayout = new QVBoxLayout(inspectorSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    working->addWidget(inspectorSlot_, 1);
    // It joins the stack with the first file: until then no layout measures the
    // texts of a page the empty window never shows.
    working_->hide();
    setCentralWidget(central);

    buildToolbar();
    ReadingOrder::apply(this);
    // A control that goes while it has the keyboard (a pressed "Look Up"
    // disabled while it looks up, "Save This File" while it writes, a banner's
    // button as the banner changes) hands it to the file's row, where the work
    // goes on; Qt's next stop could be "Save 2 Files" or Settings.
    design::setFocusSuccessor(this, [this] { return firstStop(); });

    // The file list's rows follow the queue by themselves; the rest of the
    // window reads only counts and the shown file, which cost the same for any
    // length of the queue, and applies them only when they changed.
    connect(&model_, &TessaryModel::itemsChanged, this, &MainWindow::applyQueue);
    connect(&model_, &TessaryModel::selectionChanged, this, &MainWindow::applyInspector);
    // The saved files show in the empty window; beside queued files the list shows them.
    connect(&model_, &TessaryModel::finishedChanged, this, [this] {
        if (model_.items().empty()) applyContent();
    });
    connect(&model_, &TessaryModel::batchStateChanged, this, [this] {
        fileList_->applyBatch();
        applyToolbar();
    });
    connect(&model_, &TessaryModel::lookupStateChanged, this, [this] {
        applyToolbar();
        banners_->apply(bannerStates(model_.lookupProblem(), model_.recoveredNotices(), model_.dropNotice()));
    });
    connect(&model_, &TessaryModel::noticesChanged, this, [this] {
        banners_->apply(bannerStates(model_.lookupProblem(), model_.recoveredNotices(), model_.dropNotice()));
    });
    connect(&model_, &TessaryModel::keyStateChanged, this, &MainWindow::applyToolbar);
    connect(&model_, &TessaryModel::settingsChanged, this, [this] {
        applyToolbar();
        fileList_->applySettings();
    });

    banners_->banner(BannerState::Kind::lookupProblem)->onDismiss = [this] { model_.setLookupProblem(std::nullopt); };
    banners_->banner(BannerState::Kind::lookupProblem)->onExtra = [this] { model_.openSourcesSettings(); };
    banners_->banner(BannerState::Kind::recovery)->onDismiss = [this] { model_.setRecoveredNotices({}); };
    banners_->banner(BannerState::Kind::dropNotice)->onDismiss = [this] { model_.setDropNotice(std::nullopt); };

    banners_->apply(bannerStates(model_.lookupProblem(), model_.recoveredNotices(), model_.dropNotice()));
    fileList_->applySettings();
    fileList_->applyBatch();
    applyContent();
    applyToolbar();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("mainToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->toggleViewAction()->setVisible(false);
    auto* stretch = new QWidget(toolbar_);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(stretch);
    // The spacers only lay the items out: nothing a screen reader could say.
    design::hideFromAssistiveTechnology(stretch);
    const auto add = [this](const char* name, auto slot, QAction* action = nullptr) {
        if (action == nullptr) action = new QAction(toolbar_);
        toolbar_->addAction(action);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        if (QWidget* button = toolbar_->widgetForAction(action)) {
            button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
            button->setFocusPolicy(Qt::StrongFocus);
        }
        return action;
    };
    settingsAction_ = add("settings", [this] { openSettings(); });
    addFilesAction_ = add("addFiles", [this] { chooseFilesToAdd(); });
    sendToPlexToolbarAction_ = add("sendToPlex", [this] {
        if (sendToPlexAction_) sendToPlexAction_();
    });
    lookUpAction_ = add("lookUp", [this] { model_.lookUpSelectedOrAll(); });
    auto* spacer = new QWidget(toolbar_);
    spacer->setFixedWidth(16);
    spacerAction_ = toolbar_->addWidget(spacer);
    design::hideFromAssistiveTechnology(spacer);
    // Saving is the window's main action; stopping cuts a batch short.
    saveAction_ = add("save", [this] { model_.tagAllReady(); },
                      new design::DSToolbarAction(design::ButtonKind::primary, toolbarButtonHeight, toolbar_));
    // Titled as it is first shown, so that its first save does not rename it.
    auto* stop = new design::DSToolbarAction(design::ButtonKind::danger, toolbarButtonHeight, toolbar_);
    stop->setText(QStringLiteral("Stop"));
    stopAction_ = add("stop", [this] { model_.stopBatch(); }, stop);
    // The last item's outline clear of the window's edge.
    auto* endGap = new QWidget(toolbar_);
    endGap->setFixedWidth(6);
    toolbar_->addWidget(endGap);
    design::hideFromAssistiveTechnology(endGap);
    // Qt's own button for the items a narrow window cannot show.
    if (auto* more = toolbar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(QStringLiteral("More toolbar items"));
    }
}

void MainWindow::applyToolbar() {
    const ToolbarInputs inputs{.hasItems = !model_.items().empty(),
                               .readyCount = static_cast<std::int64_t>(model_.queue().count(QueuedFileStatus::ready)),
                               .canLookUp = model_.canLookUp(),
                               .isLookingUp = model_.isLookingUp(),
                               .isWritingBatch = model_.isWritingBatch(),
                               .isStoppingBatch = model_.isStoppingBatch(),
                               .hasPlexServers = !model_.settings().plexServers().empty()};
    if (toolbarShown_ == inputs) return;
    toolbarShown_ = inputs;
    const ToolbarState state = toolbarState(inputs);
    applyButton(settingsAction_, state.settings);
    applyButton(addFilesAction_, state.addFiles);
    applyButton(sendToPlexToolbarAction_, state.sendToPlex);
    applyButton(lookUpAction_, state.lookUp);
    spacerAction_->setVisible(state.spacerShown);
    applyButton(saveAction_, state.save);
    applyButton(stopAction_, state.stop);
}

void MainWindow::applyQueue() {
    if (contentShown_ == ContentInputs{model_.items().size(), model_.isWritingBatch()}) {
        // A file's row changed: the page and its header stay; the shown file is checked alone.
        showPage(content_->currentWidget());
        applyInspector();
    } else {
        applyContent();
    }
    applyToolbar();
}

void MainWindow::applyContent() {
    contentShown_ = ContentInputs{model_.items().size(), model_.isWritingBatch()};
    const bool empty = model_.items().empty();
    if (empty) {
        emptyState_->applyHighlight(dropHighlighted_);
        emptyState_->applyFinished(finishedRows(model_.finished(), 6));
        showPage(emptyState_);
    } else {
        fileList_->applyHeader();
        if (content_->indexOf(working_) < 0) {
            content_->addWidget(working_);
        }
        showPage(working_);
    }
    applyInspector();
}

void MainWindow::showPage(QWidget* page) {
    // The keyboard starts where the work does: on the file list, or on Add MKV
    // Files while there is none. Left to the stack, it would take the new page's
    // first stop, Clear, where one Space empties the list.
    QWidget* focused = focusWidget();
    QWidget* leaving = content_->currentWidget();
    const bool switching = leaving != page;
    const bool placeFocus = focused == nullptr || (switching && leaving->isAncestorOf(focused));
    if (switching) {
        // Straight to the new page's first stop, before the old page hides: left
        // to the old page's hiding, the keyboard would pass through a control of
        // Qt's choosing first, and clearFocus tells assistive technology that the
        // control leaving has it once more. Each would be a move a screen reader
        // speaks.
        if (placeFocus) firstStopOf(page)->setFocus(Qt::OtherFocusReason);
        content_->setCurrentWidget(page);
    }
    if (placeFocus) {
        firstStop()->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* MainWindow::firstStop() const { return firstStopOf(content_->currentWidget()); }

QWidget* MainWindow::firstStopOf(const QWidget* page) const {
    if (page == working_) return fileList_->list();
    return emptyState_->addFilesButton();
}

void MainWindow::applyInspector() {
    const QueuedFileItem* shown = model_.selectedID() ? model_.queue().find(*model_.selectedID()) : nullptr;
    if (shown == nullptr && !model_.items().empty()) shown = &model_.items().front();
    const std::optional<UUID> file = shown ? std::optional(shown->id) : std::nullopt;
    if (file == inspectorFile_ && (inspector_ || !inspectorFactory_ || !file)) return;
    if (file && inspectorFactory_ && !sideDue_) {
        if (!sideTurn_->isActive()) sideTurn_->wake();
        return;
    }
    sideDue_ = false;
    inspectorFile_ = file;
    // Another file: a side that follows the shown file is told it; any other is
    // made afresh, with fresh state of its own.
    QWidget* kept = inspector_.data();
    if (auto* side = dynamic_cast<ShownFileSide*>(kept); side != nullptr && kept != nullptr) {
        side->showFile(file);
        if (kept->isHidden() == file.has_value()) kept->setVisible(file.has_value());
        ReadingOrder::apply(this);
        return;
    }
    if (inspector_) {
        inspector_->hide();
        inspector_->deleteLater();
        inspector_ = nullptr;
    }
    if (file && inspectorFactory_) {
        inspector_ = inspectorFactory_(*file, inspectorSlot_);
        if (inspector_) inspectorSlot_->layout()->addWidget(inspector_);
    }
    // The toolbar is made after the content and a pane after the rest: Tab
    // follows the screen instead, toolbar first and the inspector's footer last.
    ReadingOrder::apply(this);
}

QWidget* MainWindow::inspector() {
    if (sideTurn_->isActive()) sideTurn_->finishNow();
    return inspectorFile_ ? inspector_.data() : nullptr;
}

void MainWindow::setInspectorFactory(InspectorFactory factory) {
    inspectorFactory_ = std::move(factory);
    inspectorFile_ = std::nullopt;
    if (inspector_) {
        inspector_->deleteLater();
        inspector_ = nullptr;
    }
    applyInspector();
}

void MainWindow::setOpenSettingsAction(std::function<void()> action) {
    openSettingsAction_ = std::move(action);
    if (isVisible()) {
        model_.setOpenSettingsAction([this] { openSettings(); });
    }
}

void MainWindow::setSendToPlexAction(std::function<void()> action) { sendToPlexAction_ = std::move(action); }

void MainWindow::openSettings() {
    if (openSettingsAction_) openSettingsAction_();
}

void MainWindow::chooseFilesToAdd() {
    const OpenPanelRequest request{.prompt = QStringLiteral("Add"),
                                   .choose = OpenPanelRequest::Choose::filesAndFolders,
                                   .multiple = true,
                                   .extensions = {QStringLiteral("mkv")},
                                   .filterName = QStringLiteral("MKV files")};
    QPointer<MainWindow> window(this);
    dialogs_.openPanel(this, request, [window](std::vector<std::filesystem::path> paths) {
        if (window && !paths.empty()) window->model_.addURLs(paths);
    });
}

void MainWindow::addDroppedPaths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> chapterFiles;
    std::vector<std::filesystem::path> others;
    for (const auto& path : paths) {
        (TessaryModel::isDroppedChapterFile(path) ? chapterFiles : others).push_back(path);
    }
    if (others.empty()) {
        if (!chapterFiles.empty()) (void)model_.importDroppedChapterFiles(chapterFiles);
        return;
    }
    if (chapterFiles.empty()) {
        model_.addURLs(others);
        return;
    }
    // A chapter file finds the video dropped with it only once that video is queued.
    TessaryModel* model = &model_;
    model_.addURLs(others, [model, chapterFiles] { (void)model->importDroppedChapterFiles(chapterFiles); });
}

void MainWindow::setDropHighlighted(bool highlighted) {
    if (dropHighlighted_ == highlighted) return;
    dropHighlighted_ = highlighted;
    // Both: the list's drop row keeps it for when the list is shown.
    fileList_->setDropHighlighted(highlighted);
    if (model_.items().empty()) emptyState_->applyHighlight(highlighted);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window shown last is the one whose settings action the model uses.
    model_.setOpenSettingsAction([this] { openSettings(); });
    model_.setFilePicker(filePicker_);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedLocalFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropHighlighted(true);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    QMainWindow::dragLeaveEvent(event);
    setDropHighlighted(false);
}

void MainWindow::dropEvent(QDropEvent* event) {
    setDropHighlighted(false);
    const auto paths = droppedLocalFiles(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    addDroppedPaths(paths);
}

bool MainWindow::focusNextPrevChild(bool next) {
    return design::handFocusToSuccessor(this) || QMainWindow::focusNextPrevChild(next);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // Colours set on labels follow the appearance: apply everything again.
        banners_->apply(bannerStates(model_.lookupProblem(), model_.recoveredNotices(), model_.dropNotice()));
        toolbarShown_ = std::nullopt;
        applyToolbar();
        emptyState_->applyHighlight(dropHighlighted_);
        look::refreshTextColours(this);
        update();
    }
}

} // namespace tessary
