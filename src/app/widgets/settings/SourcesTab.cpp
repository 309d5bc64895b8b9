/*
 * Builds the settings page for lookup sources as a column of cards, plus the small link button and
 * masked key field that its TMDB card uses. Both the page and its TMDB card work as a loop: a
 * control's signal writes to the model, the settings or the updater, and change signals from the
 * model or settings run apply(), which reads the values back into the widgets. Constructors
 * therefore build many labels empty and end with a first apply(). Storing a key and clearing the
 * cache are handed to the model, and their callbacks are written so that they don't depend on the
 * widget still existing.
 */
#include "widgets/settings/SourcesTab.hpp"

#include "presenters/settings/SourcesTabState.hpp"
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
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/settings/SettingsControls.hpp"
#include "widgets/settings/SettingsMarks.hpp"
#include "widgets/settings/Updates.hpp"

#include "model/TessaryModel.hpp"

#include "Shell/AppNotices.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::settings {

namespace {

using design::qs;

// Constructing the layout on the holder installs it there and gives the holder ownership. The
// margins are zeroed because a new layout otherwise takes the style's default ones; callers that
// want an inset set it again afterwards, as KeyField does.
QHBoxLayout* bareRow(QWidget* holder, int spacing) {
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// --- LinkButton

LinkButton::LinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    // StrongFocus takes focus both by Tab and by click, so the link can be reached without a
    // mouse.
    setFocusPolicy(Qt::StrongFocus);
    setFont(design::font(12, design::FontWeight::medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measures in floating point and rounds up so that the last glyph isn't cut, then adds 2 px each
// way: an advance of 130.2 gives a width of 131 + 2 = 133. The fixed size policy set in the
// constructor makes this the button's actual size in a layout.
QSize LinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height())) + 2};
}

// Paints only the text, with no button frame; a press shows as 70% opacity. The opacity goes back
// to full before the focus ring, so the ring doesn't fade while the button is held down.
void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    painter.setFont(font());
    painter.setPen(T::accentText());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setOpacity(1.0);
        design::paintFocusRing(painter, QRectF(rect()), 3);
    }
}

// An activation key clicks at once, through the same clicked signal as the mouse, and is accepted
// so that it doesn't travel on to the parent. Other keys keep the base class's handling.
void LinkButton::keyPressEvent(QKeyEvent* event) {
    if (design::isActivationKey(event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- KeyField

KeyField::KeyField(double fontSize, int height, int horizontalPadding, QWidget* parent) : QWidget(parent) {
    // The plate draws the background and outline, and the line edit inside it has its own frame
    // turned off and a transparent base; otherwise two boxes would show.
    auto* plate = new design::CardFrame(6, design::Token::line, design::Token::controlBg, this);
    auto* outer = bareRow(this, 0);
    outer->addWidget(plate);
    auto* inner = bareRow(plate, 0);
    // Replaces the zero margins from bareRow, so the padding lies between the plate's edge and the
    // text.
    inner->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    edit_ = new QLineEdit(plate);
    edit_->setFrame(false);
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setPlaceholderText(QStringLiteral("Paste API Read Access Token or 32-character API Key"));
    edit_->setAccessibleName(QStringLiteral("Personal TMDB key"));
    QFont mono = design::font(fontSize);
    // The families are tried in order, and the generic name and the style hint steer the font
    // matching when neither of the named fonts is installed.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::TypeWriter);
    edit_->setFont(mono);
    inner->addWidget(edit_);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyColours();
}

// QLineEdit::setText moves the cursor to the end and clears the undo history, so calling it with
// equal text would disturb someone typing in the middle of a key. It also emits textChanged but
// not textEdited, so text set here doesn't reach TMDBKeyCard::keyEdited.
void KeyField::showText(const QString& text) {
    if (edit_->text() != text) {
        edit_->setText(text);
    }
}

// The text colour is copied into the edit's own palette, so it has to be written again when this
// widget's palette changes.
void KeyField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
}

// Starts from the edit's current palette so that only Base and Text are replaced. The comparison
// skips setPalette, and the change event it would send to the edit, when both colours already
// match.
void KeyField::applyColours() {
    QPalette colours = edit_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, T::text());
    if (colours != edit_->palette()) {
        edit_->setPalette(colours);
    }
}

// --- TMDBKeyCard

TMDBKeyCard::TMDBKeyCard(TessaryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCard(QStringLiteral("TMDB"), this);
    card->setObjectName(QStringLiteral("tmdbCard"));
    outer->addWidget(card);

    auto* header = card->addRow(new QWidget);
    auto* headerRow = bareRow(header, 10);
    auto* logo = new SvgLogo(QString::fromLatin1(ShellTexts::tmdbLongLogo), 12, header);
    logo->setObjectName(QStringLiteral("sourcesTMDBLogo"));
    logo->setAccessibleName(QStringLiteral("The Movie Database"));
    design::announceAsImage(logo);
    headerRow->addWidget(logo, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    badge_ = new design::Chip({}, design::Token::ok, design::Token::okBg, header);
    badge_->setObjectName(QStringLiteral("keyStatusBadge"));
    headerRow->addWidget(badge_, 0, Qt::AlignVCenter);

    sentence_ = card->addRow(new TokenLabel({}, design::Token::text2, 12, design::FontWeight::regular, true));
    sentence_->setObjectName(QStringLiteral("keyStatusSentence"));
    auto* notice = card->addRow(new TokenLabel(qs(AppNotices::tmdbAttributionNotice()), design::Token::text3, 11,
                                               design::FontWeight::regular, true));
    notice->setObjectName(QStringLiteral("tmdbNotice"));
    card->addDivider();

    // The subtitle depends on whether the model has a built-in key; apply() works it out again on
    // each change.
    ownKey_ = card->addRow(
        new SettingToggleRow(QStringLiteral("Use my own key"), qs(ownKeySubtitle(model_.builtInKey().has_value()))));
    ownKey_->setObjectName(QStringLiteral("useOwnTMDBKeyRow"));
    ownKey_->toggle()->setObjectName(QStringLiteral("useOwnTMDBKeyRowSwitch"));
    connect(ownKey_, &SettingToggleRow::toggled, this, [this](bool on) { model_.setUseOwnTMDBKeyInBackground(on); });

    auto* block = card->addRow(new QWidget);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(7);

    auto* keyRow = new QWidget(block);
    auto* keyLayout = bareRow(keyRow, 8);
    field_ = new KeyField(11.5, 28, 9, keyRow);
    field_->edit()->setObjectName(QStringLiteral("personalKeyField"));
    keyLayout->addWidget(field_, 1);
    test_ = new design::DSButton(design::ButtonKind::plain, 28, false, {}, keyRow);
    test_->setObjectName(QStringLiteral("testKeyButton"));
    test_->setSymbol(QStringLiteral("verified_user"));
    test_->setToolTip(QStringLiteral("Test this key with TMDB"));
    test_->setFixedAccessibleName(QStringLiteral("Test key"));
    test_->setMinimumWidth(36);
    // The layout sits on the button itself, which centres the spinner over the place of the
    // symbol. apply() clears the symbol while a test runs so that the two don't overlap.
    auto* testLayout = bareRow(test_, 0);
    testSpinner_ = new InspectorSpinner(12, test_);
    testSpinner_->hide();
    testLayout->addWidget(testSpinner_, 0, Qt::AlignCenter);
    keyLayout->addWidget(test_);
    blockColumn->addWidget(keyRow);
    // textEdited fires for user input only, unlike textChanged, so a draft that apply() writes
    // into the field can't come back as an edit and be stored again.
    connect(field_->edit(), &QLineEdit::textEdited, this, &TMDBKeyCard::keyEdited);
    // Tests what the field holds at the moment of the click, read from the edit and not from the
    // stored key.
    connect(test_, &QAbstractButton::clicked, this,
            [this] { model_.testPersonalKey(field_->edit()->text().toStdString(), true); });

    result_ = new QWidget(block);
    result_->setObjectName(QStringLiteral("keyResultRow"));
    auto* resultLayout = bareRow(result_, 6);
    auto* mark = new SymbolMark(12, result_);
    // Kept in a member of type QWidget*, which apply() casts back to SymbolMark; the cast is valid
    // only as long as this widget really is one.
    resultSymbol_ = mark;
    resultLayout->addWidget(mark, 0, Qt::AlignVCenter);
    resultSpinner_ = new InspectorSpinner(10, result_);
    resultLayout->addWidget(resultSpinner_, 0, Qt::AlignVCenter);
    resultText_ = new TokenLabel({}, design::Token::text3, 11.5, design::FontWeight::medium, true, result_);
    resultText_->setObjectName(QStringLiteral("keyResultText"));
    resultLayout->addWidget(resultText_, 1);
    blockColumn->addWidget(result_);

    auto* guideHolder = new QWidget(block);
    auto* guideLayout = bareRow(guideHolder, 0);
    guideLayout->setContentsMargins(0, 2, 0, 0);
    guide_ = new LinkButton(QStringLiteral("How to get a free key…"), guideHolder);
    guide_->setObjectName(QStringLiteral("keyGuideButton"));
    guideLayout->addWidget(guide_);
    guideLayout->addStretch(1);
    blockColumn->addWidget(guideHolder);
    connect(guide_, &QAbstractButton::clicked, this, &TMDBKeyCard::keyGuideRequested);

    // The card's state mixes key state with the "use my own key" preference, so either signal
    // refreshes all of it.
    connect(&model_, &TessaryModel::keyStateChanged, this, &TMDBKeyCard::apply);
    connect(&model_, &TessaryModel::settingsChanged, this, &TMDBKeyCard::apply);
    apply();
}

// Only the user's edits act: the model's own changes of the draft (a stored
// key shown trimmed, a removed one emptied) have been applied by the model.
void TMDBKeyCard::keyEdited(const QString& text) {
    const std::string typed = text.toStdString();
    // The draft is recorded before the text is judged, so the model also holds half-typed keys. If
    // that leads back to apply(), showText finds the same text in the field and leaves the cursor
    // alone.
    model_.setPersonalKeyDraft(typed);
    const KeyFieldEdit edit = keyFieldEdit(typed);
    // An edit judged "keep" leaves the stored key untouched; the other kinds go on to the keyring,
    // including the emptied field that removes the key.
    if (edit.kind == KeyFieldEdit::Kind::keep) {
        return;
    }
    // The keyring's refusal is the card's to show; a closed window drops it.
    QPointer<TMDBKeyCard> guard(this);
    // An empty optional means success and shows nothing. The guard turns null when the card is
    // destroyed, and the model is reached through the card, so a late answer touches neither. A
    // failure is passed to the model as a test result and so appears in the same row as the
    // outcome of a test.
    model_.storePersonalKeyInBackground(typed, [guard](const std::optional<std::string>& failure) {
        if (TMDBKeyCard* const card = guard; card && failure) {
            card->model_.showKeyTestResult(KeyTestResult::failed(*failure));
        }
    });
}

// Derives the whole card from the model's current values through keyCardState and then pushes it
// into the widgets. It keeps no state of its own between calls, so it can run at any time and in
// any order with the signals.
void TMDBKeyCard::apply() {
    const KeyCardState state =
        keyCardState(model_.keyStatusIsReady(), model_.keyStatusLabel(), model_.settings().useOwnTMDBKey(),
                     model_.personalKeyDraft(), model_.keyTestResult());
    badge_->setLabel(qs(state.badgeText));
    badge_->setColours(state.badgeForeground, state.badgeBackground);
    design::setShown(sentence_, state.statusSentence.has_value());
    // With no sentence the label is emptied as well as hidden, so no old text stays behind in it.
    sentence_->setLabel(qs(state.statusSentence.value_or(std::string())));
    ownKey_->setValue(model_.settings().useOwnTMDBKey());
    ownKey_->subtitleLabel()->setLabel(qs(ownKeySubtitle(model_.builtInKey().has_value())));
    field_->showText(qs(model_.personalKeyDraft()));
    test_->setEnabled(state.testEnabled);
    test_->setSymbol(state.testBusy ? QString() : QStringLiteral("verified_user"));
    design::setShown(testSpinner_, state.testBusy);

    // Without a result the row is only hidden; its old symbol and text remain until the next
    // result overwrites them.
    design::setShown(result_, state.result.has_value());
    if (state.result) {
        // Symbol and spinner take turns in the same row. While testing, the spinner shows with
        // regular text; for any other kind, the symbol shows with medium text.
        const bool testing = state.result->kind == KeyResultRow::Kind::testing;
        static_cast<SymbolMark*>(resultSymbol_)->setSymbol(qs(state.result->symbol), state.result->colour);
        design::setShown(resultSymbol_, !testing);
        design::setShown(resultSpinner_, testing);
        resultText_->setLabel(qs(state.result->text));
        resultText_->setToken(state.result->colour);
        resultText_->setFont(design::font(11.5, testing ? design::FontWeight::regular : design::FontWeight::medium));
    }
}

// --- SourcesTab

SourcesTab::SourcesTab(TessaryModel& model, DesktopServices&, std::shared_ptr<Updates> updates, QWidget* parent)
    : QWidget(parent), model_(model), updates_(std::move(updates)) {
    // A reference to the model's own settings object, not a copy. The lambdas below capture it,
    // and their connections use the settings as context, so Qt drops them when the settings are
    // destroyed.
    TessarySettings& settings = model.settings();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    keyCard_ = new TMDBKeyCard(model, this);
    connect(keyCard_, &TMDBKeyCard::keyGuideRequested, this, &SourcesTab::keyGuideRequested);
    column->addWidget(keyCard_);

    auto* skip = new SettingsCard(QStringLiteral("Intro and credits"), this);
    skip->setObjectName(QStringLiteral("introAndCreditsCard"));
    skipMarkers_ = skip->addRow(new SettingToggleRow(
        QStringLiteral("Mark intros and credits in files' chapters"),
        QStringLiteral("Looks up their timings on SkipDB and, on Save, adds them as chapters flagged with Matroska's "
                       "skip type. Existing chapters stay as they are.")));
    skipMarkers_->setObjectName(QStringLiteral("lookUpSkipMarkersRow"));
    skipMarkers_->toggle()->setObjectName(QStringLiteral("lookUpSkipMarkersRowSwitch"));
    connect(skipMarkers_, &SettingToggleRow::toggled, &settings,
            [&settings](bool on) { settings.setLookUpSkipMarkers(on); });
    skip->addDivider();
    // Built once from the lookup client's base URL; apply() doesn't refresh it.
    auto* credit = skip->addRow(new TokenLabel(qs(skipDBCredit(model.skipMarkerLookup().client.baseURL())),
                                               design::Token::text3, 11, design::FontWeight::regular, true));
    credit->setObjectName(QStringLiteral("skipDBCredit"));
    column->addWidget(skip);

    auto* lookups = new SettingsCard(QStringLiteral("Lookups"), this);
    lookups->setObjectName(QStringLiteral("lookupsCard"));
    auto* languageRow = lookups->addRow(new QWidget);
    auto* languageLayout = bareRow(languageRow, 0);
    auto* languageTexts = new QVBoxLayout;
    languageTexts->setSpacing(2);
    auto* languageTitle = new TokenLabel(QStringLiteral("Metadata language"), design::Token::text, 12.5,
                                         design::FontWeight::semibold, true, languageRow);
    languageTexts->addWidget(languageTitle);
    languageTexts->addWidget(new TokenLabel(QStringLiteral("Used for titles, synopses and preferred poster language."),
                                            design::Token::text3, 11, design::FontWeight::regular, true, languageRow));
    languageLayout->addLayout(languageTexts, 1);
    languageLayout->addSpacing(8 + 12);
    language_ = new QComboBox(languageRow);
    language_->setObjectName(QStringLiteral("metadataLanguageMenu"));
    language_->setAccessibleName(QStringLiteral("Metadata language"));
    design::announceByName(language_);
    // The title labels it as well (labelled-by), where a screen reader looks too.
    languageTitle->setBuddy(language_);
    language_->setFixedWidth(195);
    // Separators take up an index in the combo box too, so positions in the box match those in the
    // menu list. Each real entry carries its language code as item data, which is what is stored
    // and searched for; the name is only shown.
    for (const LanguageMenuEntry& entry : settings::languageMenu()) {
        if (entry.isSeparator) {
            language_->insertSeparator(language_->count());
        } else {
            language_->addItem(qs(entry.name), qs(entry.code));
        }
    }
    languageLayout->addWidget(language_, 0, Qt::AlignVCenter);
    // activated fires only when the user picks an entry, not on setCurrentIndex, so apply() can't
    // write a preference back. The combo box is a child of this tab, so the connection ends with
    // it and the captured this isn't used afterwards.
    connect(language_, &QComboBox::activated, &settings, [this, &settings](int index) {
        const QString code = language_->itemData(index).toString();
        // An entry without a code, such as a separator, leaves the preference unchanged.
        if (!code.isEmpty()) {
            settings.setMetadataLanguage(code.toStdString());
        }
    });
    lookups->addDivider();
    lookupOnAdd_ = lookups->addRow(new SettingToggleRow(
        QStringLiteral("Look up files when they're added"),
        QStringLiteral("Automatically matches films and TV episodes against TMDB as soon as you drop them in.")));
    lookupOnAdd_->setObjectName(QStringLiteral("lookupOnAddRow"));
    lookupOnAdd_->toggle()->setObjectName(QStringLiteral("lookupOnAddRowSwitch"));
    connect(lookupOnAdd_, &SettingToggleRow::toggled, &settings, [&settings](bool on) { settings.setLookupOnAdd(on); });
    column->addWidget(lookups);

    auto* cache = new SettingsCard(QStringLiteral("Cache"), this);
    cache->setObjectName(QStringLiteral("cacheCard"));
    auto* cacheRow = cache->addRow(new QWidget);
    auto* cacheLayout = bareRow(cacheRow, 0);
    auto* cacheTexts = new QVBoxLayout;
    cacheTexts->setSpacing(2);
    cacheSize_ = new TokenLabel({}, design::Token::text, 12.5, design::FontWeight::semibold, false, cacheRow);
    cacheSize_->setObjectName(QStringLiteral("cacheSizeLine"));
    cacheTexts->addWidget(cacheSize_);
    cacheTexts->addWidget(new TokenLabel(
        QStringLiteral("Saved lookups and artwork, so a season or a multi-version film asks each source only once."),
        design::Token::text3, 11, design::FontWeight::regular, true, cacheRow));
    cacheLayout->addLayout(cacheTexts, 1);
    cacheLayout->addSpacing(8 + 12);
    clearCache_ = new design::DSButton(design::ButtonKind::plain, 26, false, QStringLiteral("Clear Cache"), cacheRow);
    clearCache_->setObjectName(QStringLiteral("clearCacheButton"));
    cacheLayout->addWidget(clearCache_, 0, Qt::AlignVCenter);
    connect(clearCache_, &QAbstractButton::clicked, this, &SourcesTab::clearCache);
    column->addWidget(cache);

    // Without an updater neither the card nor its row is made, and updatesRow_ stays null; apply()
    // tests the row before using it.
    if (updates_) {
        auto* updatesCard = new SettingsCard(QStringLiteral("Updates"), this);
        updatesCard->setObjectName(QStringLiteral("updatesCard"));
        updatesRow_ = updatesCard->addRow(new SettingToggleRow(
            QStringLiteral("Check for updates automatically"),
            QStringLiteral("Once a day Tessary asks tessary.app whether there is a newer version. "
                           "Tessary › Check for Updates… asks at any time.")));
        updatesRow_->setObjectName(QStringLiteral("automaticUpdatesRow"));
        connect(updatesRow_, &SettingToggleRow::toggled, this, [this](bool on) {
            updates_->setAutomaticallyChecksForUpdates(on);
            // Reads the flag back from the updater, so the switch shows what the updater holds: if
            // the flag stays off after switching on, the switch returns to off.
            updatesRow_->setValue(updates_->automaticallyChecksForUpdates());
        });
        column->addWidget(updatesCard);
    }

    // Settings changes and new cache measurements share one refresh, which rereads every value the
    // tab shows. The TMDB card has its own connections.
    connect(&settings, &TessarySettings::changed, this, &SourcesTab::apply);
    connect(&model_, &TessaryModel::cacheSizeChanged, this, &SourcesTab::apply);
    apply();
}

void SourcesTab::apply() {
    const TessarySettings& settings = model_.settings();
    skipMarkers_->setValue(settings.lookUpSkipMarkers());
    lookupOnAdd_->setValue(settings.lookupOnAdd());
    // findData gives -1 for a code that isn't in the menu, and setting index -1 leaves the box
    // with no selection; the stored preference itself isn't changed.
    const int index = language_->findData(qs(settings.metadataLanguage()));
    if (index != language_->currentIndex()) {
        language_->setCurrentIndex(index);
    }
    cacheSize_->setLabel(qs(settings::cacheSizeLine(model_.cacheSizeBytes())));
    // At 0 bytes there is nothing to clear, so the button is disabled. After a clearing, the new
    // measurement arrives through cacheSizeChanged and updates both the line and the button.
    clearCache_->setEnabled(model_.cacheSizeBytes() > 0);
    if (updatesRow_) {
        // No signal of the updater is connected here, so its flag is simply read again on each
        // refresh.
        updatesRow_->setValue(updates_->automaticallyChecksForUpdates());
    }
}

// Not tied to the window: the clearing and the measurement after it go on when
// it closes, and the model keeps the new size.
void SourcesTab::clearCache() {
    // The work captures these two pointers and not the tab, so it stays valid after the tab is
    // destroyed; it does need the model and its client to outlive it.
    TessaryModel* model = &model_;
    TMDBClient* client = &model_.tmdbClient();
    model_.runWindowWork(
        [client](std::stop_token) {
            // A failed deletion ends here, so it isn't reported as an error and doesn't leave the
            // worker as an exception.
            try {
                client->clearCache();
            } catch (const std::exception&) {
                // What could not be deleted shows in the size measured next.
            }
            // Returned after a failure as well; the follow-up ignores the value and measures the
            // cache in either case.
            return true;
        },
        [model](bool) { model->refreshCacheSize(); });
}

} // namespace tessary::settings
