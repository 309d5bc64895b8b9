/*
 * Looks after the program's windows from the first to the last: it opens main windows, makes the
 * side windows on demand, supplies the menu actions and decides when the process ends. Questions
 * about closing and quitting go to flow_ together with the model's busy state; this class carries
 * out the answers with sheets, hiding, the tray icon or terminate(). Tracked windows report Close
 * and Hide through eventFilter(). Sheet answers and last-window checks run on a later turn of the
 * event loop, when the windows have settled.
 */
#include "widgets/shell/AppShell.hpp"

#include "Shell/FeedbackDraft.hpp"
#include "model/TessaryModel.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/shell/AboutDialog.hpp"
#include "widgets/shell/LegalNoticesWindow.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tessary {
namespace {

// Empty until the settings and Send-to-Plex windows are built.
QWidget* emptyWindow(const QString& title) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    return window;
}

// Null counts as off screen, so callers can pass a pointer whose window is gone. A minimised
// window counts as off screen too, although isVisible() is true for it.
bool isOnScreen(const QWidget* window) { return window != nullptr && window->isVisible() && !window->isMinimized(); }

} // namespace

// The five functions tested here get a default when the caller left them empty, so the rest of the
// class calls them without checking.
AppShell::AppShell(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop, AppShellSetup setup)
    : model_(model), dialogs_(dialogs), desktop_(desktop), setup_(std::move(setup)) {
    if (!setup_.makeMainWindow) {
        setup_.makeMainWindow = [this] { return new MainWindow(model_, dialogs_, desktop_); };
    }
    if (!setup_.makeSettingsWindow) {
        setup_.makeSettingsWindow = [] { return emptyWindow(QStringLiteral("Settings")); };
    }
    if (!setup_.makeSendToPlexWindow) {
        setup_.makeSendToPlexWindow = [] { return emptyWindow(QStringLiteral("Send to Plex")); };
    }
    if (!setup_.terminate) {
        setup_.terminate = [] { QCoreApplication::quit(); };
    }
    if (!setup_.trayAvailable) {
        setup_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
    // Closing the last window is decided here: busy work keeps the process.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    makeActions();
    // Either signal can mean that the work which kept the process running without a window has
    // ended, so both lead to the same check.
    connect(&model_, &TessaryModel::batchStateChanged, this, &AppShell::workChanged);
    connect(&model_, &TessaryModel::plexSendCountsChanged, this, &AppShell::workChanged);
    connect(qApp, &QApplication::focusChanged, this, &AppShell::keyboardFocusChanged);
}

AppShell::~AppShell() {
    for (const auto& entry : mainWindows_) {
        delete entry.window.data();
    }
    // about_ and legal_ are made without a parent, so Qt does not delete them for the shell.
    // Deleting null does nothing, which covers windows that were not opened.
    delete sendToPlex_.data();
    delete settings_.data();
    delete legal_.data();
    delete about_.data();
}

void AppShell::makeActions() {
    // Makes an action owned by the shell and files it under its object name, the key that action()
    // looks up. An empty shortcut, written {} below, leaves the action reachable from the menu
    // alone.
    const auto make = [this](const char* name, const QString& text, const QKeySequence& shortcut,
                             std::function<void()> run) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Every window of the application answers the menu shortcuts.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this, std::move(run));
        actions_[action->objectName()] = action;
    };
    make("addFilesAction", QStringLiteral("Add Files\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { chooseFiles(); });
    make("sendToPlexAction", QStringLiteral("Send to Plex\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         [this] { showSendToPlex(); });
    make("settingsAction", QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
         [this] { showSettings(); });
    make("quitAction", QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { requestQuit(); });
    make("sendFeedbackAction", QStringLiteral("Send Feedback\u2026"), {}, [this] { sendFeedback(); });
    make("privacyAction", QStringLiteral("Privacy"), {}, [this] { openPrivacyPage(); });
    make("legalNoticesAction", QStringLiteral("Legal Notices"), {}, [this] { showLegalNotices(); });
    make("aboutAction", QStringLiteral("About Tessary"), {}, [this] { showAbout(); });
}

// Null for a name that makeActions() did not register.
QAction* AppShell::action(const QString& objectName) const {
    const auto found = actions_.find(objectName);
    return found == actions_.end() ? nullptr : found->second;
}

// Puts the same QAction objects into the menu bar of each main window, so a handler or shortcut is
// defined once for all of them. The names must match those in makeActions(), which has to have run
// before.
void AppShell::addMenus(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(action(QStringLiteral("addFilesAction")));
    file->addAction(action(QStringLiteral("sendToPlexAction")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("settingsAction")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("quitAction")));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(action(QStringLiteral("sendFeedbackAction")));
    help->addAction(action(QStringLiteral("privacyAction")));
    help->addSeparator();
    help->addAction(action(QStringLiteral("legalNoticesAction")));
    help->addAction(action(QStringLiteral("aboutAction")));
}

// Makes eventFilter() see the window's events and anyWindowVisible() count it. Nothing here takes
// entries out again, which is why workChanged() can read an empty list as no window having been
// opened so far.
void AppShell::track(QWidget* window) {
    window->installEventFilter(this);
    tracked_.emplace_back(window);
}

QMainWindow* AppShell::openMainWindow() {
    QMainWindow* window = setup_.makeMainWindow();
    // An accepted close deletes the window, and the destroyed handler below then removes its
    // entry. A window that hideWindow() hides keeps both its entry and its id.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (window->objectName().isEmpty()) {
        window->setObjectName(QStringLiteral("mainWindow"));
    }
    addMenus(window);
    // The factory may return some other QMainWindow; it then has the menus but not these two
    // actions.
    if (auto* main = qobject_cast<MainWindow*>(window)) {
        main->setSendToPlexAction([this] { showSendToPlex(); });
        main->setOpenSettingsAction([this] { showSettings(); });
    }
    // Ids count up and are not reused, so a late answer about a closed window finds nothing in
    // windowFor() instead of hitting a newer window. An id must not be 0, because idFor() uses
    // that for a window it does not know.
    const QuitFlow::WindowId id = nextWindowId_++;
    mainWindows_.push_back({window, id});
    // Tracked before it is shown, so that its first close already passes through eventFilter().
    track(window);
    // The entry is matched by id because a QPointer to the window is already null when destroyed
    // is emitted.
    connect(window, &QObject::destroyed, this, [this, id] {
        flow_.windowClosed(id);
        std::erase_if(mainWindows_, [id](const MainWindowEntry& entry) { return entry.id == id; });
    });
    window->show();
    return window;
}

// Leaves out entries whose window is gone. The list is a copy, so callers may open or close
// windows while going through it.
std::vector<QMainWindow*> AppShell::mainWindows() const {
    std::vector<QMainWindow*> windows;
    for (const auto& entry : mainWindows_) {
        if (entry.window) {
            windows.push_back(entry.window);
        }
    }
    return windows;
}

QMainWindow* AppShell::windowFor(QuitFlow::WindowId id) const {
    for (const auto& entry : mainWindows_) {
        if (entry.id == id) {
            return entry.window;
        }
    }
    return nullptr;
}

// 0 means that the window is not one of the main windows; eventFilter() then lets its close pass
// without asking.
QuitFlow::WindowId AppShell::idFor(const QMainWindow* window) const {
    for (const auto& entry : mainWindows_) {
        if (entry.window == window) {
            return entry.id;
        }
    }
    return 0;
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (window != nullptr && idFor(window) != 0 && !mainWindowWantsClose(window)) {
            // Ignoring the event tells Qt that the close was refused, and returning true keeps it
            // from reaching the window, which could accept it after all.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::Hide && qobject_cast<QMainWindow*>(watched) == nullptr) {
        // Once the window is gone, give the keyboard back to a main window unless
        // the window manager has already given it to one of ours.
        QTimer::singleShot(0, this, [this] { returnKeyboardToMainWindow(); });
    }
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
        // After the window is gone from the screen, see whether it was the last.
        if (!lastWindowCheckQueued_) {
            lastWindowCheckQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                lastWindowCheckQueued_ = false;
                checkLastWindowClosed();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

// Leaves things alone while a visible window of this program is active or a modal one is open.
// Otherwise the first main window on screen, in order of opening, gets the keyboard.
void AppShell::returnKeyboardToMainWindow() {
    const QWidget* active = QApplication::activeWindow();
    if (terminated_ || (active != nullptr && active->isVisible()) || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    for (QMainWindow* window : mainWindows()) {
        if (isOnScreen(window)) {
            window->activateWindow();
            return;
        }
    }
}

// A sheet or dialog that closes hands the keyboard to no one when no window
// manager runs or the one running does not (twm): the window it was opened over
// would stay deaf to keys. That window takes it back, and with it the control
// that had focus there, the one that opened the sheet.
void AppShell::keyboardFocusChanged(QWidget* old, QWidget* now) {
    // Goes on only when the focus went from a widget to nowhere and that widget's window has a
    // parent, which means it was opened over another window.
    if (now != nullptr || old == nullptr || old->window()->parentWidget() == nullptr) {
        return;
    }
    // Either window may be deleted before the timer fires, so both are held by guarded pointers.
    const QPointer<QWidget> left = old->window();
    const QPointer<QWidget> under = left->parentWidget()->window();
    // Posted: the window may be hiding just now; once hidden it is known gone.
    QTimer::singleShot(0, this, [this, left, under] {
        const QWidget* const leftWindow = left;
        const bool closed = leftWindow == nullptr || !leftWindow->isVisible();
        if (terminated_ || !closed || !isOnScreen(under) || QApplication::activeWindow() != nullptr) {
            return; // the keyboard went to another program, or somewhere already
        }
        const QWidget* modal = QApplication::activeModalWidget();
        // Another modal window would block the one below, so that one is not activated unless it
        // is the modal window itself, as with a dialog opened over a dialog.
        if (modal == nullptr || modal == under) {
            under->activateWindow();
        }
    });
}

// Puts the question to the flow and returns its answer. Of three main windows, with one closing,
// one minimised and one on screen, others is 1. After terminate() a close passes unasked, so that
// no sheet holds up the quit.
bool AppShell::mainWindowWantsClose(QMainWindow* window) {
    if (terminated_) {
        return true;
    }
    const QuitFlow::WindowId id = idFor(window);
    long long others = 0;
    for (const auto& entry : mainWindows_) {
        if (entry.id != id && isOnScreen(entry.window)) {
            ++others;
        }
    }
    const QuitFlow::CloseAnswer answer = flow_.closeRequested(id, model_.busyWorkState(), others);
    if (answer.sheet) {
        showCloseSheet(window, *answer.sheet);
    }
    return answer.allowClose;
}

namespace {

// Keeps the buttons in the prompt's order, because the answer goes back to the flow as a number.
AlertRequest alertFor(const QuitGuardPrompt& prompt, AlertRequest::Style style) {
    AlertRequest request{.title = QString::fromStdString(prompt.title),
                         .message = QString::fromStdString(prompt.message),
                         .style = style};
    for (const std::string& button : prompt.buttons) {
        request.buttons << QString::fromStdString(button);
    }
    return request;
}

} // namespace

void AppShell::showCloseSheet(QMainWindow* window, const QuitGuardPrompt& prompt) {
    QPointer<AppShell> guard(this);
    dialogs_.alert(window, alertFor(prompt, AlertRequest::Style::informational), [guard](std::optional<int> button) {
        // Handled on a later turn, never inside the dialog's own completion.
        QTimer::singleShot(0, guard, [guard, button] {
            // The shell may have gone between the answer and this turn, so the pointer is tested
            // again.
            AppShell* const self = guard;
            if (!self) {
                return;
            }
            // Read before sheetAnswered(), so that the window is known whatever the flow does with
            // its own record of the sheet.
            const std::optional<QuitFlow::WindowId> id = self->flow_.closeSheetWindow();
            switch (self->flow_.sheetAnswered(button)) {
            case QuitFlow::SheetEffect::none: break;
            case QuitFlow::SheetEffect::hideWindow:
                if (id) {
                    self->hideWindow(*id);
                }
                break;
            case QuitFlow::SheetEffect::requestQuit: self->requestQuit(); break;
            }
        });
    });
}

// Takes a window off the screen without closing it, so that the work goes on. The id may belong to
// a window that has closed since the sheet came up; then nothing happens.
void AppShell::hideWindow(QuitFlow::WindowId id) {
    QMainWindow* window = windowFor(id);
    if (window == nullptr) {
        return;
    }
    if (setup_.trayAvailable()) {
        // The icon is made the first time it is needed and then reused, hidden and shown again by
        // turns.
        if (tray_ == nullptr) {
            tray_ = new QSystemTrayIcon(this);
            tray_->setObjectName(QStringLiteral("trayIcon"));
            QIcon icon = QApplication::windowIcon();
            // The tray entry is the way back to a hidden window, so it needs a picture even when
            // the application has set no icon.
            if (icon.isNull()) {
                icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
            }
            tray_->setIcon(icon);
            tray_->setToolTip(QStringLiteral("Tessary"));
            connect(tray_, &QSystemTrayIcon::activated, this, [this] { revealHiddenWindows(); });
        }
        tray_->show();
        window->hide();
    } else {
        // Without a tray the window stays reachable from the task bar.
        window->showMinimized();
    }
}

// Brings back the windows whose ids the flow returns, skipping those that are gone or already on
// screen. The result says whether a window was brought back; the tray icon goes either way.
bool AppShell::revealHiddenWindows() {
    bool any = false;
    for (const QuitFlow::WindowId id : flow_.revealHidden()) {
        QMainWindow* window = windowFor(id);
        if (window == nullptr || isOnScreen(window)) {
            continue;
        }
        if (window->isMinimized()) {
            window->showNormal();
        } else {
            window->show();
        }
        window->raise();
        window->activateWindow();
        any = true;
    }
    if (tray_ != nullptr) {
        tray_->hide();
    }
    return any;
}

// Reveals hidden windows, then picks the first one on screen. If none is, the oldest main window
// is restored. The result is null when there is no main window at all.
QMainWindow* AppShell::bringMainWindowForward() {
    revealHiddenWindows();
    QMainWindow* chosen = nullptr;
    for (QMainWindow* window : mainWindows()) {
        if (isOnScreen(window)) {
            chosen = window;
            break;
        }
    }
    if (chosen == nullptr && !mainWindows().empty()) {
        chosen = mainWindows().front();
        chosen->showNormal();
    }
    if (chosen != nullptr) {
        chosen->raise();
        chosen->activateWindow();
    }
    return chosen;
}

// Gets a main window on screen before the files go to the model. With an empty list that is all it
// does.
void AppShell::openFiles(const std::vector<std::filesystem::path>& paths) {
    revealHiddenWindows();
    if (mainWindows().empty()) {
        openMainWindow();
    } else if (QMainWindow* window = bringMainWindowForward(); window == nullptr) {
        openMainWindow();
    }
    if (!paths.empty()) {
        model_.addURLs(paths);
    }
}

void AppShell::requestQuit(bool confirmed) { applyQuitAnswer(flow_.quitRequested(model_.busyWorkState(), confirmed)); }

// Carries out one step of a quit. The answer to an alert goes back to the flow, and what the flow
// then decides comes through here again, until a step needs no further answer.
void AppShell::applyQuitAnswer(const QuitFlow::QuitAnswer& answer) {
    using Action = QuitFlow::QuitAnswer::Action;
    // Open close sheets are withdrawn before the action, so that none is left waiting beside the
    // quit alert.
    if (answer.dismissSheet) {
        for (const auto& entry : mainWindows_) {
            dismissCloseSheet(entry.id);
        }
    }
    switch (answer.action) {
    case Action::ignore: break;
    case Action::terminateNow: terminate(); break;
    case Action::showAlert: {
        // Null when there is no main window; the alert is then requested without a parent.
        QMainWindow* parent = bringMainWindowForward();
        QPointer<AppShell> self(this);
        dialogs_.alert(parent, alertFor(*answer.alert, AlertRequest::Style::warning), [self](std::optional<int> button) {
            QTimer::singleShot(0, self, [self, button] {
                if (self) {
                    // The busy state is read anew, because work may have ended or begun while the
                    // alert was open.
                    self->applyQuitAnswer(self->flow_.quitAlertAnswered(button, self->model_.busyWorkState()));
                }
            });
        });
        break;
    }
    case Action::cancelSendsAndTerminate:
        model_.cancelPendingPlexSends();
        terminate();
        break;
    case Action::waitForSave: {
        QPointer<AppShell> self(this);
        // Without a batch to wait for, the model answers before it returns: the
        // flow is then told at once and the quit goes ahead.
        model_.stopForQuit([self] {
            // A save may outlast the shell, so the pointer is tested first. The process ends here
            // only if the flow confirms it when the wait is over.
            if (self && self->flow_.saveWaitEnded()) {
                self->terminate();
            }
        });
        break;
    }
    }
}

void AppShell::dismissCloseSheet(QuitFlow::WindowId id) {
    QMainWindow* window = windowFor(id);
    if (window == nullptr) {
        return;
    }
    // The sheet is a window-modal message box over the window; cancelling it
    // answers as "Cancel", which the flow has already set aside.
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        // A box that has been answered may still be a child of the window, so hidden ones are left
        // alone.
        if (box->isVisible()) {
            box->reject();
        }
    }
}

// Unlike isOnScreen(), this counts minimised windows, so the process is not ended while one of
// them sits in the task bar.
bool AppShell::anyWindowVisible() const {
    for (const QWidget* window : tracked_) {
        if (window != nullptr && window->isVisible()) {
            return true;
        }
    }
    return false;
}

// Runs one turn after a Close or Hide. A refused close leaves its window visible and ends at the
// first test; with no window visible, the flow weighs the busy state.
void AppShell::checkLastWindowClosed() {
    if (terminated_ || anyWindowVisible()) {
        return;
    }
    if (flow_.shouldQuitAfterLastWindowClosed(model_.busyWorkState())) {
        terminate();
    }
}

// Covers work that ends after the last window has gone: no window event would raise the question
// again, so the model's signals do.
void AppShell::workChanged() {
    if (terminated_ || anyWindowVisible()) {
        return;
    }
    // Only once some window has been shown: before that the program is starting.
    if (tracked_.empty()) {
        return;
    }
    if (flow_.shouldQuitWhenWorkEnds(model_.busyWorkState(), false)) {
        terminate();
    }
}

void AppShell::terminate() {
    if (terminated_) {
        return;
    }
    // Set before the setup's step runs, because quitting can close windows, and their Close events
    // then have to pass mainWindowWantsClose() without a question. It also makes a second call do
    // nothing.
    terminated_ = true;
    if (tray_ != nullptr) {
        tray_->hide();
    }
    setup_.terminate();
}

// show() alone would leave a minimised window minimised, hence showNormal(). Raising and
// activating serve a window that is already open behind others.
void AppShell::placeWindow(QWidget* window) {
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

// Makes the window when there is none and shows the same one on later calls, so its content and
// position last between uses.
QWidget* AppShell::showSendToPlex() {
    if (!sendToPlex_) {
        QWidget* window = setup_.makeSendToPlexWindow();
        // The factory may return a plain widget, and this flag makes it a window of its own. It is
        // set before the window is shown, since changing window flags can hide a widget.
        window->setWindowFlag(Qt::Window);
        window->setObjectName(QStringLiteral("sendToPlexWindow"));
        window->setWindowTitle(QStringLiteral("Send to Plex"));
        window->setMinimumSize(820, 480);
        window->resize(1000, 680);
        sendToPlex_ = window;
        track(window);
    }
    placeWindow(sendToPlex_);
    return sendToPlex_;
}

// Works like showSendToPlex(), but leaves the title and size to the factory's window.
QWidget* AppShell::showSettings() {
    if (!settings_) {
        QWidget* window = setup_.makeSettingsWindow();
        window->setWindowFlag(Qt::Window);
        window->setObjectName(QStringLiteral("settingsWindow"));
        settings_ = window;
        track(window);
    }
    placeWindow(settings_);
    return settings_;
}

// Shown without exec(), so the call returns at once and the other windows stay usable.
void AppShell::showAbout() {
    if (!about_) {
        about_ = new AboutDialog;
        track(about_);
    }
    placeWindow(about_);
}

void AppShell::showLegalNotices() {
    if (!legal_) {
        legal_ = new LegalNoticesWindow;
        track(legal_);
    }
    legal_->present();
}

void AppShell::sendFeedback() { setup_.feedback.openDraft(QApplication::activeWindow(), dialogs_); }

void AppShell::openPrivacyPage() { desktop_.openAddress(QString::fromStdString(FeedbackDraft::privacyURL())); }

void AppShell::chooseFiles() {
    OpenPanelRequest request{.title = QStringLiteral("Add Files"),
                             .prompt = QStringLiteral("Add"),
                             .choose = OpenPanelRequest::Choose::filesAndFolders,
                             .multiple = true,
                             .extensions = {QStringLiteral("mkv")},
                             .filterName = QStringLiteral("MKV files")};
    // The answer can come after the shell is gone, so the callback holds a guarded pointer. An
    // empty list of paths adds nothing to the model.
    QPointer<AppShell> self(this);
    dialogs_.openPanel(QApplication::activeWindow(), request, [self](std::vector<std::filesystem::path> paths) {
        if (self && !paths.empty()) {
            self->model_.addURLs(paths);
        }
    });
}

} // namespace tessary
