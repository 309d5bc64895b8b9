/*
 * Builds the window-modal sheet that leads the user through getting a TMDB key, testing it and
 * saving it. The constructor lays out the header, the three steps, the result row and the footer,
 * then fills the field from the model's draft. After that, edits of the field and the model's key
 * state signal both lead to apply, which works out the buttons and the result row afresh from the
 * field's text and the last test result. Saving hands the text to the model and waits for its
 * callback: success closes the sheet, and failure appears in the result row and leaves the sheet
 * open.
 */
#include "widgets/settings/KeyGuideSheet.hpp"

#include "presenters/settings/SourcesTabState.hpp"
#include "widgets/design/CardFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/ShellTexts.hpp"
#include "widgets/design/SvgLogo.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/settings/SettingsControls.hpp"
#include "widgets/settings/SettingsMarks.hpp"
#include "widgets/settings/SourcesTab.hpp"

#include "model/TessaryModel.hpp"

#include "Shell/AppNotices.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary::settings {

namespace {

using design::qs;

// A band filled with a token and a rowLine along one edge.
class Band final : public QWidget {
public:
    Band(design::Token fill, bool lineAtTop, QWidget* parent) : QWidget(parent), fill_(fill), lineAtTop_(lineAtTop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), design::colour(fill_));
        // The line is one pixel high inside the band: at y 0 for a top line, or at y 49 for a
        // bottom line in a band 50 px high. The bands' layouts add one pixel of margin on that
        // side for it.
        painter.fillRect(QRect(0, lineAtTop_ ? 0 : height() - 1, width(), 1), T::rowLine());
    }

private:
    design::Token fill_;
    bool lineAtTop_;
};

// The step's number in a blueChipBg circle.
class StepNumber final : public QWidget {
public:
    // The fixed square size is what makes the ellipse a circle, whatever room the row has.
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(T::blueChipBg());
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(design::font(12, QFont::Bold));
        painter.setPen(T::blueChipFg());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// Puts the number beside a column of title and content. The content may be made without a parent,
// as the callers here do; the row adopts it and deletes it along with itself.
QWidget* stepRow(int number, const QString& title, QWidget* content, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Aligned to the top so that the number stays beside the title when the content is several
    // lines high.
    layout->addWidget(new StepNumber(number, row), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new TokenLabel(title, design::Token::text, 13, design::FontWeight::semibold, true, row));
    content->setParent(row);
    column->addWidget(content);
    layout->addLayout(column, 1);
    return row;
}

} // namespace

// The desktop services are captured by reference in a click handler and the model is kept as a
// reference, so both must outlive the sheet. The widgets are all made before the signals are
// connected, because apply touches most of them.
KeyGuideSheet::KeyGuideSheet(TessaryModel& model, DesktopServices& desktop, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("keyGuideSheet"));
    setWindowTitle(QStringLiteral("Use Your Own Free TMDB Key"));
    design::closeWithWindowKeys(this);
    // Blocks the parent window while the sheet is open, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(620);
    setAutoFillBackground(true);
    QPalette background = palette();
    // Works together with the auto-fill above: Qt fills the sheet with the palette's Window
    // colour, which here becomes the design's.
    background.setColor(QPalette::Window, T::window());
    setPalette(background);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The layout sets the dialog's size from its contents, so the sheet grows when the result row
    // appears and shrinks again when it goes.
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new Band(design::Token::chrome, false, this);
    auto* headerLayout = new QVBoxLayout(header);
    // The extra pixel at the bottom is for the band's line.
    headerLayout->setContentsMargins(20, 14, 20, 14 + 1);
    headerLayout->setSpacing(2);
    headerLayout->addWidget(new TokenLabel(QStringLiteral("Use Your Own Free TMDB Key"), design::Token::text, 15,
                                           design::FontWeight::semibold, false, header));
    headerLayout->addWidget(new TokenLabel(QStringLiteral("Takes two minutes and gives you your own personal rate limit."),
                                           design::Token::text3, 12, design::FontWeight::regular, false, header));
    root->addWidget(header);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 20, 20, 20);
    bodyLayout->setSpacing(14);

    auto* steps = new design::CardFrame(10, design::Token::cardLine, design::Token::subtle, body);
    steps->setObjectName(QStringLiteral("keyGuideSteps"));
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(16, 16, 16, 16);
    stepsLayout->setSpacing(14);

    auto* one = new QWidget;
    auto* oneLayout = new QHBoxLayout(one);
    oneLayout->setContentsMargins(0, 0, 0, 0);
    oneLayout->setSpacing(0);
    oneLayout->addWidget(new TokenLabel(
                             QStringLiteral("Accounts on The Movie Database are free and only need an email address."),
                             design::Token::text3, 12, design::FontWeight::regular, true, one),
                         1);
    oneLayout->addSpacing(10);
    openSettings_ = new design::DSButton(design::ButtonKind::plain, 26, false, QStringLiteral("Open TMDB API Settings"), one);
    openSettings_->setObjectName(QStringLiteral("openTMDBSettingsButton"));
    openSettings_->setSymbol(QStringLiteral("open_in_new"));
    openSettings_->setToolTip(qs(guideOpenSettingsTooltip()));
    oneLayout->addWidget(openSettings_, 0, Qt::AlignVCenter);
    connect(openSettings_, &QAbstractButton::clicked, this, [&desktop] {
        // The address is a view with a length, so the size is passed along rather than relying on
        // a terminating null.
        desktop.openAddress(QString::fromUtf8(tmdbAPISettingsAddress.data(),
                                              static_cast<qsizetype>(tmdbAPISettingsAddress.size())));
    });
    stepsLayout->addWidget(stepRow(1, qs(guideStepOneTitle()), one, steps));
    stepsLayout->addWidget(new SettingsDivider(steps));

    auto* twoNote = new TokenLabel(QStringLiteral("Open Settings › API in your TMDB account, choose Developer, accept the "
                                                  "non-commercial terms, and describe it as “Personal media library”."),
                                   design::Token::text3, 12, design::FontWeight::regular, true);
    stepsLayout->addWidget(stepRow(
        2, QStringLiteral("Settings › API: request a Developer key for personal, non-commercial use"), twoNote, steps));
    stepsLayout->addWidget(new SettingsDivider(steps));

    auto* three = new QWidget;
    auto* threeLayout = new QVBoxLayout(three);
    threeLayout->setContentsMargins(0, 0, 0, 0);
    threeLayout->setSpacing(8);
    threeLayout->addWidget(new TokenLabel(QStringLiteral("Stored in your keyring and sent only to TMDB."),
                                          design::Token::text3, 11.5, design::FontWeight::regular, true, three));
    auto* keyRow = new QWidget(three);
    auto* keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(8);
    field_ = new KeyField(12, 30, 10, keyRow);
    field_->edit()->setObjectName(QStringLiteral("guideKeyField"));
    keyLayout->addWidget(field_, 1);
    test_ = new design::DSButton(design::ButtonKind::plain, 30, false, {}, keyRow);
    test_->setObjectName(QStringLiteral("guideTestKeyButton"));
    test_->setSymbol(QStringLiteral("verified_user"));
    test_->setToolTip(QStringLiteral("Test this key with TMDB"));
    // The button has no text, so assistive tools need this name; it also stays the same while the
    // symbol is swapped for the spinner.
    test_->setFixedAccessibleName(QStringLiteral("Test key"));
    // Keeps the button from collapsing when apply clears its symbol during a test.
    test_->setMinimumWidth(38);
    // A layout inside the button centres the spinner where the symbol was, and needs no resize
    // handling.
    auto* testLayout = new QHBoxLayout(test_);
    testLayout->setContentsMargins(0, 0, 0, 0);
    testSpinner_ = new InspectorSpinner(13, test_);
    testSpinner_->hide();
    testLayout->addWidget(testSpinner_, 0, Qt::AlignCenter);
    keyLayout->addWidget(test_);
    threeLayout->addWidget(keyRow);
    stepsLayout->addWidget(stepRow(
        3, QStringLiteral("Copy the API Read Access Token (or the API Key), paste it here and test it"), three, steps));
    bodyLayout->addWidget(steps);

    // These colours are just a start: apply sets the colours, text and symbol from the current
    // result, and hides the card when there is none.
    result_ = new design::CardFrame(10, design::Token::cardLine, design::Token::subtle, body);
    result_->setObjectName(QStringLiteral("guideResultRow"));
    auto* resultLayout = new QHBoxLayout(result_);
    resultLayout->setContentsMargins(12, 9, 12, 9);
    resultLayout->setSpacing(9);
    resultSymbol_ = new SymbolMark(13, result_);
    resultLayout->addWidget(resultSymbol_, 0, Qt::AlignVCenter);
    // The spinner and the symbol share one place at the start of the row; apply shows one and
    // hides the other.
    resultSpinner_ = new InspectorSpinner(12, result_);
    resultLayout->addWidget(resultSpinner_, 0, Qt::AlignVCenter);
    resultText_ = new TokenLabel({}, design::Token::text3, 12, design::FontWeight::medium, true, result_);
    resultText_->setObjectName(QStringLiteral("guideResultText"));
    resultLayout->addWidget(resultText_, 1);
    bodyLayout->addWidget(result_);

    auto* attribution = new QWidget(body);
    auto* attributionLayout = new QHBoxLayout(attribution);
    attributionLayout->setContentsMargins(0, 2, 0, 0);
    attributionLayout->setSpacing(10);
    auto* logo = new SvgLogo(QString::fromLatin1(ShellTexts::tmdbLongLogo), 11, attribution);
    logo->setObjectName(QStringLiteral("guideTMDBLogo"));
    logo->setAccessibleName(QStringLiteral("The Movie Database"));
    attributionLayout->addWidget(logo, 0, Qt::AlignVCenter);
    attributionLayout->addWidget(new TokenLabel(qs(AppNotices::tmdbAttributionNotice()), design::Token::text3, 11,
                                                design::FontWeight::regular, true, attribution),
                                 1);
    bodyLayout->addWidget(attribution);
    root->addWidget(body);

    auto* footer = new Band(design::Token::subtle, true, this);
    auto* footerLayout = new QHBoxLayout(footer);
    // The extra pixel is at the top here, since the footer's line is along its upper edge.
    footerLayout->setContentsMargins(20, 12 + 1, 20, 12);
    footerLayout->setSpacing(10);
    footerLayout->addStretch(1);
    cancel_ = new design::DSButton(design::ButtonKind::plain, 28, false, QStringLiteral("Cancel"), footer);
    cancel_->setObjectName(QStringLiteral("guideCancelButton"));
    save_ = new design::DSButton(design::ButtonKind::primary, 28, false, QStringLiteral("Save Key"), footer);
    save_->setObjectName(QStringLiteral("guideSaveButton"));
    footerLayout->addWidget(cancel_);
    footerLayout->addWidget(save_);
    root->addWidget(footer);

    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(save_, &QAbstractButton::clicked, this, &KeyGuideSheet::save);
    // Tests the text now in the field, saved or not. The outcome is not returned here; it arrives
    // through keyStateChanged, which runs apply.
    connect(test_, &QAbstractButton::clicked, this,
            [this] { model_.testPersonalKey(field_->edit()->text().toStdString(), false); });
    // textChanged also fires when code sets the text, unlike textEdited, so the buttons follow
    // both typing and filling in.
    connect(field_->edit(), &QLineEdit::textChanged, this, &KeyGuideSheet::apply);
    connect(&model_, &TessaryModel::keyStateChanged, this, &KeyGuideSheet::apply);

    // Every showing starts from the key the model holds, as it is written there.
    field_->showText(qs(model_.personalKeyDraft()));
    // Needed even though the field's signal is connected: an empty draft leaves the empty field
    // unchanged, no textChanged comes, and the buttons and result row would keep their initial
    // state.
    apply();
}

// Reads the whole state anew and keeps nothing between calls, so it may run any number of times
// and from either signal. It never writes to the field, so an edit cannot loop back through
// textChanged.
void KeyGuideSheet::apply() {
    const std::string input = field_->edit()->text().toStdString();
    const KeyGuideButtons buttons = keyGuideButtons(input, model_.keyTestResult());
    test_->setEnabled(buttons.testEnabled);
    test_->setSymbol(buttons.testBusy ? QString() : QStringLiteral("verified_user"));
    design::setShown(testSpinner_, buttons.testBusy);
    // A save under way overrules the key rules: even a key that may be saved leaves the button
    // disabled until the callback clears saving_.
    save_->setEnabled(buttons.saveEnabled && !saving_);

    const auto row = keyResultRow(model_.keyTestResult(), KeyResultPlace::guide);
    // Without a result the card is hidden and its old contents stay in it; they are rewritten
    // below the next time there is a row.
    design::setShown(result_, row.has_value());
    if (row) {
        // A running test shows the spinner and regular text. Other kinds show their symbol and
        // medium text, in the colour the row gives.
        const bool testing = row->kind == KeyResultRow::Kind::testing;
        result_->setColours(row->cardLine, design::Ink(row->cardFill, row->cardFillOpacity));
        resultSymbol_->setSymbol(qs(row->symbol), row->colour);
        design::setShown(resultSymbol_, !testing);
        design::setShown(resultSpinner_, testing);
        resultText_->setLabel(qs(row->text));
        resultText_->setToken(row->colour);
        resultText_->setFont(design::font(12, testing ? design::FontWeight::regular : design::FontWeight::medium));
    }
}

// Asks the same rule that drives the button again instead of relying on its state, and does
// nothing while an earlier save is pending, so one key is not stored twice at once.
void KeyGuideSheet::save() {
    if (!keyGuideButtons(field_->edit()->text().toStdString(), model_.keyTestResult()).saveEnabled || saving_) {
        return;
    }
    saving_ = true;
    // Must come after saving_ is set: this is what disables Save at once, before the storing
    // begins.
    apply();
    // The callback may come after the sheet has been destroyed. The QPointer turns null then, and
    // the callback leaves without touching the sheet; a captured this would dangle.
    QPointer<KeyGuideSheet> guard(this);
    model_.storePersonalKeyInBackground(field_->edit()->text().toStdString(),
                                        [guard](const std::optional<std::string>& failure) {
                                            KeyGuideSheet* const sheet = guard;
                                            if (!sheet) {
                                                return;
                                            }
                                            // Cleared before anything below can lead to apply,
                                            // which would otherwise still see a save under way and
                                            // keep Save disabled.
                                            sheet->saving_ = false;
                                            if (failure) {
                                                // A storage failure is shown as a failed test
                                                // result, so it uses the same row and colours as a
                                                // key that did not pass. The typed key stays in the
                                                // field for another try.
                                                sheet->model_.showKeyTestResult(KeyTestResult::failed(*failure));
                                                // Called directly so that the cleared saving_
                                                // reaches the button whether or not the model
                                                // signals a change.
                                                sheet->apply();
                                                return;
                                            }
                                            // An empty optional means the key was stored, so the
                                            // sheet closes with the accepted result, which sets it
                                            // apart from Cancel's reject.
                                            sheet->accept();
                                        });
}

// The field has no submit, and the sheet no default button.
void KeyGuideSheet::keyPressEvent(QKeyEvent* event) {
    // Covers both the main Return key and the keypad's Enter. Accepting the event keeps it from
    // QDialog, which answers these keys by clicking a default button, and from the parent. Other
    // keys go on to QDialog, where Escape rejects the sheet.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tessary::settings
