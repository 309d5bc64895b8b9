#pragma once

#include "presenters/shell/QuitFlow.hpp"
#include "widgets/shell/AboutDialog.hpp"
#include "widgets/shell/FeedbackMailer.hpp"
#include "widgets/shell/LegalNoticesWindow.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QSystemTrayIcon;

namespace tessary {

class DesktopServices;
class Dialogs;
class TessaryModel;

// What the shell is built from. Every member has a working default; tests and
// later windows replace them.
struct AppShellSetup {
    // A new main window (`MainWindow` by default). The shell adds its menus, wires
    // its Settings and Send-to-Plex actions and guards its close.
    std::function<QMainWindow*()> makeMainWindow;
    // The contents of the settings and Send-to-Plex windows, made once each.
    std::function<QWidget*()> makeSettingsWindow;
    std::function<QWidget*()> makeSendToPlexWindow;
    FeedbackMailer feedback = FeedbackMailer::live();
    // Ends the event loop; QCoreApplication::quit by default.
    std::function<void()> terminate;
    // Whether a tray can hold a hidden window; the platform's answer by default.
    std::function<bool()> trayAvailable;
};

// The application shell: the menus, the windows that exist once (settings,
// Send to Plex, legal notices, About), files opened from outside, and the close
// and quit flow that never cuts a save short.
class AppShell final : public QObject {
    Q_OBJECT
public:
    AppShell(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop, AppShellSetup setup = {});
    ~AppShell() override;

    // Opens a new main window with the menus, shown.
    QMainWindow* openMainWindow();
    // Files handed over by a launch (this one or a later one): hidden windows come
    // back, or a main window opens when none is left; the files join the queue.
    void openFiles(const std::vector<std::filesystem::path>& paths);
    // The quit command. `confirmed`: a log-out or a termination signal, which
    // asks nothing but still lets the file being saved finish.
    void requestQuit(bool confirmed = false);

    QWidget* showSendToPlex();
    QWidget* showSettings();
    void showAbout();
    void showLegalNotices();
    void sendFeedback();
    void chooseFiles();
    void openPrivacyPage();

    // For tests and the screenshots.
    [[nodiscard]] std::vector<QMainWindow*> mainWindows() const;
    [[nodiscard]] const QuitFlow& quitFlow() const noexcept { return flow_; }
    [[nodiscard]] QAction* action(const QString& objectName) const;
    [[nodiscard]] QWidget* sendToPlexWindow() const { return sendToPlex_; }
    [[nodiscard]] QWidget* settingsWindow() const { return settings_; }
    [[nodiscard]] LegalNoticesWindow* legalNoticesWindow() const { return legal_; }
    [[nodiscard]] AboutDialog* aboutDialog() const { return about_; }
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return tray_; }
    [[nodiscard]] bool hasTerminated() const noexcept { return terminated_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MainWindowEntry {
        QPointer<QMainWindow> window;
        QuitFlow::WindowId id = 0;
    };

    void makeActions();
    void addMenus(QMainWindow* window);
    void track(QWidget* window);
    bool mainWindowWantsClose(QMainWindow* window);
    void showCloseSheet(QMainWindow* window, const QuitGuardPrompt& prompt);
    void applyQuitAnswer(const QuitFlow::QuitAnswer& answer);
    void dismissCloseSheet(QuitFlow::WindowId id);
    void hideWindow(QuitFlow::WindowId id);
    // Shows hidden main windows again; true when any came back.
    bool revealHiddenWindows();
    QMainWindow* bringMainWindowForward();
    void checkLastWindowClosed();
    void returnKeyboardToMainWindow();
    void keyboardFocusChanged(QWidget* old, QWidget* now);
    void workChanged();
    void terminate();
    [[nodiscard]] bool anyWindowVisible() const;
    [[nodiscard]] QMainWindow* windowFor(QuitFlow::WindowId id) const;
    [[nodiscard]] QuitFlow::WindowId idFor(const QMainWindow* window) const;
    void placeWindow(QWidget* window);

    TessaryModel& model_;
    Dialogs& dialogs_;
    DesktopServices& desktop_;
    AppShellSetup setup_;
    QuitFlow flow_;
    std::vector<MainWindowEntry> mainWindows_;
    QuitFlow::WindowId nextWindowId_ = 1;
    std::vector<QPointer<QWidget>> tracked_;
    std::map<QString, QAction*> actions_;
    QPointer<QWidget> sendToPlex_;
    QPointer<QWidget> settings_;
    QPointer<LegalNoticesWindow> legal_;
    QPointer<AboutDialog> about_;
    QSystemTrayIcon* tray_ = nullptr;
    bool lastWindowCheckQueued_ = false;
    bool terminated_ = false;
};

} // namespace tessary
