#pragma once

#include "presenters/plextab/PlexTabView.hpp"
#include "widgets/plextab/PlexTabControls.hpp"
#include "widgets/settings/SettingsMarks.hpp"

#include <map>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace tessary {
class TessaryModel;
}

namespace tessary::plextab {

// One library folder of a server: the library and its folder as the server
// names it, the folder on this computer, and Choose and Clear, under a divider.
class FolderRow final : public QWidget {
    Q_OBJECT

public:
    FolderRow(TessaryModel& model, std::string serverID, const FolderRowView& view, QWidget* parent = nullptr);
    void apply(const FolderRowView& view);

    [[nodiscard]] const FolderRowView& view() const noexcept { return view_; }
    [[nodiscard]] settings::SymbolMark& librarySymbol() const noexcept { return *librarySymbol_; }
    [[nodiscard]] settings::TokenLabel& libraryTitle() const noexcept { return *libraryTitle_; }
    [[nodiscard]] MiddleElidedLabel& serverPath() const noexcept { return *serverPath_; }
    [[nodiscard]] MiddleElidedLabel& localPath() const noexcept { return *localPath_; }
    [[nodiscard]] settings::TokenLabel& choosePrompt() const noexcept { return *choosePrompt_; }
    [[nodiscard]] ActionButton& chooseButton() const noexcept { return *choose_; }
    [[nodiscard]] ActionButton& clearButton() const noexcept { return *clear_; }

signals:
    // Choose: the tab opens the folder panel over its window.
    void chooseRequested(const std::string& serverID, const std::string& linkID);

private:
    TessaryModel& model_;
    std::string serverID_;
    FolderRowView view_;
    settings::SymbolMark* librarySymbol_;
    settings::TokenLabel* libraryTitle_;
    MiddleElidedLabel* serverPath_;
    MiddleElidedLabel* localPath_;
    settings::TokenLabel* choosePrompt_;
    ActionButton* choose_;
    ActionButton* clear_;
};

// The card of one configured server: its address, token, Check and Remove,
// the last check's line, and its library folders. Made once per server and
// updated in place; the fields are rewritten only when their text differs.
class ServerCard final : public QWidget {
    Q_OBJECT

public:
    ServerCard(TessaryModel& model, const ServerCardView& view, QWidget* parent = nullptr);
    void apply(const ServerCardView& view);

    [[nodiscard]] const std::string& serverID() const noexcept { return id_; }
    [[nodiscard]] const QString& title() const noexcept { return title_; }
    [[nodiscard]] Field& addressField() const noexcept { return *address_; }
    [[nodiscard]] Field& tokenField() const noexcept { return *token_; }
    [[nodiscard]] ActionButton& checkButton() const noexcept { return *check_; }
    [[nodiscard]] ActionButton& removeButton() const noexcept { return *remove_; }
    [[nodiscard]] QWidget& statusRow() const noexcept { return *statusRow_; }
    [[nodiscard]] settings::SymbolMark& statusSymbol() const noexcept { return *statusSymbol_; }
    [[nodiscard]] settings::TokenLabel& statusText() const noexcept { return *statusText_; }
    [[nodiscard]] settings::TokenLabel& noLibrariesNote() const noexcept { return *noLibraries_; }
    // The folder rows in shown order.
    [[nodiscard]] std::vector<FolderRow*> folderRows() const;

signals:
    void chooseFolderRequested(const std::string& serverID, const std::string& linkID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFolders(const std::vector<FolderRowView>& folders);

    TessaryModel& model_;
    std::string id_;
    ServerCardView view_;
    QString title_;
    settings::SettingsCard* card_;
    Field* address_;
    ActionButton* check_;
    ActionButton* remove_;
    Field* token_;
    QWidget* statusRow_;
    settings::SymbolMark* statusSymbol_;
    settings::TokenLabel* statusText_;
    settings::TokenLabel* noLibraries_;
    QWidget* folderArea_;
    QVBoxLayout* folderList_;
    std::map<std::string, FolderRow*> folderRows_;
};

} // namespace tessary::plextab
