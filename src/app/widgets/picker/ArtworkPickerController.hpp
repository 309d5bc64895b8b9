#pragma once

#include "presenters/crop/PickerRouting.hpp"
#include "presenters/picker/ArtworkPickerLoading.hpp"
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "model/QueuedFileItem.hpp"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {

class TessaryModel;

// The state and operations of one artwork picker: the active tab, the candidates
// loaded per tab, the selection and the thumbnails. Lives on the main thread;
// requests run on the model's workers under this picker's stop, which the
// destructor requests, and their results are dropped once the picker is gone.
class ArtworkPickerController final : public QObject {
    Q_OBJECT

public:
    // A complete starting state: a picker given one starts from it and loads
    // nothing by itself.
    struct PreloadedState {
        std::string activeTabID;
        std::map<std::string, std::vector<ArtworkCandidate>> candidatesByTab;
        std::optional<std::string> selectedCandidateID;
        std::map<std::string, QImage> thumbnails;
    };

    ArtworkPickerController(TessaryModel& model, QueuedFileItem item, std::optional<std::string> initialTabID,
                            std::optional<PreloadedState> preloaded, QObject* parent = nullptr);
    ~ArtworkPickerController() override;
    ArtworkPickerController(const ArtworkPickerController&) = delete;
    ArtworkPickerController& operator=(const ArtworkPickerController&) = delete;

    [[nodiscard]] TessaryModel& model() const noexcept { return model_; }
    [[nodiscard]] const QueuedFileItem& item() const noexcept { return item_; }
    [[nodiscard]] const std::vector<ArtworkPickerSheet::SlotTab>& tabs() const noexcept { return tabs_; }
    [[nodiscard]] bool isPreloaded() const noexcept { return preloaded_; }
    // May name no tab (an initial id the list does not offer); activeTab is then the first.
    [[nodiscard]] const std::string& activeTabID() const noexcept { return activeTabID_; }
    [[nodiscard]] const ArtworkPickerSheet::SlotTab& activeTab() const;
    [[nodiscard]] const std::vector<ArtworkCandidate>& candidates(const std::string& tabID) const;
    [[nodiscard]] const std::vector<ArtworkCandidate>& activeCandidates() const;
    // Whether the tab has a list at all (an empty one included).
    [[nodiscard]] bool hasList(const std::string& tabID) const { return candidatesByTab_.contains(tabID); }
    [[nodiscard]] const std::optional<std::string>& selectedCandidateID() const noexcept { return selected_; }
    [[nodiscard]] const QImage* thumbnail(const std::string& candidateID) const;
    [[nodiscard]] std::size_t thumbnailCount() const noexcept { return thumbnails_.size(); }
    // True while the newest load of the active tab runs; loads of other tabs never show.
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] bool isApplying() const noexcept { return applying_; }
    [[nodiscard]] const std::optional<std::string>& errorMessage() const noexcept { return errorMessage_; }

    // When the picker comes on screen: loads the active tab, unless preloaded.
    void start();
    // A tab button: makes the tab active, selects its first listed candidate and
    // loads it again (unless preloaded).
    void chooseTab(const std::string& tabID);
    // A click on a card.
    void select(const std::string& candidateID);
    // Loads the tab's list. Every load stores its list under its own tab; only the
    // newest load of the tab that is active when it ends settles the selection,
    // the spinner and the message, so a late load of another tab changes nothing
    // the user sees.
    void loadCandidates(const ArtworkPickerSheet::SlotTab& tab);
    // A card's picture at the small size, once per picker; silent on any failure.
    void loadThumbnail(const ArtworkCandidate& candidate);
    // "Use Selected Image" and a double click: downloads the selected candidate of
    // the active tab and routes it to that tab, even when another tab is active by
    // the time it arrives.
    void applySelectedCandidate();
    // A local picture chosen in the open panel or dropped on the drop zone: read
    // on a worker and routed to the tab active now. A file that is no readable
    // picture applies nothing and says so.
    enum class LocalSource { chosen, dropped };
    void useLocalImage(const std::filesystem::path& file, LocalSource source = LocalSource::dropped);
    // A picture for the target: applied (the picker then closes) or held for the crop sheet.
    void route(ArtworkAsset asset, const PickerRouting::Target& target);

    // The picture waiting in the crop sheet, if any.
    [[nodiscard]] const std::optional<PendingCropArtwork>& pendingCrop() const noexcept { return pendingCrop_; }
    // The crop sheet's result: applied with the scope the picture was routed with.
    void takeCrop(const ArtworkAsset& cropped);
    // The crop sheet closed: nothing more is applied from it.
    void clearPendingCrop();

    // Stops every request of the picker (the dialog closes).
    void stop();

signals:
    // Anything the header, tab bar or middle region shows changed.
    void changed();
    void thumbnailLoaded(const QString& candidateID);
    // A picture has been applied to the file: the picker closes.
    void applied();
    // A picture waits for the crop sheet (pendingCrop).
    void cropRequested();

private:
    void finishLoad(const std::string& tabID, std::uint64_t generation, ArtworkPickerSheet::LoadedCandidates loaded);

    TessaryModel& model_;
    QueuedFileItem item_;
    std::vector<ArtworkPickerSheet::SlotTab> tabs_;
    bool preloaded_ = false;
    std::string activeTabID_;
    std::map<std::string, std::vector<ArtworkCandidate>> candidatesByTab_;
    std::optional<std::string> selected_;
    std::map<std::string, QImage> thumbnails_;
    std::set<std::string> thumbnailsInFlight_;
    // The newest load started per tab and not yet ended.
    std::map<std::string, std::uint64_t> pendingLoads_;
    std::uint64_t nextGeneration_ = 1;
    bool applying_ = false;
    std::optional<std::string> errorMessage_;
    std::optional<PendingCropArtwork> pendingCrop_;
    std::stop_source stop_;
};

} // namespace tessary
