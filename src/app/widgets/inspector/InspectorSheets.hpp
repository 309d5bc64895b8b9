#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "Model/ArtworkAsset.hpp"
#include "Platform/UUID.hpp"

#include <functional>
#include <string>

class QWidget;

namespace tessary {

class TessaryModel;

// The three sheets the inspector opens. Each is a window-modal dialog over
// `parent`, opened with open() (never a nested loop), that calls `dismissed`
// exactly once when it closes, after applying or on cancel; the inspector then
// clears the view state that asked for it. The sheets apply their results
// through the model themselves, except the crop sheet, which hands the cropped
// picture to `apply` (once) before it closes.
class InspectorSheets {
public:
    virtual ~InspectorSheets() = default;

    // The manual match sheet for the file, starting in mode.
    virtual void openMatchSheet(QWidget* parent, TessaryModel& model, const UUID& fileID, MatchSheetMode mode,
                                std::function<void()> dismissed) = 0;
    // The artwork picker for the file, on the tab with that id (else its first tab).
    virtual void openArtworkPicker(QWidget* parent, TessaryModel& model, const UUID& fileID, const std::string& tabID,
                                   std::function<void()> dismissed) = 0;
    // The crop sheet for a picture that does not fit its slot's shape.
    virtual void openCropSheet(QWidget* parent, const PendingCropArtwork& pending,
                               std::function<void(const ArtworkAsset&)> apply, std::function<void()> dismissed) = 0;
};

} // namespace tessary
