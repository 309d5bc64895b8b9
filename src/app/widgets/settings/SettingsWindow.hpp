#pragma once

#include "model/TessarySettings.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace tessary {

class DesktopServices;
class TessaryModel;

namespace settings {

class KeyGuideSheet;
class SourcesTab;
class Updates;
class WritingTab;

// The window's heights on a screen whose free area (without panels) is
// `available`: it opens 740 px tall where that fits under a title bar, and may be
// made smaller down to a height that still fits, since its content scrolls.
struct SettingsWindowHeights {
    int minimum = 0;
    int initial = 0;
};
[[nodiscard]] SettingsWindowHeights settingsWindowHeights(const QRect& available);

// What the window is built with besides the model and the desktop.
struct SettingsWindowSetup {
    // The in-app updater; none on Linux, which hides the "Updates" card.
    std::shared_ptr<Updates> updates = nullptr;
};

// One tab of the bar: its symbol and title, filled and outlined while selected.
// Checked while selected (only setSelected changes that; a click asks for the tab).
class SettingsTabButton final : public QAbstractButton {
    Q_OBJECT

public:
    SettingsTabButton(SettingsTab tab, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const noexcept { return selected_; }
    [[nodiscard]] SettingsTab tab() const noexcept { return tab_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override {}

private:
    SettingsTab tab_;
    QString symbol_;
    bool selected_ = false;
};

// The settings window's content: the tab bar over a scrolling column with the
// selected tab's content. The selected tab is the model's settingsSelectedTab,
// followed at once; the pages are made once and only shown or hidden. Each
// showing of the window asks the model to measure the cache again. 580 px wide,
// 740 px tall where the screen has room (settingsWindowHeights). The tab bar is one Tab stop whose arrow keys choose the
// tab; Escape and Ctrl+W close the window.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(TessaryModel& model, DesktopServices& desktop, SettingsWindowSetup setup = {},
                   QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // The Plex tab's content, placed as the one item of the Plex page's column;
    // the window takes it and deletes any content set before.
    void setPlexTab(QWidget* content);
    [[nodiscard]] QWidget* plexTab() const noexcept { return plexContent_; }

    // The column shown for a tab (its items 14 px apart).
    [[nodiscard]] QWidget* page(SettingsTab tab) const;
    [[nodiscard]] SettingsTabButton* tabButton(SettingsTab tab) const;
    [[nodiscard]] QScrollArea* scrollArea() const noexcept { return scroll_; }
    [[nodiscard]] WritingTab* writingTab() const noexcept { return writing_; }
    [[nodiscard]] SourcesTab* sourcesTab() const noexcept { return sources_; }

    // The key guide sheet, window-modal over this window; one at a time.
    void openKeyGuide();
    [[nodiscard]] KeyGuideSheet* keyGuide() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void applySelectedTab();

    TessaryModel& model_;
    DesktopServices& desktop_;
    SettingsWindowSetup setup_;
    std::map<SettingsTab, SettingsTabButton*> buttons_;
    std::map<SettingsTab, QWidget*> pages_;
    QScrollArea* scroll_ = nullptr;
    WritingTab* writing_ = nullptr;
    SourcesTab* sources_ = nullptr;
    QVBoxLayout* plexColumn_ = nullptr;
    QWidget* plexContent_ = nullptr;
    QPointer<KeyGuideSheet> keyGuide_;
};

} // namespace settings
} // namespace tessary
