/*
 * Shows the descriptive fields of one file as labelled rows and hands changes back to the model.
 * apply() turns the file into a DetailsCardState, applyState() has the rows that state needs built
 * and fills them, and the fields' callbacks send edits to the model without touching the shown
 * state. Rows are made when first needed or ahead of time, so the pointers of a part and its
 * fields stay null until its build method has run. shown_ keeps the last state applied, which the
 * handlers and the building over several turns compare against.
 */
#include "widgets/editors/DetailsCard.hpp"

#include "model/InspectorFieldEditing.hpp"
#include "model/TessaryModel.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/editors/EditorFieldRow.hpp"
#include "widgets/editors/EditorLabel.hpp"
#include "widgets/editors/FieldFlowLayout.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/editors/ReleaseDatePopover.hpp"
#include "widgets/inspector/InspectorCardFrame.hpp"

#include "Model/RawValue.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tessary {
namespace {

namespace Fields = InspectorFieldEditing;
using Mapping = PlainTextField::Mapping;

// Turns an empty stored text into an absent one for the fields bound with Mapping::blankToAbsent.
// Fields bound with Mapping::asTyped are given their text directly, so a field's mapping and the
// way applyState() fills it have to change together.
std::optional<std::string> shownText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// The "C" locale and an empty tag name no language, so both become "en"; a tag such as "de" passes
// through unchanged.
QString systemLocaleTag() {
    const QString tag = QLocale::system().bcp47Name();
    return tag == "C" || tag.isEmpty() ? QStringLiteral("en") : tag;
}

// A menu whose width is fixed. Qt measures every entry's text for a size hint
// whose width the fixed width then overrides: for the country menu's 250 entries
// that is several milliseconds of each new card. Its hint is the one Qt gives a
// box of entries without icons, whose height follows the font alone.
class FixedWidthMenu final : public QComboBox {
public:
    FixedWidthMenu(int width, QWidget* parent) : QComboBox(parent) { setFixedWidth(width); }

    [[nodiscard]] QSize sizeHint() const override {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The height is the font's, rounded up, at least 14, plus 2: a font 16.3 px high gives 17
        // + 2 = 19, one 12 px high gives 14 + 2 = 16. The style then adds its own frame around
        // that.
        const QSize text(width(), std::max(qCeil(QFontMetricsF(font()).height()), 14) + 2);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
};

// Asks isVisibleTo() the parent, not isVisible(): a widget inside a hidden part or an unopened
// window counts as shown unless it was itself hidden. With isVisible() the comparison would follow
// the ancestors and not the widget's own state.
template <class Widget>
void setVisibleIfChanged(Widget* widget, bool visible) {
    if (widget->isVisibleTo(widget->parentWidget()) != visible) {
        widget->setVisible(visible);
    }
}

// Replaces the whole list and with it the selection, so the caller has to select the current value
// again afterwards. The value goes in as item data, which selectValue() and the activated handlers
// read; a divider becomes a separator and carries no value.
void fillMenu(QComboBox* menu, const std::vector<RatingRows::MenuEntry>& entries) {
    menu->clear();
    for (const RatingRows::MenuEntry& entry : entries) {
        if (entry.divider) {
            menu->insertSeparator(menu->count());
        } else {
            menu->addItem(QString::fromStdString(entry.title), QString::fromStdString(entry.value));
        }
    }
}

// A value the menu does not hold gives index -1, which leaves the box with nothing selected and
// not with a wrong entry. Setting the index from code does not emit activated, so no edit comes
// from it.
void selectValue(QComboBox* menu, const std::string& value) {
    const int index = menu->findData(QString::fromStdString(value));
    if (menu->currentIndex() != index) {
        menu->setCurrentIndex(index);
    }
}

// One segment of the kind picker: checked, the accent fill; otherwise the field
// fill; outlined, with the design system's focus ring.
class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(design::font(12));
        setMinimumHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A label 50 px wide asks for 70 by 24 px. The Expanding policy then lets the segments share
    // the rest of the picker's width.
    [[nodiscard]] QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 20, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card disables its content as a whole and not each button, so this also applies when
        // only an ancestor was disabled.
        if (!isEnabled()) {
            painter.setOpacity(0.45);
        }
        design::drawCard(painter, rect(),
                         {0.5, 5, isChecked() ? T::accent() : T::controlBg(), 0.5, 4.5,
                          isChecked() ? T::accent() : T::line(), 1, {}});
        painter.setPen(isChecked() ? QColor(Qt::white) : T::text());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            design::paintFocusRing(painter, QRectF(rect()), 5,
                                   isChecked() ? design::RingGround::accent : design::RingGround::plain);
        }
    }
};

// One row of the card: the inspector's labelled row around a run of controls 8 px apart.
struct CardRow {
    // The row goes into the card's column, the box is the parent for the controls, and the content
    // layout places them inside the box.
    InspectorFieldRow* row;
    QWidget* box;
    QHBoxLayout* content;
};

// The row is given the box as its control before the box has any content; callers add their fields
// to the returned layout afterwards.
CardRow cardRow(const QString& label, bool alignTop, bool last, QWidget* parent) {
    auto* row = new InspectorFieldRow(label, alignTop, last, parent);
    auto* box = new QWidget(row);
    auto* content = new QHBoxLayout(box);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    row->setControl(box);
    return CardRow{row, box, content};
}

// A row whose run of fields carries on onto a further line when the inspector is
// too narrow for it, rather than narrowing the fields and cutting their placeholders.
struct FlowRow {
    InspectorFieldRow* row;
    QWidget* box;
    FieldFlowLayout* content;
};

FlowRow flowRow(const QString& label, bool alignTop, bool last, QWidget* parent) {
    auto* row = new InspectorFieldRow(label, alignTop, last, parent);
    auto* box = new QWidget(row);
    auto* content = new FieldFlowLayout(box, 8, 6);
    row->setControl(box);
    return FlowRow{row, box, content};
}

} // namespace

// localeTag_ and lowerPartsLater_ are set before build() and apply() run, since the country menu
// is filled from the first and buildShownParts() decides by the second. Without a current item
// only the kind row exists and shown_ stays empty.
DetailsCard::DetailsCard(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, "Film Details", "sell", std::nullopt, parent),
      localeTag_(systemLocaleTag().toStdString()), lowerPartsLater_(session.cardsOverTurns()) {
    build();
    if (const QueuedFileItem* item = session.item()) {
        apply(*item);
    }
}

DetailsCard::~DetailsCard() = default;

// Asks for the country list under the same tag a new card starts with, and drops the result. The
// method is noexcept, so an exception that got past the catch would end the program.
void DetailsCard::prepareMenus() noexcept {
    try {
        static_cast<void>(RatingRows::countryEntries(systemLocaleTag().toStdString()));
    } catch (...) {
        // The card meets the same failure when it fills the menu, and reports it there.
    }
}

TessaryModel& DetailsCard::model() const {
    return session().model();
}

// The country menu exists only once the release rows are made; before that the new tag is just
// stored, and buildReleaseRows() fills the menu with it. Refilling loses the selection, which the
// apply() below restores when the release rows are shown.
void DetailsCard::setRegionLocale(std::string localeTag) {
    localeTag_ = std::move(localeTag);
    if (country_ != nullptr) {
        fillMenu(country_, RatingRows::countryEntries(localeTag_));
    }
    // applyRating() refills the rating menu only when its entries differ from ratingMenu_.
    // Emptying this copy makes the next non-empty list count as new, even if the release rows are
    // hidden now and are shown much later.
    ratingMenu_ = {};
    if (const QueuedFileItem* item = session().item()) {
        apply(*item);
    }
}

// The file is looked up from the session at the moment of the edit, so a callback bound once keeps
// working when the card moves on to another file.
void DetailsCard::edit(const MetadataEdit& change) {
    model().updateMetadata(session().fileID(), change);
}

// An absent country means the choice says nothing about the preference, and the stored setting
// stays as it is.
void DetailsCard::storePreferredCountry(const std::optional<std::string>& country) {
    if (country) {
        model().settings().setRatingCountry(*country);
    }
}

// The kind row is the one row made at once, and it takes position 0 of the column. place() counts
// on that when it inserts the other parts.
void DetailsCard::build() {
    content_ = new QWidget(this);
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    contentLayout()->addWidget(content_);
    buildKindRow(rows_);
}

// Makes the upper part for the state's group if it is still missing, then the lower parts, unless
// those are left to takeLaterPart(). Parts made for an earlier group are kept and only hidden by
// applyState(), so switching kinds back and forth builds each part once.
void DetailsCard::buildShownParts(const DetailsCardState& state) {
    if (state.group == DetailsFieldGroup::film && filmRows_ == nullptr) buildFilmRows();
    const bool episodic = state.group == DetailsFieldGroup::episode || state.group == DetailsFieldGroup::alternateCut;
    if (episodic && episodeRows_ == nullptr) buildEpisodeRows();
    if (state.group == DetailsFieldGroup::extra && extraRows_ == nullptr) buildExtraRows();
    // The lower parts cost the card's first making as much again as the rest.
    if (lowerPartsLater_) return;
    // Each pass makes one missing part and so removes its own condition. The loop ends after two
    // parts at most: the release rows and one of the two identifier rows.
    while (buildNextLowerPart(state) != nullptr) {
    }
}

// Has to test the same conditions as buildNextLowerPart(). takeLaterPart() relies on a true answer
// here meaning that a part will be returned there, and uses the pointer without a check.
bool DetailsCard::missesLowerPart(const DetailsCardState& state) const {
    return (state.showsReleaseRows && releaseRows_ == nullptr) ||
           (!state.seriesIdentifiers && filmIdentifiers_ == nullptr) ||
           (state.seriesIdentifiers && seriesIdentifiers_ == nullptr);
}

// Makes at most one part per call, the release rows first, and returns it so that the caller can
// hide it. Null means the state has all the lower parts it needs.
QWidget* DetailsCard::buildNextLowerPart(const DetailsCardState& state) {
    if (state.showsReleaseRows && releaseRows_ == nullptr) {
        buildReleaseRows();
        return releaseRows_;
    }
    if (!state.seriesIdentifiers && filmIdentifiers_ == nullptr) {
        buildFilmIdentifierRow();
        return filmIdentifiers_;
    }
    if (state.seriesIdentifiers && seriesIdentifiers_ == nullptr) {
        buildSeriesIdentifierRow();
        return seriesIdentifiers_;
    }
    return nullptr;
}

// True in two cases: a part was made on the last turn and still waits to be shown, or the state
// last applied lacks a part. After reset() only the first case can hold until the next apply().
bool DetailsCard::hasLaterParts() const {
    return lowerPartsLater_ && (unshownPart_ != nullptr || (shown_ && missesLowerPart(*shown_)));
}

// Spreads each lower part over two calls, one that makes and fills it while hidden and one that
// shows it. A film with no lower parts yet takes four: make the release rows, show them, make the
// identifier row, show it. The caller repeats while hasLaterParts() is true; false means nothing
// was done.
bool DetailsCard::takeLaterPart() {
    const QueuedFileItem* item = session().item();
    if (!hasLaterParts() || item == nullptr) return false;
    if (unshownPart_ == nullptr) {
        // Hidden before the event loop runs again, which would show it.
        unshownPart_ = buildNextLowerPart(*shown_);
        unshownPart_->setVisible(false);
    } else {
        // With the pointer cleared, showPart() no longer holds the part back, so the apply() below
        // makes it visible.
        unshownPart_ = nullptr;
    }
    // Fills the part just made, or shows the one made on the turn before.
    apply(*item);
    return true;
}

// Pairs each part's pointer with the method that makes it, in the order of the screen. The array
// holds copies of the pointers: one taken before a build method runs still shows null for that
// part afterwards.
std::array<DetailsCard::PartAhead, 6> DetailsCard::partsAhead() const {
    return {{{filmRows_, &DetailsCard::buildFilmRows},
             {episodeRows_, &DetailsCard::buildEpisodeRows},
             {extraRows_, &DetailsCard::buildExtraRows},
             {releaseRows_, &DetailsCard::buildReleaseRows},
             {filmIdentifiers_, &DetailsCard::buildFilmIdentifierRow},
             {seriesIdentifiers_, &DetailsCard::buildSeriesIdentifierRow}}};
}

bool DetailsCard::hasPartsAhead() const {
    return std::ranges::any_of(partsAhead(), [](const PartAhead& part) { return part.first == nullptr; });
}

// Makes the first missing part whether or not the current state needs it. It stays hidden and
// unfilled until an apply() whose state wants it, and buildShownParts() then finds it already
// made.
bool DetailsCard::makePartAhead() {
    const auto parts = partsAhead();
    // With only the film and release rows made, this finds the episode rows at index 1. The same
    // index is used below in a fresh partsAhead(), because the pointer in this copy is still null
    // after the build.
    const auto next = std::ranges::find(parts, nullptr, &PartAhead::first);
    if (next == parts.end()) return false;
    (this->*next->second)();
    // Hidden before the event loop runs again, which would show it.
    partsAhead()[static_cast<std::size_t>(next - parts.begin())].first->setVisible(false);
    return true;
}

// After the kind row and the parts already made that come before it on screen.
void DetailsCard::place(QWidget* part, const char* name) {
    // Named, so that a part is known by what it is whichever the card made first.
    part->setObjectName(QString::fromLatin1(name));
    // Callers assign the member before calling place(), so the part finds itself in this list and
    // the count stops there. The order here is what decides the order on screen.
    const std::array<const QWidget*, 6> onScreen{filmRows_,   episodeRows_,     extraRows_,
                                                 releaseRows_, filmIdentifiers_, seriesIdentifiers_};
    // Counting starts behind the kind row. With the film and release rows made, the series
    // identifiers get position 3, while episode rows made later get position 2 and push the
    // release rows down.
    int position = 1;
    for (const QWidget* each : onScreen) {
        if (each == part) break;
        if (each != nullptr) ++position;
    }
    rows_->insertWidget(position, part);
}

// Holds back the one part that takeLaterPart() has made but not yet shown. Only the lower parts go
// through here, since unshownPart_ comes from buildNextLowerPart() and cannot be a film, episode
// or extra row.
void DetailsCard::showPart(QWidget* part, bool shown) {
    if (part != unshownPart_) setVisibleIfChanged(part, shown);
}

// Makes one checkable button per picker kind and uses the enum's integer value as its id in the
// exclusive group. applyState() finds the button by that id and the click handler casts it back,
// so the two directions agree without a table.
void DetailsCard::buildKindRow(QVBoxLayout* column) {
    const CardRow row = cardRow("Kind", false, false, content_);
    auto* picker = new QWidget(row.box);
    picker->setMaximumWidth(420);
    auto* buttons = new QHBoxLayout(picker);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    kinds_ = new QButtonGroup(this);
    kinds_->setExclusive(true);
    auto* kindChoice = new design::ChoiceGroup(picker, design::ChoiceKind::radio, QStringLiteral("Kind"));
    for (const MediaKind::PickerKind kind : allCases<MediaKind::PickerKind>()) {
        // The raw value is handed over with its length, so nothing depends on a terminating zero.
        auto* button =
            new SegmentButton(QString::fromUtf8(rawValue(kind).data(), static_cast<int>(rawValue(kind).size())), picker);
        button->setObjectName(QStringLiteral("kind_%1").arg(static_cast<int>(kind)));
        kinds_->addButton(button, static_cast<int>(kind));
        kindChoice->addOption(button);
        buttons->addWidget(button);
    }
    // idClicked comes from a click and not from setChecked(), so applyState() can move the check
    // mark without changing the file. A click on the kind already shown is dropped, as is one that
    // arrives while no state is applied.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto kind = static_cast<MediaKind::PickerKind>(id);
        if (shown_ && shown_->pickerKind != kind) {
            model().setKind(kind, session().fileID());
        }
    });
    row.content->addWidget(picker);
    row.content->addStretch(1);
    column->addWidget(row.row);
}

// The stretch factor of 1 gives a field the width left over in its row, while its neighbours keep
// their fixed widths. Where all the fields are fixed, a stretch at the end keeps them to the left.
void DetailsCard::buildFilmRows() {
    filmRows_ = new QWidget(content_);
    auto* rows = new QVBoxLayout(filmRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const CardRow titles = cardRow("Film title", false, false, filmRows_);
    filmTitle_ = new PlainTextField("filmTitle", "Title", std::nullopt, titles.box);
    filmTitle_->bind(Mapping::asTyped, [this](const std::string& t) { edit(MetadataEdits::title(t)); });
    sortTitle_ = new PlainTextField("sortTitle", "Sort title (optional)", 170, titles.box);
    sortTitle_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::sortTitle(t)); });
    titles.content->addWidget(filmTitle_, 1);
    titles.content->addWidget(sortTitle_);
    rows->addWidget(titles.row);

    const CardRow versions = cardRow("Edition & version", false, false, filmRows_);
    edition_ = new PlainTextField("edition", "Edition (e.g. Director's Cut)", 200, versions.box, "Edition");
    edition_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::edition(t)); });
    filmVersion_ = new PlainTextField("filmVersion", "Version (e.g. 4K HDR, 1080p)", 205, versions.box, "Version");
    filmVersion_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::filmVersionLabel(t)); });
    versions.content->addWidget(edition_);
    versions.content->addWidget(filmVersion_);
    versions.content->addStretch(1);
    rows->addWidget(versions.row);

    const CardRow collection = cardRow("Collection", false, false, filmRows_);
    collection_ = new PlainTextField("collection", "Film collection or franchise (optional)", std::nullopt, collection.box);
    collection_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(filmCollectionNameWhileTyping(t)); });
    // Left blank (Return or focus loss): the collection goes, as a blank name says.
    connect(collection_, &QLineEdit::editingFinished, this, [this] {
        if (shown_ && !shown_->collectionTitle.empty()) {
            return;
        }
        const std::string typed = collection_->text().toStdString();
        if (Fields::parseTrimmed(typed).empty() && shown_ && shown_->group == DetailsFieldGroup::film) {
            const auto& items = model().items();
            // Looks the file up in the model itself, and sends the edit only if it still has a
            // collection. Leaving a blank field on a film without one therefore writes nothing.
            const auto found = std::ranges::find(items, session().fileID(), &QueuedFileItem::id);
            if (found != items.end() && found->metadata.collection) {
                edit(MetadataEdits::filmCollectionName(typed));
            }
        }
    });
    originalTitle_ = new PlainTextField("originalTitle", "Original title", 170, collection.box);
    originalTitle_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::originalTitle(t)); });
    collection.content->addWidget(collection_, 1);
    collection.content->addWidget(originalTitle_);
    rows->addWidget(collection.row);

    const CardRow tagline = cardRow("Tagline", false, false, filmRows_);
    tagline_ = new PlainTextField("tagline", "Short tagline (optional)", std::nullopt, tagline.box);
    tagline_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::tagline(t)); });
    tagline.content->addWidget(tagline_, 1);
    rows->addWidget(tagline.row);
    // Placed only after filmRows_ is set and filled with its rows, so place() can find it in its
    // list.
    place(filmRows_, "filmRows");
}

// Serves both plain episodes and alternate cuts. The version label field is made for both, and
// applyState() shows it for a cut only.
void DetailsCard::buildEpisodeRows() {
    episodeRows_ = new QWidget(content_);
    auto* rows = new QVBoxLayout(episodeRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const CardRow titles = cardRow("Episode title", false, false, episodeRows_);
    episodeTitle_ = new PlainTextField("episodeTitle", "Episode title", std::nullopt, titles.box);
    // The film, episode and extra title fields all write the same title edit. They are separate
    // widgets because each sits in its own part, and only the part shown is filled.
    episodeTitle_->bind(Mapping::asTyped, [this](const std::string& t) { edit(MetadataEdits::title(t)); });
    cutLabel_ = new PlainTextField("cutLabel", "Version label", 185, titles.box);
    cutLabel_->bind(Mapping::asTyped, [this](const std::string& t) { edit(MetadataEdits::alternateCutVersionLabel(t)); });
    titles.content->addWidget(episodeTitle_, 1);
    titles.content->addWidget(cutLabel_);
    rows->addWidget(titles.row);

    // A flow row, because four fields with their labels may not fit side by side in a narrow
    // inspector; the fields keep their widths and wrap.
    const FlowRow series = flowRow("Series & season", false, false, episodeRows_);
    seriesTitle_ = new PlainTextField("seriesTitle", "Series title", 190, series.box);
    seriesTitle_->bind(Mapping::asTyped, [this](const std::string& t) { edit(MetadataEdits::seriesName(t)); });
    seasonNumber_ = new DraftTextField("seasonNumber", "1", 52, series.box, "Season");
    // A draft field is bound with a starting value, a function that turns the value into text, one
    // that parses the text, and one that receives the accepted value. The season always has a
    // number, so its type is a plain integer.
    seasonNumber_->bind<std::int64_t>(
        1, [](const std::int64_t& n) { return std::to_string(n); }, Fields::parseNonNegativeInt,
        [this](const std::int64_t& n) { edit(MetadataEdits::seasonNumber(n)); });
    seasonName_ = new PlainTextField("seasonName", "Season name", 118, series.box);
    // Goes to the model's shared season title and not through edit(), unlike the other fields of
    // this part.
    seasonName_->bind(Mapping::asTyped, [this](const std::string& t) { model().setSharedSeasonTitle(t, session().fileID()); });
    episodeNumber_ = new DraftTextField("episodeNumber", "1", 52, series.box, "Episode");
    // An episode may have no number, so value, format and parser all work on an optional and the
    // starting value is absent.
    episodeNumber_->bind<std::optional<std::int64_t>>(
        std::nullopt, Fields::formatOptionalInt, Fields::parseOptionalNonNegativeInt,
        [this](const std::optional<std::int64_t>& n) { edit(MetadataEdits::episodeNumber(n)); });
    series.content->addWidget(seriesTitle_);
    series.content->addWidget(labelledField("Season", seasonNumber_, series.box));
    series.content->addWidget(seasonName_);
    series.content->addWidget(labelledField("Episode", episodeNumber_, series.box));
    rows->addWidget(series.row);
    place(episodeRows_, "episodeRows");
}

// The extra's category is stored in the menu as the enum's integer value. Both the handler and
// applyState() go by this item data and not by the position, so the entries may be reordered
// freely.
void DetailsCard::buildExtraRows() {
    extraRows_ = new QWidget(content_);
    auto* rows = new QVBoxLayout(extraRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const CardRow titles = cardRow("Extra title", false, false, extraRows_);
    extraTitle_ = new PlainTextField("extraTitle", "Extra title", std::nullopt, titles.box);
    extraTitle_->bind(Mapping::asTyped, [this](const std::string& t) { edit(MetadataEdits::title(t)); });
    titles.content->addWidget(extraTitle_, 1);
    rows->addWidget(titles.row);

    const CardRow category = cardRow("Category", false, false, extraRows_);
    category.content->setSpacing(10);
    category_ = new QComboBox(category.box);
    category_->setObjectName("category");
    category_->setAccessibleName("Category");
    design::announceByName(category_);
    category_->setFixedWidth(170);
    for (const ExtraCategory each : allCases<ExtraCategory>()) {
        category_->addItem(QString::fromUtf8(rawValue(each).data(), static_cast<int>(rawValue(each).size())),
                           static_cast<int>(each));
    }
    // activated is emitted for a choice by the user only. With currentIndexChanged, showing
    // another file would write its category back as an edit.
    connect(category_, &QComboBox::activated, this, [this](int index) {
        edit(MetadataEdits::extraCategory(static_cast<ExtraCategory>(category_->itemData(index).toInt())));
    });
    // Starts empty; applyState() sets the text and hides the label while there is nothing to say
    // about the parent.
    parentSummary_ = new EditorLabel({}, design::Token::text3, 12, category.box);
    parentSummary_->setObjectName("parentSummary");
    category.content->addWidget(category_);
    category.content->addWidget(parentSummary_);
    category.content->addStretch(1);
    rows->addWidget(category.row);
    place(extraRows_, "extraRows");
}

// Only records the wish in the session's view state. The popover itself is opened or hidden by
// apply(), which compares that state with what is on screen.
void DetailsCard::showCalendar(bool shown) {
    session().updateViewState([shown](InspectorViewState& state) { state.showCalendar = shown; });
}

ReleaseDatePopover& DetailsCard::calendar() {
    // Made when first opened: most files are shown without it.
    if (calendar_ == nullptr) {
        calendar_ = new ReleaseDatePopover(this);
        // Hands over the picked date, which may be absent, and then clears the flag; if the flag
        // stayed set, the next apply() would open the calendar again.
        calendar_->onPick = [this](std::optional<PartialDate> date) {
            edit(MetadataEdits::releaseDate(std::move(date)));
            showCalendar(false);
        };
        // Closed any other way (an outside click, Escape): nothing is handed over.
        connect(calendar_, &ReleaseDatePopover::closed, this, [this] { showCalendar(false); });
    }
    return *calendar_;
}

// Makes the release, rating and genre rows. The country menu, rating menu and rating text field
// exist from here on, and applyRating() uses all three without checking them.
void DetailsCard::buildReleaseRows() {
    releaseRows_ = new QWidget(content_);
    auto* rows = new QVBoxLayout(releaseRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const CardRow release = cardRow("Release & rating", false, false, releaseRows_);
    auto* dateGroup = new QHBoxLayout;
    dateGroup->setSpacing(2);
    releaseDate_ = new DraftTextField("releaseDate", "Year or date", 112, release.box, "Release date");
    // Shares its edit with the calendar: both send an optional PartialDate through the releaseDate
    // edit, and the field shows the result on the next apply().
    releaseDate_->bind<std::optional<PartialDate>>(
        std::nullopt, Fields::formatDate, Fields::parseDate,
        [this](const std::optional<PartialDate>& date) { edit(MetadataEdits::releaseDate(date)); });
    calendarButton_ = new QToolButton(release.box);
    calendarButton_->setObjectName("calendarButton");
    calendarButton_->setAccessibleName("Choose the release date");
    calendarButton_->setToolTip("Choose the date from a calendar");
    calendarButton_->setIcon(design::symbol("calendar_today", design::Token::text2, 14, calendarButton_));
    calendarButton_->setAutoRaise(true);
    calendarButton_->setFocusPolicy(Qt::StrongFocus);
    connect(calendarButton_, &QToolButton::clicked, this, [this] { showCalendar(true); });
    dateGroup->addWidget(releaseDate_);
    dateGroup->addWidget(calendarButton_);
    release.content->addLayout(dateGroup);

    // The fixed width of 150 px is what makes the cheaper size hint usable here, since the width
    // of the entries has no say in it.
    country_ = new FixedWidthMenu(150, release.box);
    country_->setObjectName("ratingCountry");
    country_->setAccessibleName("Rating country");
    design::announceByName(country_);
    country_->setToolTip("The country whose age rating this is");
    fillMenu(country_, RatingRows::countryEntries(localeTag_));
    connect(country_, &QComboBox::activated, this, [this](int index) {
        const RatingRows::Choice choice = RatingRows::chooseCountry(country_->itemData(index).toString().toStdString());
        // The preference is stored before the edit, so an apply() that follows the edit already
        // reads the new rating country from the settings.
        storePreferredCountry(choice.preferredCountry);
        edit(choice.edit);
    });
    ratingMenuBox_ = new QComboBox(release.box);
    ratingMenuBox_->setObjectName("ageRating");
    ratingMenuBox_->setAccessibleName("Age rating");
    design::announceByName(ratingMenuBox_);
    ratingMenuBox_->setFixedWidth(96);
    // Shared by the rating menu and the free text field, of which applyRating() shows one at a
    // time. It reads rating_ and ratingMenu_ when the choice is made, so it works with the rating
    // and the country of the latest applyRating().
    const auto chooseCode = [this](const std::string& code) {
        const RatingRows::Choice choice = RatingRows::chooseCode(code, rating_, ratingMenu_.countryInUse);
        storePreferredCountry(choice.preferredCountry);
        edit(choice.edit);
    };
    connect(ratingMenuBox_, &QComboBox::activated, this, [this, chooseCode](int index) {
        chooseCode(ratingMenuBox_->itemData(index).toString().toStdString());
    });
    ratingText_ = new DraftTextField("ageRatingText", "Rating", 80, release.box, "Age rating");
    // The code is shown as it is stored, and the parser accepts whatever is typed once the ends
    // are trimmed: " PG " is handed to chooseCode as "PG".
    ratingText_->bind<std::string>(
        "", [](const std::string& code) { return code; },
        [](std::string_view text) { return FieldEditOutcome<std::string>::replace(Fields::parseTrimmed(text)); },
        chooseCode);
    studio_ = new PlainTextField("studio", "Studio", std::nullopt, release.box);
    studio_->bind(Mapping::blankToAbsent, [this](const std::string& t) { edit(MetadataEdits::studio(t)); });
    release.content->addWidget(country_);
    release.content->addWidget(ratingMenuBox_);
    release.content->addWidget(ratingText_);
    release.content->addWidget(studio_, 1);
    rows->addWidget(release.row);

    const CardRow genres = cardRow("Genres", false, false, releaseRows_);
    genres_ = new DraftTextField("genres", "Comma-separated (e.g. Science Fiction, Drama)", std::nullopt, genres.box,
                                 "Genres");
    // The list is edited as one text: formatter and parser convert between it and the vector, and
    // an accepted text replaces the whole list.
    genres_->bind<std::vector<std::string>>(
        {}, Fields::formatList, Fields::parseListOutcome,
        [this](const std::vector<std::string>& list) { edit(MetadataEdits::genres(list)); });
    genres.content->addWidget(genres_, 1);
    rows->addWidget(genres.row);
    place(releaseRows_, "releaseRows");
}

// Makes one field for an identifier of the file itself. The kind of identifier is captured by
// value, so one callback shape serves TMDB, IMDb and TVDB; the series' own identifiers use a
// different edit and are bound in buildSeriesIdentifierRow().
PlainTextField* DetailsCard::identifierField(const QString& name, const QString& placeholder, int width,
                                             const QString& accessibleName, MetadataEdits::Identifier which,
                                             QWidget* parent) {
    auto* field = new PlainTextField(name, placeholder, width, parent, accessibleName);
    field->bind(Mapping::blankToAbsent, [this, which](const std::string& t) { edit(MetadataEdits::identifier(which, t)); });
    return field;
}

// One of two rows, one shown: the series' identifiers stack under a top-aligned label.
void DetailsCard::buildFilmIdentifierRow() {
    using Which = MetadataEdits::Identifier;
    const CardRow row = cardRow("IDs (optional)", false, true, content_);
    // The labelled row itself is the part here, with no widget around it as in the other parts,
    // because there is just one row.
    filmIdentifiers_ = row.row;
    // Named by what they hold: a placeholder such as "e.g. 105" says nothing when read aloud.
    tmdb_ = identifierField("tmdb", "e.g. 105", 96, "TMDB ID", Which::tmdb, filmIdentifiers_);
    imdb_ = identifierField("imdb", "e.g. tt0088763", 122, "IMDb ID", Which::imdb, filmIdentifiers_);
    tvdb_ = identifierField("tvdb", "e.g. 76107", 96, "TVDB ID", Which::tvdb, filmIdentifiers_);
    row.content->addWidget(labelledField("TMDB", tmdb_, filmIdentifiers_));
    row.content->addWidget(labelledField("IMDb", imdb_, filmIdentifiers_));
    row.content->addWidget(labelledField("TVDB", tvdb_, filmIdentifiers_));
    row.content->addStretch(1);
    place(filmIdentifiers_, "filmIdentifiers");
}

void DetailsCard::buildSeriesIdentifierRow() {
    using Which = MetadataEdits::Identifier;
    const FlowRow row = flowRow("IDs (optional)", true, true, content_);
    seriesIdentifiers_ = row.row;
    // Binds a field to an identifier of the series through collectionIdentifier. An absent value
    // is shown as an empty text, and the parser turns the text back into an optional. The inner
    // callback copies which, because it outlives this helper.
    const auto seriesField = [this](const QString& name, const QString& placeholder, int width,
                                    const QString& accessibleName, Which which) {
        auto* field = new DraftTextField(name, placeholder, width, seriesIdentifiers_, accessibleName);
        field->bind<std::optional<std::string>>(
            std::nullopt, [](const std::optional<std::string>& v) { return v.value_or(""); },
            [](std::string_view text) {
                return FieldEditOutcome<std::optional<std::string>>::replace(Fields::parseTrimmedOptional(text));
            },
            [this, which](const std::optional<std::string>& v) { edit(MetadataEdits::collectionIdentifier(which, v)); });
        return field;
    };
    seriesTmdb_ = seriesField("seriesTmdb", "e.g. 121", 88, "Series TMDB ID", Which::tmdb);
    seriesImdb_ = seriesField("seriesImdb", "e.g. tt0056751", 118, "Series IMDb ID", Which::imdb);
    seriesTvdb_ = seriesField("seriesTvdb", "e.g. 76107", 86, "Series TVDB ID", Which::tvdb);
    // The one field in this row that belongs to the episode: it writes the file's own TMDB
    // identifier, the same one that tmdb_ edits for a film.
    episodeTmdb_ = identifierField("episodeTmdb", "e.g. 164689", 90, "Episode TMDB ID", Which::tmdb, seriesIdentifiers_);
    row.content->addWidget(labelledField("Series TMDB", seriesTmdb_, seriesIdentifiers_));
    row.content->addWidget(labelledField("IMDb", seriesImdb_, seriesIdentifiers_));
    row.content->addWidget(labelledField("TVDB", seriesTvdb_, seriesIdentifiers_));
    row.content->addWidget(labelledField("Episode", episodeTmdb_, seriesIdentifiers_));
    place(seriesIdentifiers_, "seriesIdentifiers");
}

// The calendar follows the view state, fresh by now: the next apply closes it.
void DetailsCard::reset() {
    // Until the next apply() there is no shown state, so a click on a kind and a collection field
    // left blank are both ignored.
    startFieldsAfresh(*this);
    shown_.reset();
}

// The single way in for a file's data: the constructor, a change of locale and takeLaterPart() all
// come through here. Applying the same file again is cheap, since most setters below run only on a
// difference.
void DetailsCard::apply(const QueuedFileItem& item) {
    DetailsCardState state = detailsCardState(item);
    applyState(state, item);
    // Assigned only after applyState(), so handlers that run while the fields are being filled
    // still see the state before. The local state is moved from here on, which is why the calendar
    // below reads shown_.
    shown_ = std::move(state);
    // The popover follows the inspector's showCalendar.
    // Opened from its button, so only once the release rows are made.
    const bool wanted = session().viewState().showCalendar && calendarButton_ != nullptr;
    // Opens only when the popover is not on screen yet, so repeated calls while the user is
    // choosing do not open it again. calendar_ is tested first because it is null until the first
    // opening.
    if (wanted && !(calendar_ && calendar_->isVisible())) {
        calendar().open(shown_->releaseDate, shown_->collectionReleaseDate, calendarButton_);
    } else if (!wanted && calendar_ && calendar_->isVisible()) {
        calendar_->hide();
    }
}

// Sets the title, enabled state and kind, builds what is missing, and then goes through the parts
// that exist: each one is shown or hidden, and filled only if the state wants it. Parts must be
// built before this pass, or a part needed for the first time would stay empty.
void DetailsCard::applyState(const DetailsCardState& state, const QueuedFileItem& item) {
    const QString title = QString::fromStdString(state.cardTitle);
    if (frame().title() != title) {
        frame().setTitle(title);
    }
    if (content_->isEnabled() != state.enabled) {
        content_->setEnabled(state.enabled);
    }
    // The group is exclusive, so checking one button releases the one before. The button is used
    // unchecked for null because buildKindRow() made one for each picker kind.
    if (QAbstractButton* kind = kinds_->button(static_cast<int>(state.pickerKind)); !kind->isChecked()) {
        kind->setChecked(true);
    }

    // Only the parts shown are filled: Qt tells assistive technology of every
    // text set, hidden or not, so hidden parts kept current told a screen reader
    // of each of their fields as every file was shown. A part is filled as it shows.
    buildShownParts(state);
    const bool episodic = state.group == DetailsFieldGroup::episode || state.group == DetailsFieldGroup::alternateCut;
    if (filmRows_ != nullptr) {
        setVisibleIfChanged(filmRows_, state.group == DetailsFieldGroup::film);
        if (state.group == DetailsFieldGroup::film) {
            filmTitle_->setStoredText(state.title);
            sortTitle_->setStoredText(shownText(state.sortTitle));
            edition_->setStoredText(shownText(state.edition));
            // One state field serves two parts: versionLabel fills this field for a film and
            // cutLabel_ for an alternate cut. collectionTitle likewise is a film's collection here
            // and the series title in the episode rows.
            filmVersion_->setStoredText(shownText(state.versionLabel));
            collection_->setStoredText(shownText(state.collectionTitle));
            originalTitle_->setStoredText(shownText(state.originalTitle));
            tagline_->setStoredText(shownText(state.tagline));
        }
    }
    if (episodeRows_ != nullptr) {
        setVisibleIfChanged(episodeRows_, episodic);
        if (episodic) {
            setVisibleIfChanged(cutLabel_, state.group == DetailsFieldGroup::alternateCut);
            episodeTitle_->setStoredText(state.title);
            cutLabel_->setStoredText(state.versionLabel);
            seriesTitle_->setStoredText(state.collectionTitle);
            // The type is spelled out so that it matches the one seasonNumber_ was bound with.
            seasonNumber_->setStoredValue<std::int64_t>(state.seasonNumber);
            seasonName_->setStoredText(state.seasonName);
            episodeNumber_->setStoredValue(state.episodeNumber);
        }
    }
    if (extraRows_ != nullptr) {
        setVisibleIfChanged(extraRows_, state.group == DetailsFieldGroup::extra);
        if (state.group == DetailsFieldGroup::extra) {
            extraTitle_->setStoredText(state.title);
            // Compared before it is set, as in selectValue(), but looked up by the integer that
            // buildExtraRows() stored as item data.
            if (const int index = category_->findData(static_cast<int>(state.category));
                category_->currentIndex() != index) {
                category_->setCurrentIndex(index);
            }
            const QString parent = QString::fromStdString(state.parentSummary);
            if (parentSummary_->text() != parent) {
                parentSummary_->setText(parent);
            }
            setVisibleIfChanged(parentSummary_, !state.parentSummary.empty());
        }
    }
    if (releaseRows_ != nullptr) {
        // Filled even while showPart() holds the part back, so that the turn that shows it has
        // finished fields to show.
        showPart(releaseRows_, state.showsReleaseRows);
        if (state.showsReleaseRows) {
            releaseDate_->setStoredValue(state.releaseDate);
            studio_->setStoredText(shownText(state.studio));
            genres_->setStoredValue(state.genres);
            applyRating(item);
        }
    }
    if (filmIdentifiers_ != nullptr) {
        showPart(filmIdentifiers_, !state.seriesIdentifiers);
        if (!state.seriesIdentifiers) {
            tmdb_->setStoredText(shownText(state.tmdb));
            imdb_->setStoredText(shownText(state.imdb));
            tvdb_->setStoredText(shownText(state.tvdb));
        }
    }
    if (seriesIdentifiers_ != nullptr) {
        showPart(seriesIdentifiers_, state.seriesIdentifiers);
        if (state.seriesIdentifiers) {
            // tmdb is the file's own identifier and lands in the episode field, while the series
            // fields take their own values from the state. They are draft fields and accept an
            // optional directly, so shownText() is not needed.
            episodeTmdb_->setStoredText(shownText(state.tmdb));
            seriesTmdb_->setStoredValue(state.seriesTmdb);
            seriesImdb_->setStoredValue(state.seriesImdb);
            seriesTvdb_->setStoredValue(state.seriesTvdb);
        }
    }
}

// Runs only with the release rows made and shown. It works out the menu from the file's rating,
// the preferred country and the locale, and brings the country menu, the rating menu and the text
// field in line with it.
void DetailsCard::applyRating(const QueuedFileItem& item) {
    rating_ = item.metadata.item.contentRating;
    selectValue(country_, RatingRows::selectedCountry(rating_));
    RatingRows::RatingMenu menu = RatingRows::ratingMenu(rating_, model().settings().ratingCountry(), localeTag_);
    // Refilling clears the box and would rebuild it for each file, so it happens only when the
    // list itself changed. It has to come before the selection, which it would otherwise wipe out.
    if (menu.entries != ratingMenu_.entries) {
        fillMenu(ratingMenuBox_, menu.entries);
    }
    const QString help = QString::fromStdString(menu.help);
    if (ratingMenuBox_->toolTip() != help) {
        ratingMenuBox_->setToolTip(help);
    }
    selectValue(ratingMenuBox_, menu.currentCode);
    // Exactly one of the two is shown: the menu when the country offers codes, the text field when
    // it does not. Both get the current code, so either is right when it appears.
    setVisibleIfChanged(ratingMenuBox_, menu.offersCodes);
    setVisibleIfChanged(ratingText_, !menu.offersCodes);
    ratingText_->setStoredValue(menu.currentCode);
    // Kept last, because the comparison above needs the old entries. chooseCode reads countryInUse
    // from this copy.
    ratingMenu_ = std::move(menu);
}

} // namespace tessary
