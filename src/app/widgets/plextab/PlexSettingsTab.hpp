#pragma once

#include "presenters/plextab/PlexTabView.hpp"
#include "widgets/plextab/PlexServerCard.hpp"
#include "widgets/plextab/PlexTabControls.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tessary {

class Dialogs;
class DialogsFilePicker;
class TessaryModel;

namespace plextab {

// One server found on the network, with its Add button.
class FoundServerRow final : public QWidget {
    Q_OBJECT

public:
    FoundServerRow(TessaryModel& model, const FoundServerRowView& view, QWidget* parent = nullptr);
    void apply(const FoundServerRowView& view);
    [[nodiscard]] const FoundServerRowView& view() const noexcept { return view_; }
    [[nodiscard]] ActionButton& addButton() const noexcept { return *add_; }

private:
    TessaryModel& model_;
    FoundServerRowView view_;
    settings::TokenLabel* name_;
    settings::TokenLabel* address_;
    ActionButton* add_;
};

// Adding a server by address and token, or from the servers found on the network.
class AddServerCard final : public QWidget {
    Q_OBJECT

public:
    explicit AddServerCard(TessaryModel& model, QWidget* parent = nullptr);
    void apply(const AddServerCardView& view);

    [[nodiscard]] Field& addressField() const noexcept { return *address_; }
    [[nodiscard]] Field& tokenField() const noexcept { return *token_; }
    [[nodiscard]] ActionButton& addButton() const noexcept { return *add_; }
    [[nodiscard]] ActionButton& findButton() const noexcept { return *find_; }
    [[nodiscard]] settings::TokenLabel& problemLine() const noexcept { return *problem_; }
    [[nodiscard]] std::vector<FoundServerRow*> foundRows() const;

private:
    TessaryModel& model_;
    settings::SettingsCard* card_;
    Field* address_;
    ActionButton* add_;
    ActionButton* find_;
    Field* token_;
    QWidget* foundArea_;
    QVBoxLayout* foundList_;
    std::map<std::string, FoundServerRow*> foundRows_;
    settings::TokenLabel* problem_;
};

} // namespace plextab

// The settings' Plex tab: the intro card, a card per configured server in
// stored order, and the add-server card. Views over the model's Plex state,
// made once and updated in place on every change; nothing runs when it is
// shown. Folder choices open their panel through the dialogs, over this tab's
// window.
class PlexSettingsTab final : public QWidget {
    Q_OBJECT

public:
    PlexSettingsTab(TessaryModel& model, Dialogs& dialogs, QWidget* parent = nullptr);
    ~PlexSettingsTab() override;

    void apply();

    [[nodiscard]] settings::SettingsCard& introCard() const noexcept { return *intro_; }
    [[nodiscard]] plextab::AddServerCard& addCard() const noexcept { return *add_; }
    // The server cards in shown order.
    [[nodiscard]] std::vector<plextab::ServerCard*> serverCards() const;
    [[nodiscard]] plextab::ServerCard* serverCard(const std::string& serverID) const;

private:
    void applyServers();

    TessaryModel& model_;
    std::shared_ptr<DialogsFilePicker> filePicker_;
    settings::SettingsCard* intro_;
    QVBoxLayout* serverList_;
    std::map<std::string, plextab::ServerCard*> serverCards_;
    plextab::AddServerCard* add_;
};

} // namespace tessary
