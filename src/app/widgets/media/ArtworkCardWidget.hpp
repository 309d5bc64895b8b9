#pragma once

#include "presenters/media/ArtworkCard.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/inspector/InspectorCard.hpp"

#include "Platform/UUID.hpp"

#include <QFrame>
#include <QLabel>

#include <optional>
#include <string>
#include <vector>

class QGridLayout;

namespace tessary {

namespace design {
class DSButton;
}
class ArtworkCardWidget;
class Executor;
using WorkLane = Executor;

// The thumbnail of one slot: its picture (or fallback) over the aspect's
// backdrop, decoded as a job of the lane (the model's computing lane).
class ArtworkThumbnail final : public QWidget {
public:
    ArtworkThumbnail(WorkLane& decodes, QWidget* parent);
    void apply(ArtworkCard::ThumbAspect aspect, const ArtworkAsset* shown, bool ownPicture);
    [[nodiscard]] bool showsPicture() const noexcept { return !image_.isNull(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int pixels = 240;
    // Whether the picture shown changed.
    bool showImage(QImage image);

    WorkLane& decodes_;
    ArtworkCard::ThumbAspect aspect_ = ArtworkCard::ThumbAspect::landscape;
    QImage image_;
    QString wanted_; // the cache key of the picture to show; empty for none
    bool ownPicture_ = false;
};

// A slot's second line: while it is one line at most (a picture's size line), the
// text is cut short with "…" to the width the row gives and asks for no width of its
// own, so a long line never widens its column; otherwise it wraps.
class ArtworkLineLabel final : public design::MeasuredLabel {
public:
    using MeasuredLabel::MeasuredLabel;
    void setOneLine(bool oneLine);
    [[nodiscard]] bool isOneLine() const noexcept { return oneLine_; }
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The text as drawn: text() itself unless it is cut short.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool oneLine_ = false;
};

// One picture slot: thumbnail, texts, buttons, and a drop target for picture files.
class ArtworkSlotRow final : public QFrame {
public:
    ArtworkSlotRow(ArtworkCardWidget& card, QWidget* parent);
    void apply(const ArtworkCard::Slot& slot, const ArtworkCard::SlotView& view, bool targeted);

    [[nodiscard]] const ArtworkCard::Slot& slot() const noexcept { return slot_; }
    [[nodiscard]] bool isTargeted() const noexcept { return targeted_; }
    [[nodiscard]] ArtworkThumbnail* thumbnail() const noexcept { return thumbnail_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ArtworkCardWidget& card_;
    ArtworkCard::Slot slot_{};
    bool targeted_ = false;
    bool acceptsDrops_ = false;
    ArtworkThumbnail* thumbnail_;
    QLabel* title_;
    QLabel* badge_;
    ArtworkLineLabel* secondLine_;
    QLabel* subtitle_;
    design::DSButton* tmdb_;
    design::DSButton* choose_;
    design::DSButton* remove_;
};

// The artwork card of the shown file: its slots in a two-column grid.
class ArtworkCardWidget final : public InspectorSectionCard {
public:
    ArtworkCardWidget(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    // The rows of the slots no file shown so far had, one a call, named.
    bool makePartAhead() override;
    [[nodiscard]] bool hasPartsAhead() const override { return !ahead_.empty(); }
    // The height its wrapped texts take at its preferred width.
    [[nodiscard]] QSize sizeHint() const override;

    [[nodiscard]] ArtworkSlotRow* row(const std::string& tabID) const;
    [[nodiscard]] std::size_t rowCount() const noexcept { return rows_.size(); }

private:
    friend class ArtworkSlotRow;
    void equaliseColumns();
    void setTargeted(std::optional<std::string> tabID);
    void chooseImage(const ArtworkCard::Slot& slot);
    void routeFile(const std::filesystem::path& file, const ArtworkCard::Slot& slot);
    ArtworkSlotRow* makeRow(const ArtworkCard::Slot& slot);

    QGridLayout* grid_;
    // The rows of the shown file's slots, in order; made_ holds every row made.
    std::vector<ArtworkSlotRow*> rows_;
    std::vector<ArtworkSlotRow*> made_;
    // The slots of every kind whose rows are not made yet.
    std::vector<ArtworkCard::Slot> ahead_;
};

} // namespace tessary
