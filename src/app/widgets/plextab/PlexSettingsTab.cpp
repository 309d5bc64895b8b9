#include "widgets/plextab/PlexSettingsTab.hpp"

#include "model/TessaryModel.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/platform/DialogsFilePicker.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessary {

namespace plextab {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
      name_(tintedLabel(this, "plexFoundName", 12.5, QFont::DemiBold, design::Token::text)),
      address_(tintedLabel(this, "plexFoundAddress", 11, QFont::Normal, design::Token::text3)),
      add_(new ActionButton("plexAddFound", "plus", 25, qs(view.addLabel), qs(view.addLabel), this)) {
    setObjectName("plexFoundServer");
    address_->setFont(monospaced(11));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolMark("play.tv", design::Token::text3, 12, this));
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
    design::setText(name_, view.name);
    design::setText(address_, view.address);
    add_->setHelp(qs(view.addLabel));
    add_->setFixedAccessibleName(qs(view.addLabel));
    add_->apply({.enabled = view.addEnabled});
}

AddServerCard::AddServerCard(TessaryModel& model, QWidget* parent)
    : Card(qs(addCardTitle), parent), model_(model),
      address_(new Field("plexAddressDraft", qs(addressPlaceholder), false, this)),
      add_(new ActionButton("plexAddServer", "plus", 28, "Add this server", "Add server", this)),
      find_(new ActionButton("plexFindServers", "dot.radiowaves.left.and.right", 28,
                             "Find Plex servers on this network", "Find servers", this)),
      token_(new Field("plexTokenDraft", qs(tokenPlaceholder(0)), true, this)), foundList_(new QVBoxLayout),
      problem_(tintedLabel(this, "plexProblem", 11.5, QFont::Medium, design::Token::bad, true)) {
    setObjectName("plexAddServerCard");
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    addressRow->addWidget(address_, 1);
    addressRow->addWidget(add_);
    addressRow->addWidget(find_);
    foundList_->setContentsMargins(0, 0, 0, 0);
    foundList_->setSpacing(9);
    auto* help = tintedLabel(this, "plexTokenHelp", 11, QFont::Normal, design::Token::text3, true);
    help->setText(qs(tokenHelp));

    rows()->addLayout(addressRow);
    rows()->addWidget(token_);
    rows()->addLayout(foundList_);
    rows()->addWidget(problem_);
    rows()->addWidget(help);
    problem_->hide();

    connect(address_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexAddressDraft(text.toStdString()); });
    connect(token_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexTokenDraft(text.toStdString()); });
    // The address as typed: the model trims it.
    connect(add_, &QAbstractButton::clicked, this, [this] { model_.addPlexServer(model_.plexAddressDraft()); });
    connect(find_, &QAbstractButton::clicked, this, [this] { model_.findPlexServers(); });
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
            row = new FoundServerRow(model_, found, this);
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
        design::setText(problem_, *view.problem);
    }
    design::setShown(problem_, view.problem.has_value());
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
      intro_(new Card(qs(introTitle), this)), serverList_(new QVBoxLayout), add_(new AddServerCard(model, this)) {
    setObjectName("plexSettingsTab");
    auto* intro = tintedLabel(intro_, "plexIntro", 12, QFont::Normal, design::Token::text2, true);
    intro->setText(qs(introText));
    intro_->rows()->addWidget(intro);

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
