/*
 * Shows the sheet in which a film or a TV episode is picked for one queued file. The widgets hold
 * no match state of their own: clicks and typing go to a MatchSheetController, and its changed
 * signal runs apply(), which reads the whole state again and brings the widgets into line with it.
 * Candidate and episode rows live in pools that grow on demand and hide their spare rows. The
 * builders fill the member pointers, so they have to run before the signals are connected and
 * before the first apply(). The controller starts at the first show event and is stopped both in
 * done() and in the destructor.
 */
#include "widgets/match/MatchSheetDialog.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/ShellTexts.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/SvgLogo.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/match/MatchSheetRows.hpp"
#include "widgets/platform/SheetOpening.hpp"

#include "presenters/match/MatchSheetSearch.hpp"
#include "presenters/match/MatchSheetTexts.hpp"

#include "model/TessaryModel.hpp"

#include "Platform/Text.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

using design::colour;
using design::FontWeight;
using design::Token;
using match::MatchMode;

namespace {

using design::qs;

// A band across the sheet: a fill and a one-pixel rule along one edge.
class MatchBand final : public QWidget {
public:
    MatchBand(Token fill, Token rule, Qt::Edge edge, QWidget* parent)
        : QWidget(parent), fill_(fill), rule_(rule), edge_(edge) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour(fill_));
        // Rows count from 0, so a band 30 high has its bottom rule at y = 29. An edge other than
        // the top one also lands at the bottom.
        const int y = edge_ == Qt::TopEdge ? 0 : height() - 1;
        painter.fillRect(QRect(0, y, width(), 1), colour(rule_));
    }

private:
    Token fill_;
    Token rule_;
    Qt::Edge edge_;
};

// A field on a rounded rectangle of radius 7 with a one-pixel border.
class FieldBox final : public QWidget {
public:
    FieldBox(Token border, QWidget* parent) : QWidget(parent), border_(border) { setFixedHeight(30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintCard(painter, QRectF(rect()), 7, border_, Token::controlBg);
    }

private:
    Token border_;
};

// A painted symbol of a fixed size.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, Token ink, double size, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), ink_(ink), size_(size) {
        // The widget is 4 larger than the symbol: size 12 gives a 16 by 16 square. The cast drops
        // a fraction, so 12.5 gives 16 as well.
        setFixedSize(static_cast<int>(size + 4), static_cast<int>(size + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        design::drawSymbol(painter, QRectF(rect()), name_, ink_, size_);
    }

private:
    QString name_;
    Token ink_;
    double size_;
};

// Labels read their colour token at paint time, so they follow the appearance.
class TintedLabel final : public QLabel {
public:
    // Plain text keeps file names and error messages literal; with automatic detection, a name
    // holding something like <b> could be rendered as markup.
    TintedLabel(Token token, QWidget* parent) : QLabel(parent), token_(token) { setTextFormat(Qt::PlainText); }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor wanted = colour(token_);
        // The comparison ends the cycle: setPalette asks for a repaint, so setting it without a
        // check would make each paint cause the next one.
        if (palette().color(QPalette::WindowText) != wanted) {
            QPalette own = palette();
            own.setColor(QPalette::WindowText, wanted);
            setPalette(own);
        }
        // The base class draws with the palette as it now stands, so a changed colour already
        // shows in this paint.
        QLabel::paintEvent(event);
    }

private:
    Token token_;
};

// Builds a label in one call. Name and text may be empty; callers that pass {} fill them in later,
// as columnHeader's users do with the object name.
TintedLabel* tinted(const QString& name, const QString& text, const QFont& font, Token token, QWidget* parent) {
    auto* label = new TintedLabel(token, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setText(text);
    return label;
}

// Makes a line edit without a look of its own: no frame, no macOS focus ring and a transparent
// base, so the FieldBox behind it supplies background and border. The placeholder doubles as the
// accessible name, because no visible label stands beside the field.
QLineEdit* plainField(const QString& name, const QString& placeholder, const QFont& font, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(placeholder);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setFont(font);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

// A header of a results column: a caption, a flexible space and a count.
QWidget* columnHeader(const QString& caption, QLabel*& count, int horizontal, int vertical, QWidget* parent) {
    auto* header = new MatchBand(Token::header, Token::rowLine, Qt::BottomEdge, parent);
    auto* row = new QHBoxLayout(header);
    // The bottom margin is one larger to leave room for the rule that MatchBand paints on its last
    // pixel row: a vertical of 8 gives 8 above and 9 below.
    row->setContentsMargins(horizontal, vertical, horizontal, vertical + 1);
    row->setSpacing(8);
    row->addWidget(new design::Caps(caption, header));
    row->addStretch(1);
    // Hands the label back through the reference parameter, so the caller can keep it in a member;
    // the header stays its parent. It starts empty and gets its text from apply().
    count = tinted({}, {}, design::font(11), Token::text3, header);
    row->addWidget(count);
    return header;
}

// Makes the centred text that stands in for an empty list. It has no text yet, since the wording
// depends on the state and is set with each refresh.
QLabel* placeholder(const QString& name, QWidget* parent) {
    auto* label = tinted(name, {}, design::font(12.5), Token::text3, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(24, 24, 24, 24);
    return label;
}

// A scrolling column of rows, spacing and inset as given, rows stacked from the top.
QScrollArea* rowScroller(const QString& name, int spacing, int inset, QVBoxLayout*& column, QWidget* parent) {
    auto* scroller = new QScrollArea(parent);
    scroller->setObjectName(name);
    scroller->setFrameShape(QFrame::NoFrame);
    // The rows are the Tab stops; moving through them scrolls the list.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only a list that scrolls shows its bar: a bar with nothing to scroll reads as a rule.
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroller);
    column = new QVBoxLayout(content);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    // The stretch stays the last item of the column. Rows must be inserted before it, at an index
    // equal to the number of rows so far; a plain addWidget would put them below the free space.
    column->addStretch(1);
    scroller->setWidget(content);
    scroller->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which switches the content's background filling on; done
    // earlier, it would be undone and the sheet's colour would not show through.
    content->setAutoFillBackground(false);
    return scroller;
}

// Switches a stack to a page it already holds, and leaves it alone when that page is showing, so
// repeated refreshes cost nothing.
void showPage(QStackedWidget* stack, QWidget* page) {
    if (stack->currentWidget() != page) {
        stack->setCurrentWidget(page);
    }
}

} // namespace

// The "Film" / "TV Episode" choice: two segments on a shared track.
class MatchModePicker final : public QWidget {
public:
    explicit MatchModePicker(QWidget* parent) : QWidget(parent) {
        setObjectName("modePicker");
        setFixedSize(210, 24);
        auto* choice = new design::ChoiceGroup(this, design::ChoiceKind::radio, "Mode");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        // Segments are made in the order of CaseList, and setMode relies on that order to pair a
        // segment with its mode by index.
        for (const auto mode : CaseList<MatchMode>::cases) {
            auto* segment = new Segment(qs(match::rawValue(mode)), this);
            segment->setObjectName(mode == MatchMode::film ? "modeFilm" : "modeTV");
            choice->addOption(segment);
            // The click is passed on without touching the highlight. The chosen mode goes to the
            // controller, and the highlight moves when apply() calls setMode.
            connect(segment, &QAbstractButton::clicked, this, [this, mode] {
                if (onChoose) onChoose(mode);
            });
            segments_.push_back(segment);
            row->addWidget(segment);
        }
    }

    // Puts the highlight where the state says. Segment i stands for cases[i], so a new case must
    // not be inserted into segments_ out of order.
    void setMode(MatchMode mode) {
        for (std::size_t index = 0; index < segments_.size(); ++index) {
            segments_[index]->setOn(CaseList<MatchMode>::cases[index] == mode);
        }
    }

    // May be left empty; the click handler checks it before calling.
    std::function<void(MatchMode)> onChoose;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintCard(painter, QRectF(rect()), 7, Token::line, Token::segBg);
    }

private:
    // A self-painted button that keeps on_ for drawing and mirrors it into Qt's checked state,
    // which is what other Qt code and assistive tools can read.
    class Segment final : public QAbstractButton {
    public:
        Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
            setText(text);
            setAccessibleName(text);
            // Needed for setOn: setChecked has no effect on a button that is not checkable.
            setCheckable(true);
            setFocusPolicy(Qt::StrongFocus);
            setCursor(Qt::PointingHandCursor);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        // Changes on_ and the checked state together so that they cannot drift apart, and repaints
        // only on a real change.
        void setOn(bool on) {
            if (on_ != on) {
                on_ = on;
                setChecked(on);
                update();
            }
        }
        [[nodiscard]] bool isOn() const noexcept { return on_; }

    protected:
        // Checked only by setOn: a click asks for the mode, the sheet's state decides.
        void nextCheckState() override {}
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect());
            // An unselected segment draws no background, so the track painted by the picker shows
            // through; the selected one gets a raised box.
            if (on_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour(Token::controlBg));
                painter.drawRoundedRect(box, 5, 5);
            }
            painter.setFont(design::font(12, on_ ? FontWeight::semibold : FontWeight::regular));
            painter.setPen(colour(on_ ? Token::text : Token::text2));
            painter.drawText(box, Qt::AlignCenter, text());
            // The button paints itself completely, so without this the keyboard focus would be
            // invisible.
            if (hasFocus()) {
                design::paintFocusRing(painter, box, 5);
            }
        }

    private:
        bool on_ = false;
    };

    // In CaseList order. The pointers do not own the segments; the picker does, as their Qt
    // parent.
    std::vector<Segment*> segments_;
};

// Leaves finding the file's item to openSheetForFile and supplies the step that builds the dialog
// from it. That lambda captures the arguments by reference, so it may run only while this call is
// still active, not be stored for later.
MatchSheetDialog* MatchSheetDialog::open(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                         std::optional<MatchMode> mode, std::function<void()> dismissed) {
    return openSheetForFile<MatchSheetDialog>(model, fileID, std::move(dismissed), [&](const QueuedFileItem& item) {
        return new MatchSheetDialog(parent, model, item, mode);
    });
}

// Creates the controller in the initialiser list because the builders already read from it: the
// header needs the file name, the search bar the initial query and year.
MatchSheetDialog::MatchSheetDialog(QWidget* parent, TessaryModel& model, QueuedFileItem item,
                                   std::optional<MatchMode> initialMode,
                                   std::optional<MatchSheetController::PreloadedState> preloaded)
    : QDialog(parent),
      controller_(new MatchSheetController(model, std::move(item), initialMode, std::move(preloaded), this)) {
    setObjectName("matchSheet");
    setWindowTitle("Choose Match");
    setAccessibleName("Choose Match");
    design::closeWithWindowKeys(this);
    // The width of 780 is used again in buildHeader to work out the room for the file name; change
    // both together.
    setFixedSize(780, 540);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour(Token::window));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The builders run from top to bottom, which also sets the default Tab order, as Qt chains
    // widgets in the order they are made. Rows are made later and place themselves in that chain
    // explicitly.
    stack->addWidget(buildHeader());
    stack->addWidget(buildSearchBar());
    stack->addWidget(buildErrorLine());
    // Has to exist before the two bodies are built, since they use it as their parent. The film
    // page goes in first: apply() picks page 0 for film and page 1 for TV.
    results_ = new QStackedWidget(this);
    results_->setObjectName("results");
    results_->addWidget(buildFilmBody());
    results_->addWidget(buildTVBody());
    stack->addWidget(results_, 1);
    stack->addWidget(buildFooter());

    // Connected after the builders, because apply() dereferences nearly every widget pointer they
    // set.
    connect(controller_, &MatchSheetController::changed, this, &MatchSheetDialog::apply);
    connect(controller_, &MatchSheetController::thumbnailLoaded, this, &MatchSheetDialog::posterArrived);
    // A finished match closes the sheet through accept(), which goes through done() and so stops
    // the controller as well.
    connect(controller_, &MatchSheetController::applied, this, &QDialog::accept);
    // The switch's count follows the queue while the sheet is open.
    connect(&model, &TessaryModel::itemsChanged, this, &MatchSheetDialog::apply);
    // Fills the sheet from the initial or preloaded state without waiting for a first signal.
    apply();
    query_->setFocus();
}

// Covers a sheet that is deleted without being closed first. After a normal close done() has
// already called stop(), so stop() has to accept a second call.
MatchSheetDialog::~MatchSheetDialog() { controller_->stop(); }

QWidget* MatchSheetDialog::buildHeader() {
    auto* header = new MatchBand(Token::chrome, Token::rowLine, Qt::BottomEdge, this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 13, 18, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QFont bold = design::font(15, FontWeight::semibold);
    // Raises the requested semibold to bold for the title; the rest of the font stays as
    // design::font made it.
    bold.setWeight(QFont::Bold);
    texts->addWidget(tinted("sheetTitle", "Choose Match", bold, Token::text, header));
    // Used both to measure and to show the name. The room is 780 - 36 - 12 - 210 - 8 = 514 pixels:
    // the sheet less two side margins of 18, the row spacing and the mode picker, with 8 to spare.
    // A change to any of these has to be carried into the sum.
    const QFont nameFont = design::font(12);
    const QString name = QString::fromStdString(controller_->item().url.filename().string());
    // One line, cut in the middle; the sheet's width is fixed.
    auto* fileName =
        tinted("fileName", QFontMetrics(nameFont).elidedText(name, Qt::ElideMiddle, 780 - 36 - 12 - 210 - 8), nameFont,
               Token::text3, header);
    // The label may be shortened, so the full name stays reachable here.
    fileName->setToolTip(name);
    texts->addWidget(fileName);
    row->addLayout(texts, 1);
    modePicker_ = new MatchModePicker(header);
    modePicker_->onChoose = [this](MatchMode mode) { controller_->setMode(mode); };
    row->addWidget(modePicker_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* MatchSheetDialog::buildSearchBar() {
    auto* band = new MatchBand(Token::subtle, Token::rowLine, Qt::BottomEdge, this);
    band->setObjectName("searchBar");
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(18, 11, 18, 12);
    row->setSpacing(8);

    auto* queryBox = new FieldBox(Token::accentLine2, band);
    auto* queryRow = new QHBoxLayout(queryBox);
    queryRow->setContentsMargins(10, 0, 10, 0);
    queryRow->setSpacing(7);
    queryRow->addWidget(new SymbolView("search", Token::text3, 12, queryBox));
    query_ = plainField("query", "Title, TMDB/IMDb/TVDB ID, or web address", design::font(13), queryBox);
    // setText does not emit textEdited, the signal connected below, so filling the field from the
    // state here or in apply() does not send the text back to the controller.
    query_->setText(QString::fromStdString(controller_->state().query));
    queryRow->addWidget(query_, 1);
    row->addWidget(queryBox, 1);

    auto* yearBox = new FieldBox(Token::line, band);
    yearBox->setFixedWidth(68);
    auto* yearRow = new QHBoxLayout(yearBox);
    yearRow->setContentsMargins(8, 0, 8, 0);
    year_ = plainField("year", "Year", design::font(12.5), yearBox);
    year_->setAlignment(Qt::AlignCenter);
    year_->setText(QString::fromStdString(controller_->state().yearText));
    yearRow->addWidget(year_);
    row->addWidget(yearBox);

    search_ = new design::DSButton(design::ButtonKind::plain, 30, false, "Search", band);
    search_->setObjectName("search");
    // Taken while the label is still there. apply() blanks the label during a search, and without
    // this minimum the button could shrink and shift the fields beside it.
    search_->setMinimumWidth(search_->sizeHint().width());
    searchSpinner_ = new InspectorSpinner(14, search_);
    searchSpinner_->hide();
    // A layout on the button itself keeps the spinner centred over it in place of the label.
    auto* centred = new QHBoxLayout(search_);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(searchSpinner_, 0, Qt::AlignCenter);
    row->addWidget(search_);

    // The fields edit the state as typed; their own text is never set back while
    // typing, so focus, cursor and text stay.
    connect(query_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_->setQuery(text.toStdString()); });
    // No validator is set, so the controller receives whatever is typed, letters included.
    connect(year_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_->setYearText(text.toStdString()); });
    // Return in either field searches, also while a search runs.
    connect(query_, &QLineEdit::returnPressed, this, [this] { controller_->performSearch(); });
    // Return does not depend on the button being enabled, so performSearch can also be called with
    // a blank query.
    connect(year_, &QLineEdit::returnPressed, this, [this] { controller_->performSearch(); });
    connect(search_, &QAbstractButton::clicked, this, [this] { controller_->performSearch(); });
    return band;
}

QWidget* MatchSheetDialog::buildErrorLine() {
    errorLine_ = new MatchBand(Token::warnBg, Token::warnLine, Qt::BottomEdge, this);
    errorLine_->setObjectName("errorLine");
    auto* row = new QHBoxLayout(errorLine_);
    row->setContentsMargins(18, 8, 18, 9);
    row->setSpacing(8);
    row->addWidget(new SymbolView("warning-fill", Token::warn, 13, errorLine_));
    errorText_ = tinted("errorText", {}, design::font(12), Token::text2, errorLine_);
    // A long message wraps and makes the band taller; the results below give up the height, since
    // they hold the stretch.
    errorText_->setWordWrap(true);
    row->addWidget(errorText_, 1);
    // Hidden until the state carries a message. A hidden band takes no room in the layout.
    errorLine_->hide();
    return errorLine_;
}

QWidget* MatchSheetDialog::buildFilmBody() {
    auto* page = new QWidget(results_);
    page->setObjectName("filmResults");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(columnHeader("Film Results", filmCount_, 16, 8, page));
    // columnHeader makes its count without an object name, so it is set here once the pointer is
    // filled.
    filmCount_->setObjectName("filmCount");
    filmBody_ = new QStackedWidget(page);
    // The list is page 0 and apply() fetches it by that index; the placeholder is reached through
    // its own pointer. Keep the list first.
    filmBody_->addWidget(rowScroller("filmList", 6, 10, filmColumn_, filmBody_));
    filmPlaceholder_ = placeholder("filmPlaceholder", filmBody_);
    filmBody_->addWidget(filmPlaceholder_);
    column->addWidget(filmBody_, 1);
    return page;
}

QWidget* MatchSheetDialog::buildTVBody() {
    auto* page = new QWidget(results_);
    page->setObjectName("tvResults");
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* left = new QWidget(page);
    // The left column is fixed and the right one takes the rest: 780 - 345 - 1 for the divider
    // leaves 434.
    left->setFixedWidth(345);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(columnHeader("Series Results", seriesCount_, 14, 8, left));
    seriesCount_->setObjectName("seriesCount");
    seriesBody_ = new QStackedWidget(left);
    seriesBody_->addWidget(rowScroller("seriesList", 5, 8, seriesColumn_, seriesBody_));
    seriesPlaceholder_ = placeholder("seriesPlaceholder", seriesBody_);
    seriesBody_->addWidget(seriesPlaceholder_);
    leftColumn->addWidget(seriesBody_, 1);
    columns->addWidget(left);

    // With the same colour for fill and rule, a band one pixel wide becomes a plain vertical line.
    auto* divider = new MatchBand(Token::rowLine, Token::rowLine, Qt::TopEdge, page);
    divider->setFixedWidth(1);
    columns->addWidget(divider);

    auto* right = new QWidget(page);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto* header = new MatchBand(Token::header, Token::rowLine, Qt::BottomEdge, right);
    auto* headerRow = new QHBoxLayout(header);
    // The 7 and 8 above and below are the 15 added to the picker's height for the header's minimum
    // further down; change them together.
    headerRow->setContentsMargins(14, 7, 14, 8);
    headerRow->setSpacing(8);
    headerRow->addWidget(new design::Caps("Episodes", header));
    headerRow->addStretch(1);
    seasonPicker_ = new QComboBox(header);
    seasonPicker_->setObjectName("seasonPicker");
    seasonPicker_->setAccessibleName("Season");
    design::announceByName(seasonPicker_);
    seasonPicker_->setMaximumWidth(210);
    seasonPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only the user's choice loads a season; the sheet's own updates are silent.
    connect(seasonPicker_, &QComboBox::activated, this, [this](int index) {
        // The season number is read from the item's data, because the index is just a position:
        // with seasons 1 and 3 listed, index 1 means season 3.
        controller_->selectSeason(seasonPicker_->itemData(index).toLongLong());
    });
    headerRow->addWidget(seasonPicker_);
    // The header keeps its height whether or not the picker shows.
    header->setMinimumHeight(seasonPicker_->sizeHint().height() + 15);
    rightColumn->addWidget(header);

    // Three pages in a fixed order: loading, list, placeholder. applyEpisodes picks the first two
    // by index 0 and 1.
    episodesBody_ = new QStackedWidget(right);
    auto* loading = new QWidget(episodesBody_);
    loading->setObjectName("episodesLoading");
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setSpacing(8);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new InspectorSpinner(16, loading), 0, Qt::AlignHCenter);
    loadingColumn->addWidget(tinted("loadingText", "Loading episodes\u2026", design::font(12), Token::text3, loading),
                             0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    episodesBody_->addWidget(loading);
    episodesBody_->addWidget(rowScroller("episodeList", 3, 8, episodesColumn_, episodesBody_));
    episodesPlaceholder_ = placeholder("episodesPlaceholder", episodesBody_);
    episodesBody_->addWidget(episodesPlaceholder_);
    rightColumn->addWidget(episodesBody_, 1);
    columns->addWidget(right, 1);
    return page;
}

QWidget* MatchSheetDialog::buildFooter() {
    auto* footer = new MatchBand(Token::subtle, Token::rowLine, Qt::TopEdge, this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(12);
    peerSwitch_ = new QCheckBox(footer);
    peerSwitch_->setObjectName("applyToFolder");
    peerSwitch_->setFont(design::font(12));
    // toggled also fires when code changes the box, which is why apply() blocks the signals while
    // it sets the checked state.
    connect(peerSwitch_, &QCheckBox::toggled, this, [this](bool on) { controller_->setApplyToFolder(on); });
    row->addWidget(peerSwitch_);
    keptPlace_ = tinted("keptPlace", {}, design::font(12), Token::text3, footer);
    row->addWidget(keptPlace_);
    row->addStretch(1);
    auto* logo = new SvgLogo(QString::fromLatin1(ShellTexts::tmdbShortLogo), 10, footer);
    logo->setObjectName("tmdbLogo");
    logo->setAccessibleName("TMDB");
    auto* faded = new QGraphicsOpacityEffect(logo);
    faded->setOpacity(0.85);
    logo->setGraphicsEffect(faded);
    // The logo sits 4 apart from "Cancel".
    auto* logoAndCancel = new QHBoxLayout();
    logoAndCancel->setSpacing(4);
    logoAndCancel->addWidget(logo);
    auto* cancel = new design::DSButton(design::ButtonKind::plain, 29, false, "Cancel", footer);
    cancel->setObjectName("cancel");
    // Cancel stays enabled while applying: the model finishes the match on its own.
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    logoAndCancel->addWidget(cancel);
    row->addLayout(logoAndCancel);
    useMatch_ = new design::DSButton(design::ButtonKind::primary, 29, false, "Use This Match", footer);
    useMatch_->setObjectName("useThisMatch");
    // Keeps the width of the full label for the time when the applying spinner replaces it.
    useMatch_->setMinimumWidth(useMatch_->sizeHint().width());
    applyingSpinner_ = InspectorSpinner::centredIn(useMatch_, 14);
    // Starts the match and leaves the sheet open; it closes when the controller emits applied.
    connect(useMatch_, &QAbstractButton::clicked, this, [this] { controller_->applySelection(); });
    row->addWidget(useMatch_);
    return footer;
}

// Brings the sheet into line with the controller's state. It runs on each change of the state or
// the queue, so it must be cheap to repeat: values are mostly compared before they are written.
// The writes must not look like user input either, or a refresh would feed back into the
// controller and set off another.
void MatchSheetDialog::apply() {
    const auto& state = controller_->state();
    const auto& item = controller_->item();
    modePicker_->setMode(state.mode);

    // The fields are set only from outside a user's typing (a preloaded state).
    if (!query_->hasFocus() && query_->text().toStdString() != state.query) {
        query_->setText(QString::fromStdString(state.query));
    }
    if (!year_->hasFocus() && year_->text().toStdString() != state.yearText) {
        year_->setText(QString::fromStdString(state.yearText));
    }
    // A query of spaces or line breaks counts as blank, so "  " leaves the button disabled just as
    // an empty field does.
    const bool blank = Text::trimmingWhitespaceAndNewlines(state.query).empty();
    const bool canSearch = !blank && !state.isSearching;
    if (search_->isEnabled() != canSearch) {
        search_->setEnabled(canSearch);
    }
    // While searching, a small spinner stands in for the label; the button keeps its place.
    const QString searchTitle = state.isSearching ? QString() : QStringLiteral("Search");
    if (search_->text() != searchTitle) {
        // The visible title is empty during a search, so the accessible name is fixed to "Search"
        // again and a screen reader still has something to announce.
        search_->setTitle(searchTitle);
        search_->setFixedAccessibleName("Search");
    }
    design::setShown(searchSpinner_, state.isSearching);

    design::setShown(errorLine_, state.errorMessage.has_value());
    // The text is written only when there is a message; otherwise the old one stays in the hidden
    // band.
    if (state.errorMessage) {
        design::setText(errorText_, *state.errorMessage);
    }

    // The mode decides which page shows, but both pages are refreshed below, so switching modes
    // finds the other one up to date.
    const bool film = state.mode == MatchMode::film;
    QWidget* page = results_->widget(film ? 0 : 1);
    if (results_->currentWidget() != page) {
        results_->setCurrentWidget(page);
    }

    // Film results.
    design::setText(filmCount_,
                    state.filmResults.empty() ? std::string() : match::filmCountText(state.filmResults.size()));
    design::setShown(filmCount_, !state.filmResults.empty());
    applyRows(filmRows_, filmColumn_, state.filmResults, state.selectedFilmID, true);
    design::setText(filmPlaceholder_, qs(match::emptyResultsText(MatchMode::film, state.isSearching)));
    // The list stays up as long as the state holds results, even while a new search runs; the
    // placeholder and its searching text appear only when there are none.
    showPage(filmBody_, state.filmResults.empty() ? filmPlaceholder_ : filmBody_->widget(0));

    // Series results and the episodes of the chosen season.
    design::setText(seriesCount_, state.tvResults.empty() ? QString() : QString::number(state.tvResults.size()));
    design::setShown(seriesCount_, !state.tvResults.empty());
    applyRows(seriesRows_, seriesColumn_, state.tvResults, state.selectedSeriesID, false);
    design::setText(seriesPlaceholder_, qs(match::emptyResultsText(MatchMode::tv, state.isSearching)));
    showPage(seriesBody_, state.tvResults.empty() ? seriesPlaceholder_ : seriesBody_->widget(0));
    applySeasonPicker();
    applyEpisodes();

    // Footer.
    const auto peers = controller_->model().folderPeersCount(item.id);
    design::setShown(peerSwitch_, match::showsPeerSwitch(peers));
    // The label depends on the kind of file and on the number of peers, so it is worked out again
    // whenever the queue changes.
    const QString peerLabel = QString::fromStdString(match::peerSwitchLabel(item.metadata.kind, peers));
    if (peerSwitch_->text() != peerLabel) {
        peerSwitch_->setText(peerLabel);
        peerSwitch_->setAccessibleName(peerLabel);
    }
    if (peerSwitch_->isChecked() != state.applyToFolder) {
        // Without the blocker, setChecked would emit toggled and call setApplyToFolder from inside
        // a refresh.
        const QSignalBlocker quiet(peerSwitch_);
        peerSwitch_->setChecked(state.applyToFolder);
    }
    const auto kept = match::keptPlaceNote(state, item.url);
    design::setShown(keptPlace_, kept.has_value());
    if (kept) {
        design::setText(keptPlace_, *kept);
    }

    // The button needs an applicable selection and no match under way, so a second click cannot
    // start the same match twice.
    const bool canUse = match::canApply(state) && !state.isApplying;
    if (useMatch_->isEnabled() != canUse) {
        useMatch_->setEnabled(canUse);
    }
    const QString useTitle = state.isApplying ? QString() : QStringLiteral("Use This Match");
    if (useMatch_->text() != useTitle) {
        useMatch_->setTitle(useTitle);
        useMatch_->setFixedAccessibleName("Use This Match");
    }
    design::setShown(applyingSpinner_, state.isApplying);
}

// Shows the candidates in the first rows of a pool and hides the rest. With 3 rows in the pool and
// 5 results, two are added; if 2 results follow, rows 2 to 4 are hidden and kept. Film and series
// lists each pass their own pool and column, and films decides which selection a click makes.
void MatchSheetDialog::applyRows(std::vector<MatchCandidateRow*>& pool, QVBoxLayout* column,
                                 const std::vector<TMDBSearchMatchChoice>& rows,
                                 std::optional<std::int64_t> selected, bool films) {
    // Rows are made once and reused for later results; spare ones hide.
    while (pool.size() < rows.size()) {
        auto* row = new MatchCandidateRow(column->parentWidget());
        // The ID is read from the row at the time of the click. Rows are reused for other results,
        // so an ID captured here would go stale.
        connect(row, &QAbstractButton::clicked, this, [this, row, films] {
            if (films) {
                controller_->selectFilm(row->tmdbID());
            } else {
                controller_->selectSeries(row->tmdbID());
            }
        });
        // The pool's size before the append is the index just ahead of the trailing stretch, so
        // the new row comes after the existing ones and above the free space.
        column->insertWidget(static_cast<int>(pool.size()), row);
        // Tab reaches the rows where they are shown: after the search bar, before the footer made earlier.
        QWidget::setTabOrder(pool.empty() ? static_cast<QWidget*>(search_) : pool.back(), row);
        // Appended last, since both the insert position and the Tab predecessor above depend on
        // the pool without the new row.
        pool.push_back(row);
    }
    for (std::size_t index = 0; index < pool.size(); ++index) {
        auto* row = pool[index];
        if (index < rows.size()) {
            const auto& choice = rows[index];
            // An empty selection equals no ID, so no row is then marked. A candidate without a
            // poster path gets a null image; posters that load later come in through
            // posterArrived.
            row->present(choice, selected == choice.tmdbID,
                         choice.posterPath ? controller_->thumbnail(*choice.posterPath) : nullptr);
        }
        // A spare row is hidden but keeps its old content, so code that walks the pool has to skip
        // hidden rows.
        design::setShown(row, index < rows.size());
    }
}

// Fills the season list from the chosen series and selects the state's season. Without series
// details or seasons the list is empty and the picker hides.
void MatchSheetDialog::applySeasonPicker() {
    const auto& state = controller_->state();
    std::vector<std::pair<std::int64_t, std::string>> entries;
    if (state.selectedSeriesDetail && state.selectedSeriesDetail->seasons) {
        for (const auto& season : *state.selectedSeriesDetail->seasons) {
            entries.emplace_back(season.seasonNumber, match::seasonPickerLabel(season));
        }
    }
    // Stays in force to the end of the function, covering the clearing, the adding and the
    // selecting alike.
    const QSignalBlocker quiet(seasonPicker_);
    // The items are rebuilt only when a number or label differs. Clearing on every refresh would
    // drop the current entry and disturb a list the user has open.
    if (entries != seasonEntries_) {
        seasonEntries_ = entries;
        seasonPicker_->clear();
        for (const auto& [number, label] : entries) {
            seasonPicker_->addItem(QString::fromStdString(label), QVariant::fromValue<qlonglong>(number));
        }
    }
    design::setShown(seasonPicker_, !entries.empty());
    // Looked up after a rebuild, because the first item added to an empty combo box becomes
    // current by itself. A season that is not listed gives -1, which leaves nothing selected.
    const int index = seasonPicker_->findData(QVariant::fromValue<qlonglong>(state.selectedSeasonNumber));
    if (seasonPicker_->currentIndex() != index) {
        seasonPicker_->setCurrentIndex(index);
    }
}

// Does for episodes what applyRows does for candidates, with a pool that grows and hides, and then
// chooses which of the three pages to show.
void MatchSheetDialog::applyEpisodes() {
    const auto& state = controller_->state();
    // Gives the reference below a lasting empty list to bind to when there is no season or it has
    // no episodes; being static, it outlives the call.
    static const std::vector<TMDBEpisodeDetail> none;
    const auto& episodes = state.seasonDetail && state.seasonDetail->episodes ? *state.seasonDetail->episodes : none;
    while (episodeRows_.size() < episodes.size()) {
        auto* row = new MatchEpisodeRow(episodesColumn_->parentWidget());
        // As with the candidates, the number is asked of the row when clicked, since the row may
        // by then show another episode.
        connect(row, &QAbstractButton::clicked, this, [this, row] { controller_->selectEpisode(row->episodeNumber()); });
        episodesColumn_->insertWidget(static_cast<int>(episodeRows_.size()), row);
        // The first row follows the season picker and later ones follow their predecessor, so Tab
        // runs from the season into its episodes in order.
        QWidget::setTabOrder(episodeRows_.empty() ? static_cast<QWidget*>(seasonPicker_)
                                                  : static_cast<QWidget*>(episodeRows_.back()),
                             row);
        episodeRows_.push_back(row);
    }
    const auto& fileTitle = controller_->item().metadata.item.title;
    for (std::size_t index = 0; index < episodeRows_.size(); ++index) {
        if (index < episodes.size()) {
            const auto& episode = episodes[index];
            episodeRows_[index]->present(match::episodeRow(episode, fileTitle), episode.episodeNumber,
                                         state.selectedEpisodeNumber == episode.episodeNumber);
        }
        design::setShown(episodeRows_[index], index < episodes.size());
    }
    // The wording differs depending on whether a series has been chosen yet.
    design::setText(episodesPlaceholder_, qs(match::emptyEpisodesText(state.selectedSeriesID.has_value())));
    // Loading wins over everything else, so episodes still held from an earlier season do not show
    // while new ones are fetched.
    QWidget* page = state.isLoadingEpisodes ? episodesBody_->widget(0)
                    : episodes.empty()      ? static_cast<QWidget*>(episodesPlaceholder_)
                                            : episodesBody_->widget(1);
    showPage(episodesBody_, page);
}

// Puts a loaded poster into the rows that wait for it, without a full refresh. Both pools are
// searched to the end, as several candidates may share one path.
void MatchSheetDialog::posterArrived(const QString& path) {
    const auto key = path.toStdString();
    for (auto* pool : {&filmRows_, &seriesRows_}) {
        for (auto* row : *pool) {
            // Hidden rows are passed over: they may still hold the path of an earlier result.
            if (!row->isHidden() && row->posterPath() == key) {
                row->setPoster(controller_->thumbnail(key));
            }
        }
    }
}

// Returns the rows in use, in display order. isHidden tells whether a row itself was hidden, so
// rows in use still count while the other mode's page is showing. The pointers stay the sheet's,
// and a later refresh may give the same row another candidate.
std::vector<MatchCandidateRow*> MatchSheetDialog::filmRows() const {
    std::vector<MatchCandidateRow*> shown;
    std::ranges::copy_if(filmRows_, std::back_inserter(shown), [](auto* row) { return !row->isHidden(); });
    return shown;
}

// Selects by the same rule as filmRows, so it also works while the film page is in front.
std::vector<MatchCandidateRow*> MatchSheetDialog::seriesRows() const {
    std::vector<MatchCandidateRow*> shown;
    std::ranges::copy_if(seriesRows_, std::back_inserter(shown), [](auto* row) { return !row->isHidden(); });
    return shown;
}

// The episodes in use, even while the loading page covers the list.
std::vector<MatchEpisodeRow*> MatchSheetDialog::episodeRows() const {
    std::vector<MatchEpisodeRow*> shown;
    std::ranges::copy_if(episodeRows_, std::back_inserter(shown), [](auto* row) { return !row->isHidden(); });
    return shown;
}

void MatchSheetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event can come again, for instance after the sheet was hidden, but the controller
    // must be started just once.
    if (!started_) {
        started_ = true;
        controller_->start();
    }
}

// accept() and reject() both end here, so the match, Cancel and Escape all stop the controller. It
// is stopped before the base class closes the dialog, because closing emits finished and may lead
// to the sheet's deletion.
void MatchSheetDialog::done(int result) {
    controller_->stop();
    QDialog::done(result);
}

} // namespace tessary
