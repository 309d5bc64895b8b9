#pragma once

#include "presenters/media/ArtworkRouting.hpp"

#include "model/ArtworkPickerTargetScope.hpp"
#include "model/BackgroundWork.hpp"

#include "Platform/UUID.hpp"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <optional>
#include <tuple>

namespace tessary {

class TessaryModel;

// The road of a chosen or dropped picture file into a slot. The file is read,
// measured and, when slightly off the slot's shape, trimmed as a job of the
// model's computing lane; back on
// the main thread the picture is applied to the file it was chosen for, or
// handed to cropping while the card that asked still exists. The newest choice
// for a file's slot wins: an older load that ends later is dropped.
//
// One per model (a child of it), so that a load outlives the card that started
// it: a picture that fits is applied even when its inspector has gone.
class ArtworkPictureLoads final : public QObject {
    Q_OBJECT

public:
    // Called with a picture that must be cut first and the file it was chosen for.
    using CropHandler = std::function<void(ArtworkRouting::CropRequest, const UUID& fileID)>;

    explicit ArtworkPictureLoads(TessaryModel& model);
    ~ArtworkPictureLoads() override;

    // The loads of this model, made on first use.
    [[nodiscard]] static ArtworkPictureLoads& of(TessaryModel& model);

    // Returns at once. A path that is not a regular file is refused unread (a
    // FIFO would block the worker for ever). onCrop runs only while requester lives.
    void load(std::filesystem::path file, const UUID& fileID, ArtworkPickerTargetScope scope, std::string slotTitle,
              QObject* requester, CropHandler onCrop);

    // Loads whose result has not come back yet.
    [[nodiscard]] std::size_t runningCount() const { return work_.runningCount(); }

private:
    using SlotKey = std::tuple<UUID, int, int>;
    void arrived(std::uint64_t generation, const SlotKey& key, std::optional<ArtworkRouting::Route> route,
                 const UUID& fileID, ArtworkPickerTargetScope scope, const QPointer<QObject>& asker,
                 const CropHandler& onCrop);

    TessaryModel& model_;
    std::map<SlotKey, std::uint64_t> generations_;
    std::uint64_t nextGeneration_ = 1;
    // Last: its jobs are stopped before the rest goes.
    BackgroundWork work_;
};

} // namespace tessary
