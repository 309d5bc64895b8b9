#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;

namespace tessary {

class DesktopServices;
class InspectorSpinner;
class TessaryModel;

namespace design {
class Chip;
class DSButton;
} // namespace design

namespace settings {

class SettingToggleRow;
class SettingsCard;
class TokenLabel;
class Updates;

// A borderless text button (12 px medium, accentText) with a focus ring.
class LinkButton final : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& title, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A masked, borderless key field in a monospaced font on a controlBg plate with
// a line outline (radius 6). Return does nothing: the field has no submit.
class KeyField final : public QWidget {
    Q_OBJECT

public:
    KeyField(double fontSize, int height, int horizontalPadding, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* edit() const noexcept { return edit_; }
    // Sets the text unless the field already holds it (a focused field is never
    // rewritten with its own value, so its cursor stays).
    void showText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    QLineEdit* edit_;
};

// The "TMDB" card: which key lookups use, the personal key field (stored on
// each well-formed edit, removed when emptied), its test and the guide's link.
class TMDBKeyCard final : public QWidget {
    Q_OBJECT

public:
    TMDBKeyCard(TessaryModel& model, QWidget* parent = nullptr);

    [[nodiscard]] design::Chip* badge() const noexcept { return badge_; }
    [[nodiscard]] TokenLabel* statusSentence() const noexcept { return sentence_; }
    [[nodiscard]] SettingToggleRow* ownKeyRow() const noexcept { return ownKey_; }
    [[nodiscard]] QLineEdit* keyField() const noexcept { return field_->edit(); }
    [[nodiscard]] design::DSButton* testButton() const noexcept { return test_; }
    [[nodiscard]] QWidget* resultRow() const noexcept { return result_; }
    [[nodiscard]] TokenLabel* resultText() const noexcept { return resultText_; }
    [[nodiscard]] LinkButton* guideButton() const noexcept { return guide_; }

signals:
    void keyGuideRequested();

private:
    void apply();
    void keyEdited(const QString& text);

    TessaryModel& model_;
    design::Chip* badge_ = nullptr;
    TokenLabel* sentence_ = nullptr;
    SettingToggleRow* ownKey_ = nullptr;
    KeyField* field_ = nullptr;
    design::DSButton* test_ = nullptr;
    InspectorSpinner* testSpinner_ = nullptr;
    QWidget* result_ = nullptr;
    QWidget* resultSymbol_ = nullptr;
    InspectorSpinner* resultSpinner_ = nullptr;
    TokenLabel* resultText_ = nullptr;
    LinkButton* guide_ = nullptr;
};

// The Sources tab: the TMDB card, "Intro and credits", "Lookups", "Cache" and,
// with an updater, "Updates". Every control writes one preference (or the
// updater's own flag); clearing the cache runs on a worker and measures again.
class SourcesTab final : public QWidget {
    Q_OBJECT

public:
    SourcesTab(TessaryModel& model, DesktopServices& desktop, std::shared_ptr<Updates> updates,
               QWidget* parent = nullptr);

    [[nodiscard]] TMDBKeyCard* keyCard() const noexcept { return keyCard_; }
    [[nodiscard]] SettingToggleRow* skipMarkersRow() const noexcept { return skipMarkers_; }
    [[nodiscard]] QComboBox* languageMenu() const noexcept { return language_; }
    [[nodiscard]] SettingToggleRow* lookupOnAddRow() const noexcept { return lookupOnAdd_; }
    [[nodiscard]] TokenLabel* cacheSizeLine() const noexcept { return cacheSize_; }
    [[nodiscard]] design::DSButton* clearCacheButton() const noexcept { return clearCache_; }
    [[nodiscard]] SettingToggleRow* updatesRow() const noexcept { return updatesRow_; }

signals:
    void keyGuideRequested();

private:
    void apply();
    void clearCache();

    TessaryModel& model_;
    std::shared_ptr<Updates> updates_;
    TMDBKeyCard* keyCard_ = nullptr;
    SettingToggleRow* skipMarkers_ = nullptr;
    QComboBox* language_ = nullptr;
    SettingToggleRow* lookupOnAdd_ = nullptr;
    TokenLabel* cacheSize_ = nullptr;
    design::DSButton* clearCache_ = nullptr;
    SettingToggleRow* updatesRow_ = nullptr;
};

} // namespace settings
} // namespace tessary
