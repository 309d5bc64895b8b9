/*
 * Shows one Plex server's settings as a card, with one row below for each of its library folders,
 * and keeps both in step with view structs handed to apply. Edits and clicks go straight to
 * TessaryModel with the server's id, except that choosing a folder is passed outward as a signal.
 * The widgets don't update themselves after a click: they change when a later apply brings a new
 * view. ServerCard::apply passes the folder list to applyFolders, which reuses rows by folder id
 * so that focus and widgets survive an update.
 */
#include "widgets/plextab/PlexServerCard.hpp"

#include "model/TessaryModel.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/Tokens.hpp"

#include "Platform/Text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include "widgets/design/SmallControls.hpp"
#include <QVBoxLayout>

namespace tessary::plextab {

namespace {

using design::qs;

// Used both between a row's divider and its content and between neighbouring rows, so a divider
// has the same space above and below it.
constexpr int dividerGap = 9;

} // namespace

// Builds the two text lines and the buttons once; the texts that depend on the view are filled in
// by the apply call at the end.
FolderRow::FolderRow(TessaryModel& model, std::string serverID, const FolderRowView& view, QWidget* parent)
    : QWidget(parent), model_(model), serverID_(std::move(serverID)), view_(view),
      librarySymbol_(new settings::SymbolMark(11, this)),
      libraryTitle_(new settings::TokenLabel({}, design::Token::text, 12.5, design::FontWeight::semibold, false, this)),
      serverPath_(new MiddleElidedLabel(design::Token::text3, 10.5, this)),
      localPath_(new MiddleElidedLabel(design::Token::text2, 11, this)),
      choosePrompt_(new settings::TokenLabel({}, design::Token::warnText, 11.5, design::FontWeight::regular, false,
                                             this)),
      choose_(new ActionButton("plexChooseFolder", "folder", 25, qs(view.chooseHelp), "Choose folder", this)),
      clear_(new ActionButton("plexClearFolder", "xmark", 25, "Don't send pictures for this folder", "Clear folder",
                              this)) {
    setObjectName("plexFolderRow");
    libraryTitle_->setObjectName("plexLibraryTitle");
    serverPath_->setObjectName("plexServerPath");
    localPath_->setObjectName("plexLocalFolder");
    choosePrompt_->setObjectName("plexChooseFolderPrompt");
    auto* arrow = new settings::SymbolMark(10, this);
    arrow->setSymbol(designSymbol("arrow.turn.down.right"), design::Token::text4);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(librarySymbol_);
    first->addWidget(libraryTitle_);
    first->addWidget(serverPath_, 1);
    auto* second = new QHBoxLayout;
    second->setSpacing(5);
    second->addWidget(arrow);
    second->addWidget(localPath_, 1);
    // Shares the stretch with localPath_ because the two take turns: apply shows one and hides the
    // other, and the visible one fills the line.
    second->addWidget(choosePrompt_, 1);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addLayout(first);
    lines->addLayout(second);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addLayout(lines, 1);
    row->addWidget(choose_);
    row->addWidget(clear_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dividerGap);
    column->addWidget(new settings::SettingsDivider(this));
    column->addLayout(row);

    // The ids are read at the click, not when connecting, so the signal names the folder of the
    // view applied last.
    connect(choose_, &QAbstractButton::clicked, this, [this] { emit chooseRequested(serverID_, view_.id); });
    connect(clear_, &QAbstractButton::clicked, this,
            [this] { model_.setPlexLocalFolder(std::nullopt, serverID_, view_.id); });
    // The initializer already copied view into view_, so apply would find them equal and return
    // with the labels still blank. Resetting view_ first makes the first apply do its work.
    view_ = {};
    apply(view);
}

// Returns early on an equal view, so repeated updates from the card cost only a comparison for
// rows that didn't change.
void FolderRow::apply(const FolderRowView& view) {
    if (view == view_) {
        return;
    }
    view_ = view;
    librarySymbol_->setSymbol(designSymbol(view.librarySymbol), design::Token::text3);
    libraryTitle_->setLabel(qs(view.libraryTitle));
    serverPath_->setLabel(qs(view.serverPath));
    serverPath_->setToolTip(qs(view.serverPath));
    // The same localText goes to either label: as an elided path with a tooltip for the full text
    // when a folder is set, otherwise as the prompt in the warning colour. The label not in use
    // keeps its old text but is hidden below.
    if (view.hasLocalFolder) {
        localPath_->setLabel(qs(view.localText));
        localPath_->setToolTip(qs(view.localText));
    } else {
        choosePrompt_->setLabel(qs(view.localText));
    }
    design::setShown(localPath_, view.hasLocalFolder);
    design::setShown(choosePrompt_, !view.hasLocalFolder);
    choose_->setHelp(qs(view.chooseHelp));
    design::setShown(clear_, view.hasLocalFolder);
}

ServerCard::ServerCard(TessaryModel& model, const ServerCardView& view, QWidget* parent)
    : QWidget(parent), model_(model), id_(view.id), title_(qs(view.title)),
      card_(new settings::SettingsCard(title_, this)),
      address_(new Field("plexServerAddress", "Address", false)),
      check_(new ActionButton("plexCheckServer", "checkmark.shield", 28,
                              "Check the address and token, and read the libraries again", "Check server")),
      remove_(new ActionButton("plexRemoveServer", "trash", 28, qs(view.removeHelp), "Remove server")),
      token_(new Field("plexServerToken", "Plex token", true)), statusRow_(new QWidget),
      statusSymbol_(new settings::SymbolMark(12, statusRow_)),
      statusText_(new settings::TokenLabel({}, design::Token::text3, 11.5, design::FontWeight::medium, true,
                                           statusRow_)),
      noLibraries_(new settings::TokenLabel(qs(std::string(noLibrariesText)), design::Token::text3, 11.5,
                                            design::FontWeight::regular, true)),
      folderArea_(new QWidget), folderList_(new QVBoxLayout(folderArea_)) {
    setObjectName("plexServerCard");
    setProperty("serverID", qs(view.id));
    statusRow_->setObjectName("plexServerStatus");
    statusText_->setObjectName("plexServerStatusText");
    noLibraries_->setObjectName("plexNoLibraries");

    auto* addressRow = new QWidget;
    auto* addressLayout = new QHBoxLayout(addressRow);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(8);
    addressLayout->addWidget(address_, 1);
    addressLayout->addWidget(check_);
    addressLayout->addWidget(remove_);
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    status->addWidget(statusSymbol_);
    status->addWidget(statusText_, 1);
    folderList_->setContentsMargins(0, 0, 0, 0);
    folderList_->setSpacing(dividerGap);

    card_->addRow(addressRow);
    card_->addRow(token_);
    card_->addRow(statusRow_);
    card_->addRow(noLibraries_);
    card_->addRow(folderArea_);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(card_);

    // What the user types goes to the model at once; the model's answer comes back through apply.
    connect(address_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexAddress(text.toStdString(), id_); });
    // QLineEdit emits textEdited for the user's edits only, not for text set by code, so setting
    // text on the field doesn't by itself send it back to the model.
    connect(token_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPlexToken(text.toStdString(), id_); });
    // Once left, the field shows what is stored.
    token_->installEventFilter(this);
    connect(check_, &QAbstractButton::clicked, this, [this] { model_.checkPlexServer(id_); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { model_.removePlexServer(id_); });
    apply(view);
}

// Stores the view before anything else, since the token field's focus-out handler reads
// view_.token, even when the token was not put in the field here.
void ServerCard::apply(const ServerCardView& view) {
    view_ = view;
    if (title_ != qs(view.title)) {
        title_ = qs(view.title);
        card_->caption()->setCaption(title_);
    }
    address_->showText(view.address);
    // The stored token comes back from the keyring's worker after each edit: while
    // the user types, only the trimmed form of what the field shows is taken, so
    // an answer to an older keystroke never overwrites a newer one.
    if (!token_->hasFocus() ||
        view.token == Text::trimmingWhitespaceAndNewlines(token_->text().toStdString())) {
        // With "abc" in the focused field, a late answer of "ab" doesn't match and is skipped,
        // while "abc" is taken. If the field holds "abc" with a trailing space, "abc" matches too
        // and the field is given the trimmed form.
        token_->showText(view.token);
    }
    check_->apply(view.check);
    remove_->setHelp(qs(view.removeHelp));
    // Without a status the old symbol and text stay in place, unseen, because the whole row is
    // hidden below.
    if (view.status) {
        statusSymbol_->setSymbol(designSymbol(view.status->symbol), view.status->colour);
        statusText_->setLabel(qs(view.status->text));
        statusText_->setToken(view.status->colour);
    }
    design::setShown(statusRow_, view.status.has_value());
    design::setShown(noLibraries_, view.showsNoLibraries);
    applyFolders(view.folders);
}

// Reconciles the rows with the new list in three steps: move rows that still have a folder into
// kept, drop what is left in folderRows_, then put the layout in the list's order. Matching is by
// folder id, so ids need to be distinct within one server.
void ServerCard::applyFolders(const std::vector<FolderRowView>& folders) {
    std::map<std::string, FolderRow*> kept;
    for (const auto& folder : folders) {
        const auto found = folderRows_.find(folder.id);
        if (found != folderRows_.end()) {
            found->second->apply(folder);
            kept.emplace(folder.id, found->second);
            // Erasing a reused row leaves folderRows_ holding only the rows whose folder is gone,
            // which the next loop removes.
            folderRows_.erase(found);
        } else {
            auto* row = new FolderRow(model_, id_, folder, this);
            connect(row, &FolderRow::chooseRequested, this, &ServerCard::chooseFolderRequested);
            kept.emplace(folder.id, row);
        }
    }
    for (auto& [id, row] : folderRows_) {
        // Taken out of the layout at once, so that positions in the ordering loop count only kept
        // rows. Deletion waits for the event loop, which keeps the row valid if one of its signals
        // is still being handled.
        folderList_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    folderRows_ = std::move(kept);
    // Stored order; rows already in place are not moved, so focus stays on them.
    for (int index = 0; index < static_cast<int>(folders.size()); ++index) {
        FolderRow* row = folderRows_.at(folders[static_cast<std::size_t>(index)].id);
        // Positions before index are already final. For A, B, C with A, C in the layout, A stays,
        // the new B has indexOf -1 and is inserted at 1, and C is then found at 2 and left alone.
        if (folderList_->indexOf(row) != index) {
            folderList_->removeWidget(row);
            folderList_->insertWidget(index, row);
        }
        // A row added to a shown card shows at once, not on a later turn.
        if (row->isHidden()) {
            row->show();
        }
    }
}

// Replaces what was typed with the token of the last applied view. If a newer token arrives
// afterwards, apply takes it without the comparison, as the field no longer has focus. The event
// is then passed on, so the field still handles its own focus loss.
bool ServerCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == token_ && event->type() == QEvent::FocusOut) {
        token_->showText(view_.token);
    }
    return QWidget::eventFilter(watched, event);
}

// Walks the layout and not the folderRows_ map, because the map is sorted by id while the layout
// has the order shown on screen.
std::vector<FolderRow*> ServerCard::folderRows() const {
    std::vector<FolderRow*> rows;
    for (int index = 0; index < folderList_->count(); ++index) {
        if (auto* row = qobject_cast<FolderRow*>(folderList_->itemAt(index)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace tessary::plextab
