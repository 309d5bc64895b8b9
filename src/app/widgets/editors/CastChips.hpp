#pragma once

// moc cannot parse the standard library's concepts these reach.
#ifndef Q_MOC_RUN
#include "Model/CastMember.hpp"
#endif

#include <QFrame>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMimeData;
class QToolButton;

namespace tessary {

class CastPhotoFetcher;

// The 22 px round photo of a chip: the picture, or the person placeholder.
class CastPhotoView : public QWidget {
    Q_OBJECT
public:
    explicit CastPhotoView(QWidget* parent = nullptr);
    void setPicture(std::optional<QImage> picture);
    [[nodiscard]] const std::optional<QImage>& picture() const noexcept { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> picture_;
};

// One cast member: photo, actor, "as" character and a remove button (hidden while
// the file is busy). A chip drags its member as the text "tessary-cast:" + id; a
// drop on it brings a picture file (the first local file) or another chip's text.
// Drops are refused while the file is busy, and a dropped path that is not a
// regular file is refused before anything reads it.
class CastChip : public QFrame {
    Q_OBJECT
public:
    CastChip(CastPhotoFetcher& photos, QWidget* parent = nullptr);

    void apply(const CastMember& member, bool busy);
    [[nodiscard]] const CastMember& member() const noexcept { return member_; }
    [[nodiscard]] CastPhotoView& photo() const noexcept { return *photo_; }
    [[nodiscard]] QToolButton& removeButton() const noexcept { return *remove_; }
    // A drop on this chip: false when refused. Takes the first local file, else the
    // text; the model call is made at once with what the chip shows now.
    bool handleDrop(const QMimeData& dropped);

signals:
    void removeRequested(const std::string& memberID);
    void photoDropped(const std::filesystem::path& picture, const std::string& actor);
    void memberDropped(const std::string& draggedID, const std::string& targetID);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showPhoto();

    CastPhotoFetcher& photos_;
    CastMember member_;
    bool busy_ = false;
    std::optional<QString> address_;
    std::optional<QPoint> pressedAt_;
    CastPhotoView* photo_;
    QLabel* actor_;
    QLabel* character_;
    QToolButton* remove_;
};

// Chips in adaptive columns of at least 270 px sharing the width, 6 px apart.
// Chips are kept by position, so two members with one id both show.
class CastGrid : public QWidget {
    Q_OBJECT
public:
    CastGrid(CastPhotoFetcher& photos, QWidget* parent = nullptr);

    void setMembers(const std::vector<CastMember>& members, bool busy);
    [[nodiscard]] const std::vector<CastChip*>& chips() const noexcept { return chips_; }
    [[nodiscard]] int columns() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void removeRequested(const std::string& memberID);
    void photoDropped(const std::filesystem::path& picture, const std::string& actor);
    void memberDropped(const std::string& draggedID, const std::string& targetID);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    [[nodiscard]] int rowHeight() const;

    CastPhotoFetcher& photos_;
    std::vector<CastChip*> chips_;
};

} // namespace tessary
