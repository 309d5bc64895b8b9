/*
 * Builds the sheet where a picture is chosen for an artwork slot of a queued file, and keeps its
 * widgets in step with ArtworkPickerController. Clicks, drops and chosen files go to the
 * controller, whose changed signal leads back to apply(), which sets the widgets from the
 * controller's state. The constructor creates the controller first, since the tabs, grid and drop
 * zone are built from it, and calls apply() last, when every widget exists. The controller starts
 * with the first show event, and both done() and the destructor stop it.
 */
#include "widgets/picker/ArtworkPickerDialog.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/picker/ArtworkCandidateGrid.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/platform/SheetOpening.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"

#include "presenters/picker/ArtworkPickerTexts.hpp"

#include "model/TessaryModel.hpp"

#include "Model/ArtworkAsset.hpp"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace Sheet = ArtworkPickerSheet;
using design::colour;
using design::FontWeight;
using design::Token;

// A band across the sheet: a fill and a one-pixel rule along its top or bottom edge.
class PickerBand final : public QWidget {
public:
    PickerBand(Token fill, Qt::Edge rule, QWidget* parent = nullptr) : QWidget(parent), fill_(fill), rule_(rule) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour(fill_));
        // The last pixel row is height() - 1, so a band 40 pixels high has its bottom rule on row
        // 39.
        const int y = rule_ == Qt::TopEdge ? 0 : height() - 1;
        painter.fillRect(QRect(0, y, width(), 1), colour(Token::rowLine));
    }

private:
    Token fill_;
    Qt::Edge rule_;
};

// One tab of the tab bar: its caption, semibold on a raised fill while active.
class PickerTabButton final : public QAbstractButton {
public:
    // The caption stays empty until setState() supplies it. The accessible name is the tab's bare
    // title, and later caption changes leave it alone.
    explicit PickerTabButton(const Sheet::SlotTab& tab, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QString::fromStdString("tab-" + tab.id));
        setAccessibleName(QString::fromStdString(tab.title));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void setState(const QString& label, bool active) {
        // The dialog calls this for each tab on every controller change, so an unchanged tab must
        // cost no layout or repaint.
        if (label == text() && active == active_) {
            return;
        }
        setText(label);
        active_ = active;
        setFont(design::font(12, active ? FontWeight::semibold : FontWeight::regular));
        // The size hint depends on the caption, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    [[nodiscard]] bool isActive() const noexcept { return active_; }

    [[nodiscard]] QSize sizeHint() const override {
        // Measured in semibold even for an inactive tab, so that activating it does not widen it
        // and push its neighbours along. The margins come to 8 pixels at each side and 5 above and
        // below.
        const QFontMetrics metrics(design::font(12, FontWeight::semibold));
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The one-pixel inset leaves room inside the widget for the shadow, which is drawn half a
        // pixel lower.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (active_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 20));
            // The shadow goes first, and the fill then covers all but a thin edge along its
            // bottom.
            painter.drawRoundedRect(box.translated(0, 0.5), 6, 6);
            painter.setBrush(colour(Token::controlBg));
            painter.drawRoundedRect(box, 6, 6);
        }
        painter.setPen(colour(active_ ? Token::text : Token::text2));
        painter.drawText(box, Qt::AlignCenter, text());
        if (hasFocus()) {
            design::paintFocusRing(painter, box, 6);
        }
    }

private:
    bool active_ = false;
};

// The shared-artwork note and the error row: a symbol and a text on a rounded panel.
class PickerPanelRow final : public QWidget {
public:
    PickerPanelRow(const QString& name, Token symbol, Token line, Token fill, double textPixels, QWidget* parent)
        : QWidget(parent), symbol_(symbol), line_(line), fill_(fill) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        // The left margin keeps the text clear of the painted symbol, which is no part of the
        // layout: it spans x 12 to 28, and the text starts at 32.
        row->setContentsMargins(12 + 20, 8, 12, 8);
        row->setSpacing(8);
        text_ = new QLabel(this);
        text_->setObjectName(name + "Text");
        text_->setWordWrap(true);
        text_->setFont(design::font(textPixels));
        // Without this QLabel guesses the format, and a message that looks like markup would be
        // rendered instead of shown as written.
        text_->setTextFormat(Qt::PlainText);
        row->addWidget(text_, 1);
    }

    void setText(const QString& text) {
        // The accessible name follows the text, so assistive tools read the same message as the
        // one displayed.
        if (text_->text() != text) {
            text_->setText(text);
            setAccessibleName(text);
        }
    }
    [[nodiscard]] QString text() const { return text_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour(line_), 1));
        painter.setBrush(colour(fill_));
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps its
        // straight edges sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The row's symbol: a stack of cards for the note, a warning triangle for errors.
        const QRectF symbolBox(12, height() / 2.0 - 8, 16, 16);
        design::drawSymbol(painter, symbolBox, symbol_ == Token::warn ? "warning-fill" : "stacks", symbol_,
                           symbol_ == Token::warn ? 13 : 12);
        // The label paints itself after this widget, so its colour is handed over through its
        // palette. Doing so at each paint picks up the token's current colour.
        QPalette palette = text_->palette();
        palette.setColor(QPalette::WindowText, colour(Token::text2));
        text_->setPalette(palette);
    }

private:
    Token symbol_;
    Token line_;
    Token fill_;
    QLabel* text_;
};

// "Prefer your own image?": takes dropped files and offers "Choose File…".
class PickerDropZone final : public QWidget {
public:
    // Without setAcceptDrops(true) Qt would deliver none of the drag and drop events handled
    // below.
    explicit PickerDropZone(ArtworkPickerController& picker, QWidget* parent) : QWidget(parent), picker_(picker) {
        setObjectName("dropZone");
        setAccessibleName("Drop an image");
        setAcceptDrops(true);
        auto* row = new QHBoxLayout(this);
        // Room for the painted symbol again: it spans x 14 to 30, and the text starts at 38.
        row->setContentsMargins(14 + 24, 10, 14, 10);
        row->setSpacing(10);
        text_ = new QLabel("Prefer your own image? Drop a JPEG, PNG, WebP, AVIF or HEIC here, or choose one from your "
                           "computer.",
                           this);
        text_->setObjectName("dropZoneText");
        text_->setWordWrap(true);
        text_->setFont(design::font(12));
        row->addWidget(text_, 1);
        chooseFile_ = new design::DSButton(design::ButtonKind::plain, 26, false, "Choose File\u2026", this);
        chooseFile_->setObjectName("chooseFile");
        row->addWidget(chooseFile_);
    }

    [[nodiscard]] design::DSButton& chooseFileButton() const noexcept { return *chooseFile_; }
    [[nodiscard]] bool isTargeted() const noexcept { return targeted_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // The highlight and the acceptance go together: a drag that yields no local file is
        // ignored and leaves the zone in its resting look.
        if (firstDroppedLocalFile(event->mimeData())) {
            setTargeted(true);
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave event after a drop, so the highlight has to be cleared here, whether
        // or not the drop holds a usable file.
        setTargeted(false);
        if (const auto file = firstDroppedLocalFile(event->mimeData())) {
            event->acceptProposedAction();
            // The file goes straight to the controller. What comes of it returns through the
            // controller's signals to the dialog, so nothing is updated here.
            picker_.useLocalImage(*file);
        } else {
            event->ignore();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(colour(targeted_ ? Token::accentBg : Token::subtle));
        QPen dashes(colour(targeted_ ? Token::accent : Token::dashed), 1);
        dashes.setDashPattern(design::dashPattern(4, 3, 1));
        painter.setPen(dashes);
        painter.drawRoundedRect(box, 8, 8);
        design::drawSymbol(painter, QRectF(14, height() / 2.0 - 8, 16, 16), "add_photo_alternate",
                           targeted_ ? Token::accentText : Token::text3, 14);
        QPalette palette = text_->palette();
        palette.setColor(QPalette::WindowText, colour(Token::text3));
        text_->setPalette(palette);
    }

private:
    // Colours for both states are chosen in paintEvent(), so a change of the flag needs no more
    // than a repaint.
    void setTargeted(bool targeted) {
        if (targeted_ != targeted) {
            targeted_ = targeted;
            update();
        }
    }

    // Not owned: the dialog is the controller's parent and creates it before this zone.
    ArtworkPickerController& picker_;
    QLabel* text_;
    design::DSButton* chooseFile_;
    bool targeted_ = false;
};

namespace {

// Takes size and family from the design font and then raises the weight from semibold to bold.
QFont boldFont(double pixels) {
    QFont font = design::font(pixels, FontWeight::semibold);
    font.setWeight(QFont::Bold);
    return font;
}

// The parent owns the label. Plain text matters because titles and descriptions are built from the
// file's metadata, where characters such as "<" must appear as typed.
QLabel* label(const QString& name, const QString& text, const QFont& font, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    return result;
}

// Starts from the label's own palette so that just the text role changes and the other roles keep
// their colours.
void setTextColour(QLabel* target, Token token) {
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, colour(token));
    target->setPalette(palette);
}

void setTextIfChanged(QLabel* target, const QString& text) {
    if (target->text() != text) {
        target->setText(text);
    }
}

} // namespace

// The lookup by id and the handling of dismissed lie in openSheetForFile(). The lambda supplies
// the step particular to this sheet, building the dialog from the item that was found, with no
// preloaded state.
ArtworkPickerDialog* ArtworkPickerDialog::open(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                               const std::string& tabID, std::function<void()> dismissed) {
    return openSheetForFile<ArtworkPickerDialog>(model, fileID, std::move(dismissed), [&](const QueuedFileItem& item) {
        return new ArtworkPickerDialog(parent, model, item, tabID);
    });
}

// The controller is a child of the dialog and takes over the item, so the picker works on its own
// copy of the queued file.
ArtworkPickerDialog::ArtworkPickerDialog(QWidget* parent, TessaryModel& model, QueuedFileItem item,
                                         std::optional<std::string> initialTabID,
                                         std::optional<ArtworkPickerController::PreloadedState> preloaded)
    : QDialog(parent),
      controller_(new ArtworkPickerController(model, std::move(item), std::move(initialTabID), std::move(preloaded),
                                              this)) {
    setObjectName("artworkPicker");
    setWindowTitle("Choose Artwork");
    setAccessibleName("Choose Artwork");
    // The width is fixed while the height may change, from 480 pixels upwards; the sheet opens at
    // 610.
    setFixedWidth(840);
    setMinimumHeight(480);
    resize(840, 610);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour(Token::window));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* header = new PickerBand(Token::chrome, Qt::BottomEdge, this);
    buildHeader(header);
    stack->addWidget(header);
    auto* tabBand = new PickerBand(Token::segBg, Qt::BottomEdge, this);
    auto* tabBandLayout = new QVBoxLayout(tabBand);
    tabBandLayout->setContentsMargins(14, 7, 14, 8);
    tabBar_ = new QScrollArea(tabBand);
    buildTabBar(tabBar_);
    tabBandLayout->addWidget(tabBar_);
    stack->addWidget(tabBand);
    // The middle alone has a stretch factor, so it takes up the extra height while the header, tab
    // band and footer keep theirs.
    stack->addWidget(buildMiddle(), 1);
    stack->addWidget(buildFooter());

    connect(controller_, &ArtworkPickerController::changed, this, &ArtworkPickerDialog::apply);
    // A loaded thumbnail goes directly to the list model by its id, which spares a full apply()
    // for each picture that arrives.
    connect(controller_, &ArtworkPickerController::thumbnailLoaded, this,
            [this](const QString& id) { grid_->listModel().thumbnailArrived(id); });
    // The note's count follows the queue while the picker is open.
    connect(&model, &TessaryModel::itemsChanged, this, &ArtworkPickerDialog::apply);
    // A picture applied closes the picker; one off its slot's shape goes to the crop sheet first.
    connect(controller_, &ArtworkPickerController::applied, this, &QDialog::accept);
    // The signal carries no picture; it is read from pendingCrop(), and without one no crop sheet
    // opens. Both callbacks hold the controller through a QPointer, because they run later and the
    // picker may be gone by then. A cropped picture goes back through takeCrop(), while the other
    // callback clears the pending crop.
    connect(controller_, &ArtworkPickerController::cropRequested, this, [this] {
        if (const auto& pending = controller_->pendingCrop()) {
            CropSheetDialog::open(
                this, *pending, [picker = QPointer(controller_)](const ArtworkAsset& cropped) {
                    if (picker) {
                        picker->takeCrop(cropped);
                    }
                },
                [picker = QPointer(controller_)] {
                    if (picker) {
                        picker->clearPendingCrop();
                    }
                });
        }
    });
    connect(&dropZone_->chooseFileButton(), &QAbstractButton::clicked, this, &ArtworkPickerDialog::chooseLocalImage);
    // Fills in the texts, flags and page that the build methods left open. It must stay after
    // them, as apply() uses their widgets without null checks.
    apply();
}

// Stores the pointer without taking ownership, so the object must outlive its use by this picker.
void ArtworkPickerDialog::setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

void ArtworkPickerDialog::chooseLocalImage() {
    if (dialogs_ == nullptr) {
        return;
    }
    OpenPanelRequest request;
    request.prompt = "Choose Image";
    request.choose = OpenPanelRequest::Choose::files;
    request.multiple = false;
    request.filterName = QStringLiteral("Images");
    for (const auto& extension : ArtworkAsset::imageFileExtensions()) {
        request.extensions.append(QString::fromStdString(extension));
    }
    // The answer comes after this method has returned, when the dialog may already be deleted,
    // hence the QPointer. An empty list means the panel was cancelled and changes nothing. The
    // request allows a single file, so the first path is the whole answer.
    dialogs_->openPanel(this, request, [picker = QPointer(this)](std::vector<std::filesystem::path> paths) {
        if (picker && !paths.empty()) {
            picker->controller_->useLocalImage(paths.front(), ArtworkPickerController::LocalSource::chosen);
        }
    });
}

// Covers a dialog deleted without passing through done(). After a normal close this is a second
// call to stop(), so stop() must bear being repeated.
ArtworkPickerDialog::~ArtworkPickerDialog() { controller_->stop(); }

// Title and description start empty because they depend on the active tab and the metadata;
// apply() writes them.
void ArtworkPickerDialog::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 13, 18, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = label("pickerTitle", {}, boldFont(15), header);
    setTextColour(title_, Token::text);
    description_ = label("slotDescription", {}, design::font(11.5), header);
    description_->setWordWrap(true);
    setTextColour(description_, Token::text3);
    texts->addWidget(title_);
    texts->addWidget(description_);
    // The stretch gives the texts the free width, which holds the label at the right edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* logo = label("tmdbLogo", "TMDB", boldFont(9), header);
    logo->setAccessibleName("TMDB");
    setTextColour(logo, Token::text3);
    row->addWidget(logo, 0, Qt::AlignVCenter);
}

// Lets the tabs scroll sideways without showing scroll bars. The hidden horizontal bar still holds
// the position, and scrollTabIntoView() moves the strip through it.
void ArtworkPickerDialog::buildTabBar(QScrollArea* bar) {
    bar->setObjectName("tabBar");
    bar->setFrameShape(QFrame::NoFrame);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setWidgetResizable(true);
    bar->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(bar);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    for (const auto& tab : controller_->tabs()) {
        auto* button = new PickerTabButton(tab, strip);
        // The id is copied into the lambda, as the loop variable is just a reference into the
        // controller's list.
        connect(button, &QAbstractButton::clicked, this, [this, id = tab.id] { controller_->chooseTab(id); });
        // apply() finds the buttons again by id with at(), which throws for an unknown one. The
        // controller's tabs must therefore stay those the bar was built with.
        tabButtons_[tab.id] = button;
        row->addWidget(button);
    }
    // Takes up the spare width so that a few tabs stay together at the left.
    row->addStretch(1);
    bar->setWidget(strip);
    // setWidget fills the strip's background; the band's own shows through instead.
    strip->setAutoFillBackground(false);
    // The captions are still empty here, but a tab's height hint depends on the font alone, so the
    // height is already right.
    bar->setFixedHeight(strip->sizeHint().height());
}

// Stacks the note, the error row, the state area and the drop zone. The first two are shown or
// hidden by apply(), and the state area takes the height they leave.
QWidget* ArtworkPickerDialog::buildMiddle() {
    auto* middle = new QWidget(this);
    middle->setObjectName("middleRegion");
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    note_ = new PickerPanelRow("sharedNote", Token::accentText, Token::accentLine, Token::accentBg, 11.5, middle);
    error_ = new PickerPanelRow("errorRow", Token::warn, Token::warnLine, Token::warnBg, 12, middle);
    column->addWidget(note_);
    column->addWidget(error_);

    states_ = new QStackedWidget(middle);
    states_->setObjectName("stateArea");
    auto* loading = new QWidget(states_);
    loading->setObjectName("loadingState");
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setSpacing(8);
    loadingColumn->addStretch(1);
    auto* spinner = new InspectorSpinner(16, loading);
    spinner->setObjectName("loadingSpinner");
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = label("loadingText", "Loading artwork from TMDB\u2026", design::font(12), loading);
    setTextColour(loadingText, Token::text3);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    grid_ = new ArtworkCandidateGrid(*controller_, states_);
    auto* empty = new QWidget(states_);
    empty->setObjectName("emptyState");
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    auto* emptyText =
        label("emptyText", "No matching artwork found on TMDB for this slot.", design::font(12.5), empty);
    setTextColour(emptyText, Token::text3);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The order sets the page numbers that apply() uses: 0 for loading, 1 for the grid and 2 for
    // empty. Change both together.
    states_->addWidget(loading);
    states_->addWidget(grid_);
    states_->addWidget(empty);
    column->addWidget(states_, 1);

    // Placed outside the stacked pages, so a local image can be given while candidates load and
    // when none were found.
    dropZone_ = new PickerDropZone(*controller_, middle);
    column->addWidget(dropZone_);
    return middle;
}

QWidget* ArtworkPickerDialog::buildFooter() {
    auto* footer = new PickerBand(Token::subtle, Qt::TopEdge, this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addStretch(1);
    auto* cancel = new design::DSButton(design::ButtonKind::plain, 29, false, "Cancel", footer);
    cancel->setObjectName("cancel");
    // reject() ends in done(), so cancelling stops the controller too.
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    useSelected_ = new design::DSButton(design::ButtonKind::primary, 29, false, "Use Selected Image", footer);
    useSelected_->setObjectName("useSelectedImage");
    // Taken while the full caption is set. Without this minimum the button could shrink when
    // apply() empties the caption to make way for the spinner.
    useSelected_->setMinimumWidth(useSelected_->sizeHint().width());
    applyingSpinner_ = InspectorSpinner::centredIn(useSelected_, 14);
    connect(useSelected_, &QAbstractButton::clicked, this, [this] { controller_->applySelectedCandidate(); });
    row->addWidget(useSelected_);
    return footer;
}

// Runs for every controller or queue change, so it reads the whole state afresh and may be called
// at any time after construction. Most setters are guarded by a comparison to avoid needless
// layout and repainting.
void ArtworkPickerDialog::apply() {
    const auto& picker = *controller_;
    const auto& item = picker.item();
    const auto& tab = picker.activeTab();
    setTextIfChanged(title_, QString::fromStdString(Sheet::pickerTitle(item.metadata)));
    setTextIfChanged(description_, QString::fromStdString(Sheet::slotDescription(
                                       tab, item.metadata, picker.model().filmSidecarsAreVideoNamed(item))));

    for (const auto& each : picker.tabs()) {
        tabButtons_.at(each.id)->setState(
            QString::fromStdString(Sheet::tabLabel(each, picker.candidates(each.id).size())), each.id == tab.id);
    }
    // Scrolls when the active tab has changed and not on other updates, which would undo the
    // user's own scrolling. The remembered id starts empty, so the first call jumps into place and
    // later ones animate.
    if (picker.activeTabID() != scrolledTabID_) {
        const bool first = scrolledTabID_.empty();
        scrolledTabID_ = picker.activeTabID();
        scrollTabIntoView(!first);
    }

    // The count of sharing episodes is taken for the scope the active tab writes to, so the note
    // can change with the tab as well as with the queue.
    const auto note = Sheet::sharedArtworkNote(
        tab, item.metadata, picker.model().sharedEpisodeCount(item, Sheet::targetScope(tab)));
    note_->setVisible(note.has_value());
    if (note) {
        note_->setText(QString::fromStdString(*note));
    }
    error_->setVisible(picker.errorMessage().has_value());
    if (picker.errorMessage()) {
        error_->setText(QString::fromStdString(*picker.errorMessage()));
    }

    // The rows are refreshed before the selection is synchronised, so that the selection is
    // applied to the current candidates.
    grid_->listModel().refresh();
    grid_->syncSelection();
    const auto area = Sheet::stateArea(picker.isLoading(), picker.activeCandidates().size());
    const int page = area == Sheet::StateArea::loading ? 0 : area == Sheet::StateArea::grid ? 1 : 2;
    if (states_->currentIndex() != page) {
        states_->setCurrentIndex(page);
    }

    // Needs a selected candidate and no application under way, which keeps a second click from
    // starting another one.
    const bool canUse = picker.selectedCandidateID().has_value() && !picker.isApplying();
    if (useSelected_->isEnabled() != canUse) {
        useSelected_->setEnabled(canUse);
    }
    // While applying, a small spinner stands in for the label; the button keeps its place.
    const QString useTitle = picker.isApplying() ? QString() : QStringLiteral("Use Selected Image");
    if (useSelected_->text() != useTitle) {
        useSelected_->setTitle(useTitle);
        // Keeps the button's name for assistive tools while its visible title is empty.
        useSelected_->setFixedAccessibleName("Use Selected Image");
    }
    applyingSpinner_->setVisible(picker.isApplying());
}

void ArtworkPickerDialog::scrollTabIntoView(bool animated) {
    const auto found = tabButtons_.find(controller_->activeTabID());
    if (found == tabButtons_.end()) {
        return; // an id that names no tab scrolls nowhere
    }
    QWidget* button = found->second;
    QScrollBar* bar = tabBar_->horizontalScrollBar();
    // Centres the tab in the viewport as far as the scroll range allows. With a viewport 812 wide,
    // a tab at x 900 and 100 wide gives 900 + 50 - 406 = 544; if the strip is 1000 wide the bar
    // ends at 188, so 188 is used. A first tab 80 wide gives -366, which becomes the minimum, 0.
    const int target = std::clamp(button->x() + button->width() / 2 - tabBar_->viewport()->width() / 2,
                                  bar->minimum(), bar->maximum());
    if (!animated || !isVisible()) {
        bar->setValue(target);
        return;
    }
    // With no start value set, the animation begins at the bar's current position. It deletes
    // itself when it ends.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ArtworkPickerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive more than one show event, and the flag keeps the controller from being
    // started again.
    if (!started_) {
        started_ = true;
        // Laid out now, so the active tab can be centred.
        scrollTabIntoView(false);
        controller_->start();
    }
}

// Accepting, cancelling, Escape and closing the window all pass through here, so the controller is
// stopped before the dialog closes, whatever the result.
void ArtworkPickerDialog::done(int result) {
    controller_->stop();
    QDialog::done(result);
}

} // namespace tessary
