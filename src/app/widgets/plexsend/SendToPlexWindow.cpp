/*
 * Builds the Plex sending window once and fills it from a send model that lasts for one showing.
 * Showing the window makes the model and closing or destroying it lets the model go. User actions
 * go to the send model, its signals lead back to apply, and apply reads the presenter's view
 * values and writes them into the header, the owner column and the detail area. Stacked pages are
 * chosen by number, so the order in which the build methods add them has to match the numbers in
 * the apply methods.
 */
#include "widgets/plexsend/SendToPlexWindow.hpp"

#include "model/PlexSendModel.hpp"
#include "model/TessaryModel.hpp"
#include "presenters/plexsend/SendToPlexView.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/inspector/InspectorWidgetKit.hpp"
#include "widgets/plexsend/PlexSendLists.hpp"

#include <QBoxLayout>
#include <cmath>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>

namespace tessary {

namespace {

namespace View = SendToPlexView;
using InspectorKit::label;

using design::qs;

// A plain area filled with a token, read at paint time.
class Fill final : public QWidget {
public:
    Fill(design::Token token, QWidget* parent = nullptr) : QWidget(parent), token_(token) {}

protected:
    // The colour is looked up at each paint, so a repaint after a change of appearance picks up
    // the new one.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), design::colour(token_)); }

private:
    design::Token token_;
};

// A 1-pixel line in a token.
QWidget* line(design::Token token, Qt::Orientation orientation, QWidget* parent) {
    auto* made = new Fill(token, parent);
    // Told to assistive technology as a separator, since it is otherwise a bare widget.
    design::announceAsSeparator(made);
    if (orientation == Qt::Horizontal) {
        made->setFixedHeight(1);
    } else {
        made->setFixedWidth(1);
    }
    return made;
}

// One line of text shortened in the middle (a folder path).
class MiddleElidedLine final : public QWidget {
public:
    MiddleElidedLine(double pixels, design::Token token, QWidget* parent) : QWidget(parent), token_(token) {
        design::announceAsText(this);
        // The font has to be set before the height, which is measured from it.
        setFont(design::font(pixels));
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font()).height())));
        // The width hint is ignored, so a long path is shortened and does not widen the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        // Called at each apply, mostly with the same path; an equal text causes no repaint.
        if (text != text_) {
            text_ = text;
            // The painted text may be shortened, so the full one goes to the accessible name and
            // the tooltip.
            setAccessibleName(text);
            setToolTip(text);
            update();
        }
    }
    [[nodiscard]] const QString& text() const noexcept { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(design::colour(token_));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    design::Token token_;
    QString text_;
};

// The search box: a rounded field with a magnifying glass.
class SearchBox final : public QWidget {
public:
    explicit SearchBox(QWidget* parent) : QWidget(parent) { setFixedHeight(30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintCard(painter, QRectF(rect()), 7, design::Token::control, design::Token::controlBg);
        // The glass stands 10 from the left and is 12 wide. The text field's left margin in
        // buildOwnerColumn is reckoned from these numbers.
        design::drawSymbol(painter, QRectF(10, 0, 12, height()), QStringLiteral("search"), design::Token::text4, 12);
    }
};

// A centred column of a symbol and a text.
QWidget* placeholder(QWidget* parent, const char* objectName, QLabel** text, double spacing) {
    // The label is handed back through the text pointer, because its words change later while the
    // page itself is left alone. The stretches above and below keep the column in the middle.
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(static_cast<int>(spacing));
    column->addStretch();
    auto* symbol = new InspectorKit::SymbolView("live_tv", "text4", 28, page);
    design::hideFromAssistiveTechnology(symbol); // the text beside it says it all
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    *text = label(page, objectName, 13, QFont::Normal, "text3");
    (*text)->setAlignment(Qt::AlignHCenter);
    column->addWidget(*text, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// The margins keep wrapped text off the column's edges.
QLabel* centredMessage(QWidget* parent, const char* objectName, std::string_view token) {
    auto* made = label(parent, objectName, 12, QFont::Normal, token, true);
    made->setAlignment(Qt::AlignCenter);
    made->setContentsMargins(16, 16, 16, 16);
    return made;
}

// Sets a picker's entries only when they differ, then its current entry; user signals stay quiet.
void setEntries(QComboBox* picker, const std::vector<std::pair<std::string, std::string>>& entries,
                const std::string& current) {
    // Blocks the picker's signals until the function returns, so that filling it is not taken for
    // a choice.
    const QSignalBlocker quiet(picker);
    // Count, ids, titles and order all have to agree. The loop ends at the first difference, and
    // one difference is enough to build the list anew.
    bool same = picker->count() == static_cast<int>(entries.size());
    for (int index = 0; same && index < picker->count(); ++index) {
        const auto& [id, title] = entries[static_cast<std::size_t>(index)];
        same = picker->itemData(index).toString() == qs(id) && picker->itemText(index) == qs(title);
    }
    if (!same) {
        picker->clear();
        for (const auto& [id, title] : entries) {
            picker->addItem(qs(title), qs(id));
        }
    }
    // An id that is not among the entries gives -1, which leaves the picker without a current
    // entry.
    const int found = picker->findData(qs(current));
    if (picker->currentIndex() != found) {
        picker->setCurrentIndex(found);
    }
}

} // namespace

// The widgets are made here, but there is no send model until the window is shown. Settings that
// change before that reach apply, which returns at once.
SendToPlexWindow::SendToPlexWindow(TessaryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    design::announceAsWindow(this);
    design::closeWithWindowKeys(this);
    build();
    connect(&model_, &TessaryModel::settingsChanged, this, [this] { apply(); });
}

// Covers a window destroyed without having been closed; after a close there is nothing left to
// detach.
SendToPlexWindow::~SendToPlexWindow() { detach(); }

void SendToPlexWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(line(design::Token::line, Qt::Horizontal, this));
    // Made before its pages, since buildNoServers uses it as their parent. Page 0 is the one
    // without servers and page 1 the working area, as applyHeader expects.
    body_ = new QStackedWidget(this);
    body_->addWidget(buildNoServers());
    auto* working = new QWidget(body_);
    auto* row = new QHBoxLayout(working);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildOwnerColumn());
    row->addWidget(line(design::Token::line, Qt::Vertical, working));
    // The stretch gives all extra width to the detail area; the owner column stays at its fixed
    // width.
    row->addWidget(buildDetail(), 1);
    body_->addWidget(working);
    root->addWidget(body_, 1);
}

QWidget* SendToPlexWindow::buildHeader() {
    auto* header = new Fill(design::Token::header, this);
    header->setObjectName(QStringLiteral("sendToPlexHeader"));
    design::announceAsSection(header, QString::fromUtf8(View::title));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* title = label(header, "sendToPlexTitle", 15, QFont::Bold, "text");
    title->setText(QString::fromUtf8(View::title));
    titles->addWidget(title);
    auto* subtitle = label(header, "sendToPlexSubtitle", 11.5, QFont::Normal, "text3", true);
    subtitle->setText(QString::fromUtf8(View::subtitle));
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addSpacing(12);
    // Goes over the addresses of the two members, so that both pickers are made alike and stored
    // in one loop.
    for (auto** picker : {&serverPicker_, &libraryPicker_}) {
        *picker = new QComboBox(header);
        (*picker)->setFixedWidth(190);
        row->addWidget(*picker, 0, Qt::AlignVCenter);
    }
    serverPicker_->setObjectName(QStringLiteral("plexServerPicker"));
    serverPicker_->setAccessibleName(QStringLiteral("Server"));
    libraryPicker_->setObjectName(QStringLiteral("plexLibraryPicker"));
    libraryPicker_->setAccessibleName(QStringLiteral("Library"));
    design::announceByName(serverPicker_);
    design::announceByName(libraryPicker_);
    // The activated signal reports a choice by the user and not an index set from code, so
    // setEntries does not come back through here.
    connect(serverPicker_, &QComboBox::activated, this, [this](int index) {
        if (!send_) return;
        send_->setServerID(serverPicker_->itemData(index).toString().toStdString());
        // The library was chosen among those of the former server, so its key is dropped along
        // with it.
        send_->setLibraryKey(std::nullopt);
    });
    connect(libraryPicker_, &QComboBox::activated, this, [this](int index) {
        // The entry's data is the library key; its text is just the title people read.
        if (send_) send_->setLibraryKey(libraryPicker_->itemData(index).toString().toStdString());
    });
    return header;
}

QWidget* SendToPlexWindow::buildNoServers() {
    auto* page = new QWidget(body_);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch();
    auto* symbol = new InspectorKit::SymbolView("live_tv", "text4", 28, page);
    design::hideFromAssistiveTechnology(symbol); // the text beside it says it all
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = label(page, "plexNoServersText", 13, QFont::Normal, "text2");
    text->setText(QString::fromUtf8(View::noServersText));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* open = new design::DSButton(design::ButtonKind::plain, 30, false, QString::fromUtf8(View::openSettingsTitle),
                                      page);
    open->setObjectName(QStringLiteral("openPlexSettingsButton"));
    connect(open, &QAbstractButton::clicked, this, [this] { model_.openPlexSettings(); });
    column->addWidget(open, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* SendToPlexWindow::buildOwnerColumn() {
    auto* column = new Fill(design::Token::sidebar, this);
    column->setFixedWidth(300);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* box = new SearchBox(column);
    auto* boxRow = new QHBoxLayout(box);
    // Room for the glass that SearchBox paints: 10 before it, 12 for its width and 6 after it, 28
    // in all.
    boxRow->setContentsMargins(10 + 12 + 6, 0, 10, 0);
    search_ = new QLineEdit(box);
    search_->setObjectName(QStringLiteral("plexOwnerSearch"));
    search_->setFrame(false);
    search_->setFont(design::font(13));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field paints no background of its own, so the rounded box behind it stays visible.
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    boxRow->addWidget(search_);
    // Reports typing and not text set from code, so the model's search changes by the user's hand.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (send_) send_->setSearch(text.toStdString());
    });
    auto* boxHolder = new QWidget(column);
    auto* holderLayout = new QVBoxLayout(boxHolder);
    holderLayout->setContentsMargins(12, 12, 12, 12);
    holderLayout->addWidget(box);
    layout->addWidget(boxHolder);

    // The pages are 0 spinner, 1 failure, 2 message and 3 list, the numbers applyOwners uses.
    ownerStack_ = new QStackedWidget(column);
    auto* spinnerPage = new QWidget(ownerStack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new InspectorSpinner(16, spinnerPage), 0, Qt::AlignCenter);
    ownerStack_->addWidget(spinnerPage);
    ownerFailure_ = centredMessage(ownerStack_, "plexOwnerFailure", "bad");
    ownerStack_->addWidget(ownerFailure_);
    ownerMessage_ = centredMessage(ownerStack_, "plexOwnerMessage", "text3");
    ownerStack_->addWidget(ownerMessage_);

    auto* listHolder = new QWidget(ownerStack_);
    auto* holderColumn = new QVBoxLayout(listHolder);
    holderColumn->setContentsMargins(8, 0, 8, 8);
    ownerList_ = new QListView(listHolder);
    holderColumn->addWidget(ownerList_);
    ownerList_->setObjectName(QStringLiteral("plexOwnerList"));
    ownerList_->setAccessibleName(QStringLiteral("Shows and films"));
    ownerList_->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row for all of them, which keeps long lists quick. It holds as
    // long as the owner delegate gives all rows the same height.
    ownerList_->setUniformItemSizes(true);
    // The view keeps no selection of its own. The chosen row comes from the send model's selected
    // key and is painted by the delegate, so there is one record of the choice.
    ownerList_->setSelectionMode(QAbstractItemView::NoSelection);
    ownerList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    owners_ = new PlexOwnerListModel(ownerList_);
    ownerList_->setModel(owners_);
    ownerList_->setItemDelegate(new PlexOwnerDelegate(ownerList_));
    // The filter sees the keys before the list does, so that Space and Return can choose the
    // current row.
    ownerList_->installEventFilter(this);
    connect(ownerList_, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    ownerStack_->addWidget(listHolder);
    layout->addWidget(ownerStack_, 1);
    return column;
}

QWidget* SendToPlexWindow::buildDetail() {
    // Page 0 is the placeholder for when no owner is chosen and page 1 the chosen owner, as
    // applyDetail expects.
    detailStack_ = new QStackedWidget(this);
    detailStack_->addWidget(placeholder(detailStack_, "plexDetailPlaceholder", &detailPlaceholder_, 8));

    auto* page = new QWidget(detailStack_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QWidget(page);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(20, 16, 20, 16);
    headColumn->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    title_ = label(head, "plexOwnerTitle", 17, QFont::Bold, "text");
    // The title takes the width that is left and does not push the buttons out or widen the
    // window.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(title_, 1);
    titleRow->addSpacing(8);
    // Both buttons stand in the same row, and applyDetail shows one of them at a time.
    sendButton_ = new design::DSButton(design::ButtonKind::primary, 30, false, QStringLiteral("Send to Plex"), head);
    sendButton_->setObjectName(QStringLiteral("plexSendButton"));
    connect(sendButton_, &QAbstractButton::clicked, this, [this] {
        if (send_) send_->send(model_);
    });
    stopButton_ = new design::DSButton(design::ButtonKind::danger, 30, false, QStringLiteral("Stop"), head);
    stopButton_->setObjectName(QStringLiteral("plexStopButton"));
    stopButton_->setSymbol(QStringLiteral("stop-fill"));
    connect(stopButton_, &QAbstractButton::clicked, this, [this] {
        if (send_) send_->stopSending();
    });
    titleRow->addWidget(sendButton_);
    titleRow->addWidget(stopButton_);
    headColumn->addLayout(titleRow);
    auto* folder = new MiddleElidedLine(11.5, design::Token::text3, head);
    folder->setObjectName(QStringLiteral("plexLocalFolder"));
    // Stored as a plain widget because its class is local to this source. applyDetail casts it
    // back without a check, so nothing but a MiddleElidedLine may be put here.
    folderLine_ = folder;
    headColumn->addWidget(folderLine_);
    counts_ = label(head, "plexCounts", 12, QFont::Normal, "text2");
    headColumn->addWidget(counts_);
    // The bar has a row of its own so that the margin above it disappears together with it when
    // the row is hidden. The status text below is wrapped for the same reason.
    progressRow_ = new QWidget(head);
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 6, 0, 0);
    progress_ = new design::Bar(0, design::Token::accent, 4, design::Token::track, progressRow_);
    progress_->setObjectName(QStringLiteral("plexSendProgress"));
    progress_->setAccessibleName(QStringLiteral("Sending progress"));
    progressLayout->addWidget(progress_);
    headColumn->addWidget(progressRow_);
    statusRow_ = new QWidget(head);
    auto* statusLayout = new QVBoxLayout(statusRow_);
    statusLayout->setContentsMargins(0, 2, 0, 0);
    status_ = label(statusRow_, "plexSendStatus", 12, QFont::Normal, "text3", true);
    // Each stage of a send is spoken by its status text.
    design::announceAsNotice(status_);
    statusLayout->addWidget(status_);
    headColumn->addWidget(statusRow_);
    column->addWidget(head);
    column->addWidget(line(design::Token::rowLine, Qt::Horizontal, page));

    // Page 0 is shown while files are being read and page 1 is the list.
    itemStack_ = new QStackedWidget(page);
    auto* reading = new QWidget(itemStack_);
    auto* readingRow = new QHBoxLayout(reading);
    readingRow->setSpacing(8);
    readingRow->addStretch();
    readingRow->addWidget(new InspectorSpinner(16, reading));
    auto* readingText = label(reading, "plexReadingText", 12, QFont::Normal, "text3");
    readingText->setText(QString::fromUtf8(View::readingText));
    readingRow->addWidget(readingText);
    readingRow->addStretch();
    itemStack_->addWidget(reading);
    itemList_ = new QListView(itemStack_);
    itemList_->setObjectName(QStringLiteral("plexItemList"));
    itemList_->setAccessibleName(QStringLiteral("Files"));
    itemList_->setFrameShape(QFrame::NoFrame);
    itemList_->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the rows out again when the list changes width. The item delegate wraps messages to the
    // viewport's width, so their heights would otherwise be stale.
    itemList_->setResizeMode(QListView::Adjust);
    itemList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    items_ = new PlexItemListModel(itemList_);
    itemList_->setModel(items_);
    // The list is passed twice: as the view whose width is measured and as the parent that owns
    // the delegate.
    itemList_->setItemDelegate(new PlexItemDelegate(itemList_, itemList_));
    itemStack_->addWidget(itemList_);
    column->addWidget(itemStack_, 1);
    detailStack_->addWidget(page);
    return detailStack_;
}

// Starts a showing with a new send model. The empty load key makes the first apply load the
// owners, and the dirty mark makes it point the owner list at the new model. The caller runs apply
// afterwards.
void SendToPlexWindow::attach() {
    send_ = PlexSendModel::make();
    loadKey_.reset();
    // Text typed in an earlier showing does not belong to the new model.
    search_->clear();
    ownersDirty_ = true;
    connect(send_.get(), &PlexSendModel::ownersChanged, this, [this] {
        // Set before apply, which decides by it whether the owner list starts over or merely
        // repaints.
        ownersDirty_ = true;
        apply();
    });
    connect(send_.get(), &PlexSendModel::changed, this, [this] { apply(); });
}

// The model goes with this showing; a send it runs holds it until it ends.
void SendToPlexWindow::detach() {
    // Makes a second call harmless, as when a closed window is destroyed later.
    if (!send_) {
        return;
    }
    send_->stopLoading();
    // A model kept alive by a running send goes on signalling, and those signals must no longer
    // reach this window.
    disconnect(send_.get(), nullptr, this, nullptr);
    // The owner list reads through a plain pointer to the send model, so it is cleared before the
    // window's hold on the model is released.
    owners_->reload(nullptr);
    items_->apply({});
    send_.reset();
    loadKey_.reset();
}

void SendToPlexWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event can also come for a window that was just minimised. The model is still there
    // then, and it is kept with its search and choice.
    if (!send_) {
        attach();
        apply();
    }
}

void SendToPlexWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close leaves the window open, and it still needs its model.
    if (event->isAccepted()) {
        detach();
    }
}

void SendToPlexWindow::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), T::window()); }

bool SendToPlexWindow::eventFilter(QObject* watched, QEvent* event) {
    // Takes Space, Return and Enter as a choice of the current row. These keys are consumed even
    // if no choice comes of them; other events go on as usual.
    if (watched == ownerList_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without a current row this passes -1, for which keyAt finds no key.
            chooseRow(ownerList_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SendToPlexWindow::chooseRow(int row) {
    // A send works on the chosen owner, so the choice stays as it is until the send has ended.
    if (!send_ || send_->isSending()) {
        return;
    }
    // The key is copied out of the list model, so the choice does not depend on the row staying
    // where it is.
    if (const auto key = owners_->keyAt(row)) {
        send_->choose(*key, model_);
    }
}

void SendToPlexWindow::apply() {
    // Settings can change while the window is closed, when there is no model to show.
    if (!send_) {
        return;
    }
    // A load or a choice signals while it is being applied: apply once more after.
    if (applying_) {
        // The inner call only leaves a note. The pass already running repeats itself, so the
        // widgets are not updated from within their own update and the latest state is still
        // shown.
        applyAgain_ = true;
        return;
    }
    applying_ = true;
    do {
        // Cleared at the start of the pass, so a signal that arrives during it asks for one more.
        applyAgain_ = false;
        // Made from the server, the library and the number of servers. While the key stays the
        // same the owners are not loaded again, however often apply runs.
        const std::string key = View::loadKey(send_->serverID(), send_->libraryKey(),
                                              model_.settings().plexServers().size());
        if (loadKey_ != key) {
            // Stored before loading: the load may signal, and the repeated pass must find the new
            // key or it would load again.
            loadKey_ = key;
            send_->loadOwners(model_);
        }
        applyHeader();
        applyOwners();
        // The model is checked again before another pass, since the apply methods use it without
        // asking.
        applyDetail();
    } while (applyAgain_ && send_);
    applying_ = false;
}

void SendToPlexWindow::applyHeader() {
    const auto header = View::header(*send_, model_);
    // The pairs hold the id first and the title second, the order setEntries reads them in.
    setEntries(serverPicker_, header.servers, header.currentServerID);
    std::vector<std::pair<std::string, std::string>> libraries;
    for (const auto& library : header.libraries) {
        libraries.emplace_back(library.key, library.title);
    }
    setEntries(libraryPicker_, libraries, header.currentLibraryKey);
    design::setShown(serverPicker_, header.showsServerPicker);
    design::setShown(libraryPicker_, header.showsLibraryPicker);
    serverPicker_->setEnabled(header.pickersEnabled);
    libraryPicker_->setEnabled(header.pickersEnabled);
    // Without servers the whole working area gives way to the page that leads to the settings.
    body_->setCurrentIndex(header.servers.empty() ? 0 : 1);
}

void SendToPlexWindow::applyOwners() {
    const auto library = View::currentLibrary(*send_, model_);
    const QString placeholder = qs(View::searchPlaceholder(library));
    // Compared first, so that the field is not renamed for assistive technology at each apply.
    if (search_->placeholderText() != placeholder) {
        search_->setPlaceholderText(placeholder);
        search_->setAccessibleName(placeholder);
    }
    const auto& shown = send_->shownOwnerIndexes();
    // The listing, the search text and the number of matches together decide which page is shown.
    const auto column = View::ownerColumn(send_->listing(), send_->search(), shown.size());
    using Shows = View::OwnerColumn::Shows;
    switch (column.shows) {
    case Shows::spinner:
        ownerStack_->setCurrentIndex(0);
        break;
    case Shows::failure:
        // The text is set before the page is turned, so an older message does not show through.
        design::setText(ownerFailure_, column.text);
        ownerStack_->setCurrentIndex(1);
        break;
    case Shows::message:
        design::setText(ownerMessage_, column.text);
        ownerStack_->setCurrentIndex(2);
        break;
    case Shows::list:
        ownerStack_->setCurrentIndex(3);
        break;
    }
    // The list starts over only when the owners or the search changed; a new choice repaints it.
    if (ownersDirty_) {
        ownersDirty_ = false;
        // The reload reads the new selection as well, so it is noted here; otherwise the next
        // apply would repaint the list once more for nothing.
        shownSelection_ = send_->selectedKey();
        // Needed even while another page is in front, since the list's positions refer to the
        // former owners.
        owners_->reload(send_.get());
    } else if (shownSelection_ != send_->selectedKey()) {
        // The owners are the same, so a repaint moves the highlight and the list keeps its scroll
        // position.
        shownSelection_ = send_->selectedKey();
        owners_->selectionChanged();
    }
    // The list is greyed out during a send; chooseRow refuses a choice at that time too.
    ownerList_->setEnabled(!send_->isSending());
}

void SendToPlexWindow::applyDetail() {
    const auto detail = View::detail(*send_, View::currentLibrary(*send_, model_));
    // Without a chosen owner only the placeholder is updated. The widgets on the other page keep
    // their old values out of sight until the next choice fills them.
    if (!detail.chosen) {
        design::setText(detailPlaceholder_, detail.placeholder);
        detailStack_->setCurrentIndex(0);
        return;
    }
    detailStack_->setCurrentIndex(1);
    design::setText(title_, detail.title);
    design::setShown(sendButton_, !detail.showsStop);
    design::setShown(stopButton_, detail.showsStop);
    sendButton_->setEnabled(detail.sendEnabled);
    // An absent line is written as empty and its widget hidden, so that it takes no room in the
    // column. The counts and the status follow the same pattern.
    static_cast<MiddleElidedLine*>(folderLine_)->setText(qs(detail.folderLine.value_or("")));
    design::setShown(folderLine_, detail.folderLine.has_value());
    design::setText(counts_, detail.countsLine.value_or(""));
    design::setShown(counts_, detail.countsLine.has_value());
    if (detail.progress) {
        // The share done, from 0 to 1: 3 of 12 gives 0.25. The casts keep the division from
        // dropping the fraction.
        progress_->setValue(static_cast<double>(detail.progress->first) /
                            static_cast<double>(detail.progress->second));
    }
    design::setShown(progressRow_, detail.progress.has_value());
    // Goes through the notice call because the label was set up in buildDetail to be spoken when
    // its text changes.
    design::setNoticeText(status_, qs(detail.status.value_or("")));
    design::setShown(statusRow_, detail.status.has_value());
    itemStack_->setCurrentIndex(detail.reading ? 0 : 1);
    // Runs while the reading page is in front as well, so the list is up to date when it appears.
    // Unchanged rows cost just a comparison.
    items_->apply(send_->items());
}

} // namespace tessary
