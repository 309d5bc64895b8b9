#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "Model/ArtworkAsset.hpp"

#include <QDialog>

#include <functional>
#include <optional>

namespace tessary {

class CropArea;
class CropTextLine;
class CropBand;
namespace design {
class DSButton;
}

// The crop sheet: the picture with a frame of the slot's shape, the size the
// result will have, a warning under the slot's recommended size, and "Reset",
// "Cancel" and "Crop". "Crop" cuts the picture synchronously and hands it to
// onCrop once, then closes; a failed cut shows its message until the sheet
// closes. Return is "Crop", Escape "Cancel".
class CropSheetDialog final : public QDialog {
    Q_OBJECT

public:
    using CropAction = std::function<void(const ArtworkAsset&)>;

    CropSheetDialog(QWidget* parent, PendingCropArtwork pending, CropAction onCrop);

    // Opens the sheet window-modally over parent; it deletes itself when closed
    // and calls dismissed once then, cropped or cancelled.
    static CropSheetDialog* open(QWidget* parent, const PendingCropArtwork& pending, CropAction onCrop,
                                 std::function<void()> dismissed = {});

    [[nodiscard]] const PendingCropArtwork& pending() const noexcept { return pending_; }
    [[nodiscard]] CropArea& area() const noexcept { return *area_; }
    [[nodiscard]] const std::optional<std::string>& errorMessage() const noexcept { return errorMessage_; }
    // The action of "Crop".
    void applyCrop();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Sets the texts and what shows from the frame and the message, changing only what differs.
    void apply();

    PendingCropArtwork pending_;
    CropAction onCrop_;
    std::optional<std::string> errorMessage_;
    CropArea* area_ = nullptr;
    CropTextLine* size_ = nullptr;
    QWidget* warning_ = nullptr;
    CropTextLine* warningText_ = nullptr;
    CropBand* errorRow_ = nullptr;
    CropTextLine* errorText_ = nullptr;
    design::DSButton* reset_ = nullptr;
    design::DSButton* cancel_ = nullptr;
    design::DSButton* crop_ = nullptr;
};

} // namespace tessary
