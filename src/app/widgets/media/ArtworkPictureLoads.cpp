/*
 * Carries a picked picture file through a background read to the model or to the crop handler.
 * load() gives each request a number, records it in generations_ under the file, level and slot,
 * and starts the read on the model's computing lane. arrived() takes the result and compares the
 * number with the recorded one before it does anything else. Requests for different slots have
 * different keys, so they never displace one another.
 */
#include "widgets/media/ArtworkPictureLoads.hpp"

#include "model/TessaryModel.hpp"

#include <optional>
#include <system_error>

namespace tessary {

ArtworkPictureLoads::ArtworkPictureLoads(TessaryModel& model)
    : QObject(&model), model_(model),
      work_(*this, [&model](const JobFailure& failure) { model.jobFailed(failure); }) {}

ArtworkPictureLoads::~ArtworkPictureLoads() = default;

ArtworkPictureLoads& ArtworkPictureLoads::of(TessaryModel& model) {
    // The constructor makes the model the parent, so the object created below is what this lookup
    // finds on the next call.
    if (auto* existing = model.findChild<ArtworkPictureLoads*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new ArtworkPictureLoads(model);
}

void ArtworkPictureLoads::load(std::filesystem::path file, const UUID& fileID, ArtworkPickerTargetScope scope,
                               std::string slotTitle, QObject* requester, CropHandler onCrop) {
    const SlotKey key{fileID, static_cast<int>(scope.level), static_cast<int>(scope.slot)};
    const std::uint64_t generation = nextGeneration_++;
    // Overwrites the number of an earlier request for the same slot. With loads 1 and 2 under way,
    // result 1 finds 2 here and is dropped; if 2 came first, its entry is already erased and 1
    // finds none.
    generations_[key] = generation;
    QPointer<QObject> asker(requester);
    work_.run(
        model_.computingLane(),
        [file = std::move(file), scope, slotTitle = std::move(slotTitle)](std::stop_token) {
            std::optional<ArtworkRouting::Route> route;
            std::error_code error;
            // The error_code overload reports a failed lookup as false instead of throwing, so a
            // missing file ends as an empty route.
            if (std::filesystem::is_regular_file(file, error)) {
                if (auto picture = ArtworkAsset::loaded(file)) {
                    route = ArtworkRouting::route(std::move(*picture), scope.slot, scope, slotTitle);
                }
            }
            return route;
        },
        [this, generation, key, fileID, scope, asker, onCrop = std::move(onCrop)](
            std::optional<ArtworkRouting::Route> route) {
            arrived(generation, key, std::move(route), fileID, scope, asker, onCrop);
        });
}

void ArtworkPictureLoads::arrived(std::uint64_t generation, const SlotKey& key,
                                  std::optional<ArtworkRouting::Route> route, const UUID& fileID,
                                  ArtworkPickerTargetScope scope, const QPointer<QObject>& asker,
                                  const CropHandler& onCrop) {
    const auto current = generations_.find(key);
    if (current == generations_.end() || current->second != generation) {
        return; // a newer choice for this slot is on its way or done
    }
    // Erased before the route is looked at, so a load that gave no picture leaves no entry behind
    // either.
    generations_.erase(current);
    if (!route) {
        return;
    }
    if (auto* apply = std::get_if<ArtworkRouting::Route::Apply>(&route->value)) {
        model_.applyArtworkAsset(apply->asset, scope, fileID);
    } else if (auto* crop = std::get_if<ArtworkRouting::Route::Crop>(&route->value)) {
        if (asker && onCrop) {
            onCrop(std::move(crop->request), fileID);
        }
    }
}

} // namespace tessary
