#include "widgets/plextab/PlexSettingsTab.hpp"

#include "model/TessaryModel.hpp"
#include "widgets/design/FocusSuccessor.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/main/ReadingOrder.hpp"
#include "widgets/platform/DialogsFilePicker.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessary {

namespace plextab {

namespace {

using design::qs;

// Keeps the layout's widgets in the given order from `first` on, moving only
// those out of place (a widget that stays keeps its focus and cursor).
// Takes a widget out at once, and deletes it once the event that led here has
// ended (it may be the widget's own button being clicked).
void retire(QVBoxLayout* layout, QWidget* widget) {
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

template <class Widget>
void arrange(QVBoxLayout* layout, const std::vector<Widget*>& order, int first = 0) {
    for (int index = 0; index < static_cast<int>(order.size()); ++index) {
        Widget* widget = order[static_cast<std::size_t>(index)];
        if (layout->indexOf(widget) != first + index) {
            layout->removeWidget(widget);
            layout->insertWidget(first + index, widget);
            ReadingOrder::moved(widget->window());
        }
        // A widget added to a shown parent shows at once, not on a later turn.
        if (widget->isHidden()) {
            widget->show();
        }
    }
}

} // namespace

FoundServerRow::FoundServerRow(TessaryModel& model, const FoundServerRowView& view, QWidget* parent)
    : QWidget(parent), model_(model), view_(view),
      name_(new settings::TokenLabel({}, design::Token::text, 12.5, design::FontWeight::semibold, false, this)),
      address_(new settings::TokenLabel({}, design::Token::text3, 11, design::FontWeight::regular, false, this)),
      add_(new ActionButton("plexAddFound", "plus", 25, qs(view.addLabel), qs(view.addLabel), this)) {
    setObjectName("plexFoundServer");
    name_->setObjectName("plexFoundName");
    address_->setObjectName("plexFoundAddress");
    address_->setFont(monospaced(11));
    auto* symbol = new settings::SymbolMark(12, this);
    symbol->setSymbol(designSymbol("play.tv"), design::Token::text3);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(symbol);
    row->addWidget(name_);
    row->addWidget(address_);
    row->addStretch(1);
    row->addWidget(add_);
    connect(add_, &QAbstractButton::clicked, this, [this] { model_.addPlexServer(view_.address); });
    view_ = {};
    apply(view);
}

void FoundServerRow::apply(const FoundServerRowView& view) {
    if (view == view_) {
        return;
    }
    view_ = view;
    name_->setLabel(qs(view.name));
    address_->setLabel(qs(view.address));
    add_->setHelp(qs(view.addLabel));
    add_->setFixedAccessibleName(qs(view.addLabel));
    add_->apply({.enabled = view.addEnabled});
}

AddServerCard::AddServerCard(TessaryModel& model, QWidget* parent)
    : QWidget(parent), model_(model), card_(new settings::SettingsCard(qs(addCardTitle), this)),
      address_(new Field("plexAddressDraft", qs(addressPlaceholder), false)),
      add_(new ActionButton("plexAddServer", "plus", 28, "Add this server", "Add server")),
      find_(new ActionButton("plexFindServers", "dot.radiowaves.left.and.right", 28,
                             "Find Plex servers on this network", "Find servers")),
      token_(new Field("plexTokenDraft", qs(tokenPlaceholder(0)), true)), foundArea_(new QWidget),
      foundList_(new QVBoxLayout(foundArea_)),
      problem_(new settings::TokenLabel({}, design::Token::bad, 11.5, design::FontWeight::medium, true)) {
    setObjectName("plexAddServerCard");
    // Named for what it holds: its placeholder is an example.
    address_->setAccessibleName(QStringLiteral("Server address"));
    problem_->setObjectName("plexProblem");
    design::announceAsNotice(problem_);
    auto* addressRow = new QWidget;
    auto* addressLayout = new QHBoxLayout(addressRow);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(8);
    addressLayout->addWidget(address_, 1);
    addressLayout->addWidget(add_);
    addressLayout->addWidget(find_);
    foundList_->setContentsMargins(0, 0, 0, 0);
    foundList_->setSpacing(9);
    auto* help = new settings::TokenLabel(qs(tokenHelp), design::Token::text3, 11, design::FontWeight::regular, true);
    help->setObjectName("plexTokenHelp");

    card_->addRow(addressRow);
    card_->addRow(token_);
    card_->addRow(foundArea_);
    card_->addRow(problem_);
    card_->addRow(help);
    problem_->hide();
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(card_);

    connect(address_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexAddressDraft(text.toStdString()); });
    connect(token_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexTokenDraft(text.toStdString()); });
    // The address as typed: the model trims it.
    connect(add_, &QAbstractButton::clicked, this, [this] { model_.addPlexServer(model_.plexAddressDraft()); });
    connect(find_, &QAbstractButton::clicked, this, [this] { model_.findPlexServers(); });
    // Add, Find and a found server's Add wait while they work, and a found row
    // goes once added: the keyboard goes back to the address, where the next
    // try or the next server is typed, not on to the card's next button.
    design::setFocusSuccessor(this, [this] { return address_; });
}

void AddServerCard::apply(const AddServerCardView& view) {
    address_->showText(model_.plexAddressDraft());
    token_->showText(model_.plexTokenDraft());
    token_->setPlaceholder(qs(view.tokenPlaceholder));
    add_->apply(view.add);
    find_->apply(view.find);

    std::map<std::string, FoundServerRow*> kept;
    std::vector<FoundServerRow*> order;
    for (const auto& found : view.found) {
        if (kept.contains(found.id)) {
            continue; // one row per server
        }
        FoundServerRow* row = nullptr;
        if (const auto existing = foundRows_.find(found.id); existing != foundRows_.end()) {
            row = existing->second;
            row->apply(found);
            foundRows_.erase(existing);
        } else {
            row = new FoundServerRow(model_, found, foundArea_);
        }
        kept.emplace(found.id, row);
        order.push_back(row);
    }
    for (auto& [id, row] : foundRows_) {
        retire(foundList_, row);
    }
    foundRows_ = std::move(kept);
    arrange(foundList_, order);

    if (view.problem) {
        design::setNoticeText(problem_, qs(*view.problem));
    }
    design::setShown(problem_, view.problem.has_value());
    // The found list takes no room while empty.
    design::setShown(foundArea_, !foundRows_.empty());
}

std::vector<FoundServerRow*> AddServerCard::foundRows() const {
    std::vector<FoundServerRow*> rows;
    for (int index = 0; index < foundList_->count(); ++index) {
        if (auto* row = qobject_cast<FoundServerRow*>(foundList_->itemAt(index)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace plextab

using namespace plextab;

PlexSettingsTab::PlexSettingsTab(TessaryModel& model, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), model_(model), filePicker_(std::make_shared<DialogsFilePicker>(dialogs, this)),
      intro_(new settings::SettingsCard(qs(introTitle), this)), serverList_(new QVBoxLayout),
      add_(new AddServerCard(model, this)) {
    setObjectName("plexSettingsTab");
    intro_->addRow(new settings::TokenLabel(qs(introText), design::Token::text2, 12, design::FontWeight::regular, true))
        ->setObjectName("plexIntro");

    // The settings column puts 14 px between its items.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(intro_);
    serverList_->setContentsMargins(0, 0, 0, 0);
    serverList_->setSpacing(14);
    column->addLayout(serverList_);
    column->addWidget(add_);
    column->addStretch(1);

    connect(&model_, &TessaryModel::settingsChanged, this, &PlexSettingsTab::apply);
    connect(&model_, &TessaryModel::plexStateChanged, this, &PlexSettingsTab::apply);
    apply();
}

PlexSettingsTab::~PlexSettingsTab() = default;

void PlexSettingsTab::apply() {
    applyServers();
    add_->apply(addServerCardView(model_));
    // Cards, folder rows and found servers made while the tab is shown join the
    // end of the window's Tab chain; put them where they show.
    ReadingOrder::apply(window());
}

void PlexSettingsTab::applyServers() {
    const auto& servers = model_.settings().plexServers();
    std::map<std::string, ServerCard*> kept;
    std::vector<ServerCard*> order;
    for (const auto& server : servers) {
        if (kept.contains(server.id)) {
            continue; // one card per identifier
        }
        const auto view = serverCardView(server, model_.plexTokenDrafts(), model_.plexCheckResults());
        ServerCard* card = nullptr;
        if (const auto existing = serverCards_.find(server.id); existing != serverCards_.end()) {
            card = existing->second;
            card->apply(view);
            serverCards_.erase(existing);
        } else {
            card = new ServerCard(model_, view, this);
            connect(card, &ServerCard::chooseFolderRequested, this,
                    [this](const std::string& serverID, const std::string& linkID) {
                        // This window's panel for this one choice; the model's own afterwards.
                        const auto previous = model_.filePicker();
                        model_.setFilePicker(filePicker_);
                        model_.choosePlexLocalFolder(serverID, linkID);
                        model_.setFilePicker(previous);
                    });
        }
        kept.emplace(server.id, card);
        order.push_back(card);
    }
    for (auto& [id, card] : serverCards_) {
        retire(serverList_, card);
    }
    serverCards_ = std::move(kept);
    arrange(serverList_, order);
}

std::vector<ServerCard*> PlexSettingsTab::serverCards() const {
    std::vector<ServerCard*> cards;
    for (int index = 0; index < serverList_->count(); ++index) {
        if (auto* card = qobject_cast<ServerCard*>(serverList_->itemAt(index)->widget())) {
            cards.push_back(card);
        }
    }
    return cards;
}

ServerCard* PlexSettingsTab::serverCard(const std::string& serverID) const {
    const auto found = serverCards_.find(serverID);
    return found != serverCards_.end() ? found->second : nullptr;
}

} // namespace tessary
