#pragma once

#include "presenters/inspector/InspectorBanners.hpp"
#include "presenters/inspector/MatchBannerView.hpp"
#include "widgets/design/PacedNotice.hpp"
#include "widgets/inspector/InspectorCard.hpp"
#include "widgets/inspector/InspectorWidgetKit.hpp"

#include <QFont>
#include <QLabel>

#include <map>
#include <optional>
#include <string>
#include <utility>

class QSpacerItem;
class QTimer;

namespace tessary {

class InspectorSpinner;

// A card drawn in the banner frame of its kind.
class InspectorBannerCard : public InspectorCard {
    Q_OBJECT

public:
    using InspectorCard::InspectorCard;

protected:
    void setFrameLook(const InspectorKit::FrameLook& look);
    void paintEvent(QPaintEvent* event) override;

private:
    InspectorKit::FrameLook look_;
};

// A name on at most two lines: wrapped at the width the label is given, and cut
// with an ellipsis at the end of the second line when it needs more. Its
// accessible name is always the whole name.
class InspectorNameLabel final : public QLabel {
    Q_OBJECT

public:
    InspectorNameLabel(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
                       std::string_view colourToken);
    void setName(const QString& name);
    [[nodiscard]] const QString& name() const noexcept { return name_; }
    // The lines shown at that width of the text.
    [[nodiscard]] QStringList linesAt(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showLines();
    QString name_;
    // The lines at the last width asked for: the column's layout asks the
    // height for the same width several times a turn, and each answer shapes
    // the whole name.
    mutable std::optional<std::pair<int, QStringList>> lines_;
};

// The file name, its badge and what was read from the file.
class InspectorHeaderCard final : public InspectorCard {
    Q_OBJECT

public:
    InspectorHeaderCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] InspectorNameLabel& fileName() const noexcept { return *fileName_; }
    [[nodiscard]] InspectorKit::Badge& badge() const noexcept { return *badge_; }
    [[nodiscard]] QLabel& subtitle() const noexcept { return *subtitle_; }
    [[nodiscard]] QLabel& nameNote() const noexcept { return *nameNote_; }

private:
    InspectorNameLabel* fileName_;
    InspectorKit::Badge* badge_;
    QLabel* subtitle_;
    QLabel* nameNote_;
};

class InspectorReadingCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorReadingCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem&) override {}
};

class InspectorWritingCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorWritingCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] QLabel& stage() const noexcept { return *stage_; }
    [[nodiscard]] QLabel& notice() const noexcept { return *notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* stage_;
    // The percentage is painted in a space of the row, not a label: the bar's
    // value tells it to assistive technology, and a label would tell each new
    // text too, and its coming and going with the card.
    QSpacerItem* percentSpace_;
    QFont percentFont_;
    QString percentText_;
    design::Bar* bar_;
    QLabel* notice_;
    // The spinner is painted too: the bar tells that the write goes on, and a
    // widget of its own would tell its coming and going with the card's.
    QSpacerItem* spinnerSpace_;
    QTimer* spinnerTurns_;
    int spinnerStep_ = 0;
    // Each step of a save told once, never its counts (WriteStageText).
    design::PacedNotice* stageWords_;
};

class InspectorFinishedCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorFinishedCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] QLabel& title() const noexcept { return *title_; }
    [[nodiscard]] QLabel& detail() const noexcept { return *detail_; }
    [[nodiscard]] design::DSButton& reveal() const noexcept { return *reveal_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FinishedBannerView view_;
    // The mark is painted: the title beside it says it all, and a widget of its
    // own would tell its coming and going with the card's.
    QSpacerItem* markSpace_;
    QLabel* title_;
    QLabel* detail_;
    design::DSButton* reveal_;
};

class InspectorErrorCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorErrorCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] QLabel& title() const noexcept { return *title_; }
    [[nodiscard]] QLabel& message() const noexcept { return *message_; }
    [[nodiscard]] design::DSButton& copyDetails() const noexcept { return *copy_; }
    [[nodiscard]] design::DSButton& reveal() const noexcept { return *reveal_; }
    [[nodiscard]] design::DSButton& tryAgain() const noexcept { return *tryAgain_; }

private:
    ErrorBannerView view_;
    QLabel* title_;
    QLabel* message_;
    design::DSButton* copy_;
    design::DSButton* reveal_;
    design::DSButton* tryAgain_;
};

class InspectorExtraInfoCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorExtraInfoCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    [[nodiscard]] QLabel& sentence() const noexcept { return *sentence_; }

private:
    QLabel* sentence_;
};

// The file's TMDB match and the next step it offers.
class InspectorMatchCard final : public InspectorBannerCard {
    Q_OBJECT

public:
    InspectorMatchCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] const MatchBannerView& view() const noexcept { return view_; }
    [[nodiscard]] InspectorKit::Chip& chip() const noexcept { return *chip_; }
    [[nodiscard]] QLabel& text() const noexcept { return *text_; }
    [[nodiscard]] QLabel& suggested() const noexcept { return *suggested_; }
    [[nodiscard]] QLabel& overview() const noexcept { return *overview_; }
    // The button of that action; hidden when the banner does not offer it.
    [[nodiscard]] QAbstractButton& button(MatchBannerButton::Action action) const;

private:
    void act(MatchBannerButton::Action action);

    MatchBannerView view_;
    bool applied_ = false;
    InspectorSpinner* spinner_;
    InspectorKit::Chip* chip_;
    QLabel* text_;
    QLabel* logo_;
    QWidget* secondRow_;
    QLabel* suggested_;
    QLabel* overview_;
    InspectorSpinner* useSpinner_;
    std::map<MatchBannerButton::Action, QAbstractButton*> buttons_;
    // A check-match banner carries its two buttons on its second row.
    design::DSButton* checkChange_;
    design::DSButton* useThis_;
};

} // namespace tessary
