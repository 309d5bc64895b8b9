/*
 * Builds a settings tab of three cards holding switches, a check box and two radio rows, and keeps
 * them in step with one settings object. A user's change goes from the control to a setter of
 * TessarySettings; the changed signal then brings it back through apply(), which reads the values
 * again and sets the controls. The settings decide and the controls merely show them. apply() also
 * works out which sidecar rows are visible, so the constructor calls it last, once the controls
 * exist.
 */
#include "widgets/settings/WritingTab.hpp"

#include "presenters/settings/WritingTabState.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/settings/SettingsControls.hpp"

#include "model/TessaryModel.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary::settings {

namespace {

// Adds one switch row to a card and ties it to a setter passed as a member-function pointer. The
// row gets objectName and the switch inside it the same name plus "Switch", so
// "writeSidecarNFORow" also gives "writeSidecarNFORowSwitch". No value is set here; the
// constructor's closing apply() does that.
SettingToggleRow* toggle(SettingsCard* card, const char* objectName, const char* title, const char* subtitle,
                         void (TessarySettings::*set)(bool), TessarySettings& settings) {
    auto* row = card->addRow(new SettingToggleRow(QString::fromUtf8(title), QString::fromUtf8(subtitle)));
    row->setObjectName(QString::fromLatin1(objectName));
    row->toggle()->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Switch"));
    // The settings object is the connection's context, so Qt drops the connection when either the
    // row or the settings goes, and the captured reference is not used after that.
    QObject::connect(row, &SettingToggleRow::toggled, &settings, [&settings, set](bool on) { (settings.*set)(on); });
    return row;
}

// Keeps the check box's label in text2 across appearance changes.
class TokenCheckBox final : public QCheckBox {
public:
    TokenCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
        setFont(design::font(12));
        applyColour();
    }

protected:
    void changeEvent(QEvent* event) override {
        // The base class reacts to the event first; the label colour is put back after it.
        QCheckBox::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) {
            applyColour();
        }
    }

private:
    void applyColour() {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, T::text2());
        // Setting a palette can bring another PaletteChange event, which leads back here through
        // changeEvent(). Comparing first ends that loop, because on the second pass the colour
        // already matches.
        if (colours != palette()) {
            setPalette(colours);
        }
    }
};

} // namespace

// Builds the cards from top to bottom in the order they are shown. Members are kept for the
// widgets that apply() updates or an accessor hands out; the other cards, layouts and holders stay
// local.
WritingTab::WritingTab(TessaryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    TessarySettings& settings = model.settings();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* inside = new SettingsCard(QStringLiteral("Inside the MKV file"), this);
    inside->setObjectName(QStringLiteral("insideMKVCard"));
    embeddedTags_ = toggle(inside, "writeEmbeddedTagsRow", "Write details inside the MKV file",
                           "Writes full series, season, episode and film details, file title, player compatibility "
                           "copies and Kodi metadata.",
                           &TessarySettings::setWriteEmbeddedTags, settings);
    inside->addDivider();
    embeddedArtwork_ = toggle(inside, "writeEmbeddedArtworkRow", "Embed artwork inside the MKV file",
                              "Adds cover artwork in multi-app order (ends with a small copy for VLC; episodes embed "
                              "landscape stills only).",
                              &TessarySettings::setWriteEmbeddedArtwork, settings);
    column->addWidget(inside);

    sidecarCard_ = new SettingsCard(QStringLiteral("Sidecar files beside the video"), this);
    sidecarCard_->setObjectName(QStringLiteral("sidecarCard"));
    sidecarNFO_ = toggle(sidecarCard_, "writeSidecarNFORow", "Write NFO files",
                         "Creates film, series, season and episode NFOs for Plex (1.43.1+), Kodi, Jellyfin, Emby and "
                         "Infuse. Skips extras automatically.",
                         &TessarySettings::setWriteSidecarNFO, settings);
    sidecarCard_->addDivider();
    sidecarArtwork_ = toggle(sidecarCard_, "writeSidecarArtworkRow", "Write sidecar artwork images",
                             "Saves posters, backdrops, clear logos and episode stills using names read by Plex, "
                             "Jellyfin, Emby, Kodi and Infuse.",
                             &TessarySettings::setWriteSidecarArtwork, settings);
    // The check box sits in a holder because apply() hides the row through
    // folderAndSquare_->parentWidget(). Putting another widget between the two would make it hide
    // that one instead and leave the row's space behind.
    auto* checkHolder = sidecarCard_->addRow(new QWidget);
    auto* checkLayout = new QHBoxLayout(checkHolder);
    checkLayout->setContentsMargins(4, 0, 0, 0);
    folderAndSquare_ = new TokenCheckBox(QStringLiteral("Also save folder.jpg and square.jpg for films"), checkHolder);
    folderAndSquare_->setObjectName(QStringLiteral("folderAndSquareCheck"));
    checkLayout->addWidget(folderAndSquare_);
    checkLayout->addStretch();
    checkHolder->setObjectName(QStringLiteral("folderAndSquareRow"));
    // Qt emits clicked for the user's action but not for setChecked(), so apply() can set the box
    // without writing the value back to the settings.
    connect(folderAndSquare_, &QCheckBox::clicked, &settings,
            [&settings](bool on) { settings.setWriteOptionalFolderAndSquareArt(on); });
    // Kept as a member because it is hidden together with the film naming row below it. Left
    // visible without that row, it would stand directly above the next divider.
    filmNamingDivider_ = sidecarCard_->addDivider();
    filmNaming_ = toggle(sidecarCard_, "nameFilmSidecarsAfterVideoRow", "Name a film's sidecars after the video file",
                         "Off: a film in its own folder gets movie.nfo, poster.jpg, fanart.jpg and the rest, which "
                         "keep working when Radarr renames the film. On: the video's name, for Kodi without “movies "
                         "are in separate folders” and for Infuse's NFOs. A folder with more than one film, such as "
                         "two editions, always uses the video's name.",
                         &TessarySettings::setNameFilmSidecarsAfterVideo, settings);
    sidecarCard_->addDivider();
    replaceSidecars_ = toggle(sidecarCard_, "overwriteExistingSidecarsRow", "Replace sidecar files that already exist",
                              "Off by default so NFOs or images you created yourself are left untouched unless you "
                              "choose to replace them.",
                              &TessarySettings::setOverwriteExistingSidecars, settings);
    column->addWidget(sidecarCard_);

    // Used for both the card and the choice group, so that the two carry the same words.
    const QString savingTitle = QStringLiteral("How MKV files are saved");
    auto* saving = new SettingsCard(savingTitle, this);
    saving->setObjectName(QStringLiteral("saveModeCard"));
    auto* choices = saving->addRow(new QWidget);
    auto* choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(10);
    inPlace_ = new ChoiceRow(QStringLiteral("Update file in place"),
                             QStringLiteral("Fast even on network drives. Never touches video or audio packets, and "
                                            "stores a local recovery backup until verified."),
                             choices);
    inPlace_->setObjectName(QStringLiteral("saveInPlaceRow"));
    newCopy_ = new ChoiceRow(QStringLiteral("Save as a new copy beside the original"),
                             QStringLiteral("Writes a copy with the new details next to your video file. The original "
                                            "file is never opened for writing."),
                             choices);
    newCopy_->setObjectName(QStringLiteral("saveNewCopyRow"));
    choiceColumn->addWidget(inPlace_);
    choiceColumn->addWidget(newCopy_);
    auto* modes = new design::ChoiceGroup(choices, design::ChoiceKind::radio, savingTitle);
    modes->addOption(inPlace_);
    modes->addOption(newCopy_);
    // A click stores the mode and does not select the row itself; the selection follows when the
    // changed signal runs apply().
    connect(inPlace_, &QAbstractButton::clicked, &settings, [&settings] { settings.setSaveMode(SaveMode::inPlace); });
    connect(newCopy_, &QAbstractButton::clicked, &settings, [&settings] { settings.setSaveMode(SaveMode::newCopy); });
    column->addWidget(saving);

    // The first apply() has to come after the controls are made, since it uses their pointers,
    // which are null until then.
    connect(&settings, &TessarySettings::changed, this, &WritingTab::apply);
    apply();
}

// Searches the tab's descendants for a name given to toggle() above, such as
// "writeEmbeddedTagsRow". The result is null when no switch row has that name.
SettingToggleRow* WritingTab::toggleRow(const char* objectName) const {
    return findChild<SettingToggleRow*>(QString::fromLatin1(objectName));
}

// Copies the settings into the controls, then shows or hides the rows that depend on them. It runs
// after changes made by this tab as well as by others, so repeating it with unchanged settings
// must have no effect.
void WritingTab::apply() {
    const TessarySettings& settings = model_.settings();
    embeddedTags_->setValue(settings.writeEmbeddedTags());
    embeddedArtwork_->setValue(settings.writeEmbeddedArtwork());
    sidecarNFO_->setValue(settings.writeSidecarNFO());
    sidecarArtwork_->setValue(settings.writeSidecarArtwork());
    if (folderAndSquare_->isChecked() != settings.writeOptionalFolderAndSquareArt()) {
        folderAndSquare_->setChecked(settings.writeOptionalFolderAndSquareArt());
    }
    filmNaming_->setValue(settings.nameFilmSidecarsAfterVideo());
    replaceSidecars_->setValue(settings.overwriteExistingSidecars());
    // Both rows are compared with the one stored mode, so they cannot both be selected: with
    // newCopy stored, inPlace_ gets false and newCopy_ gets true.
    inPlace_->setSelected(settings.saveMode() == SaveMode::inPlace);
    newCopy_->setSelected(settings.saveMode() == SaveMode::newCopy);

    // Visibility depends on the two sidecar switches alone. The values above are set whether or
    // not a row is shown, so a row that comes back already has the current setting.
    const auto rows = sidecarRows(settings.writeSidecarNFO(), settings.writeSidecarArtwork());
    const auto has = [&rows](SidecarRow row) { return std::ranges::find(rows, row) != rows.end(); };
    design::setShown(folderAndSquare_->parentWidget(), has(SidecarRow::folderAndSquareCheck));
    design::setShown(filmNamingDivider_, has(SidecarRow::filmNamingSwitch));
    design::setShown(filmNaming_, has(SidecarRow::filmNamingSwitch));
}

} // namespace tessary::settings
