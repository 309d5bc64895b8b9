/*
 * Plans the files beside a video, then carries such a plan out. Planning gathers everything in one
 * SidecarPlanningRun: NFO documents first, then pictures and cast photos, and for a film the
 * leftovers last, because those depend on what is already planned. Target names come from the
 * video's folder and stem, or from the film layout. writePlanned takes the finished list, acts
 * through the same gateway and sorts the entries into the report by their action.
 */
#include "Tagging/SidecarWriter.hpp"

#include "Artwork/ActorPhotos.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Error.hpp"
#include "Platform/Text.hpp"
#include "Sidecars/FilmFolderLayout.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/SidecarPicturePlanner.hpp"
#include "Tagging/SidecarPictureRenderer.hpp"
#include "Tagging/SidecarPlanningRun.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;

namespace {

// Offers an NFO document, marked; a text that is no valid UTF-8 gives no file.
void offerNFO(SidecarPlanningRun& run, const fs::path& path, std::string_view role, const std::string& document,
              bool isItemNFO) {
    if (!Text::isValidUTF8(document)) return;
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    // The view borrows the document's bytes, which live until this call is over. An NFO has no
    // separate source bytes, hence the nullopt where pictures pass their unmarked data.
    run.addFile(path, SidecarKind::nfo, std::string(role), SidecarMark::markNFO(bytes), std::nullopt, isItemNFO);
}

void planEpisodeNFOs(SidecarPlanningRun& run, const MediaMetadata& metadata, const fs::path& dir,
                     const std::string& stem) {
    offerNFO(run, dir / (stem + ".nfo"), "Episode NFO", NFOWriter::episodeNFOXML(metadata), true);

    // Needs both a season in the metadata and a folder name that parses as a season folder, so an
    // episode lying directly in some other folder gets no season.nfo there.
    if (metadata.season && PlexNameParser::parseSeasonFolderNumber(dir.filename().native())) {
        offerNFO(run, dir / "season.nfo", "Season NFO", NFOWriter::seasonNFOXML(*metadata.season), false);
    }

    const std::string seriesTitle = metadata.collection ? metadata.collection->title : std::string();
    const auto seriesFolder = PlexNameParser::seriesFolder(dir, seriesTitle);
    // An absent collection also gives an empty title, so this return is what makes the uses of
    // metadata.collection below valid.
    if (!seriesFolder || seriesTitle.empty()) return;
    // A copy, because the metadata is const and the episode's own season is laid over it: its
    // title replaces the one held under the same number. A plot is known for that season alone.
    auto seasons = metadata.collection->namedSeasons;
    std::map<std::int64_t, std::string> seasonPlots;
    if (metadata.season) {
        seasons[metadata.season->number] = metadata.season->title;
        if (metadata.season->summary) seasonPlots[metadata.season->number] = *metadata.season->summary;
    }
    offerNFO(run, *seriesFolder / "tvshow.nfo", "Series NFO",
             NFOWriter::tvShowNFOXML(*metadata.collection, seasons, seasonPlots, metadata.item.cast), false);
}

void planExtraStill(SidecarPlanningRun& run, SidecarPictureRenderer& renderer, const MediaMetadata& metadata,
                    const fs::path& dir, const std::string& stem) {
    const auto& art = metadata.artwork;
    // The landscape picture wins over the fanart; with neither, no still is planned.
    const auto& picture = art.landscape ? art.landscape : art.fanart;
    if (!picture) return;
    run.addFile(dir / (stem + ".jpg"), SidecarKind::artwork, "Extra still",
                renderer.marked(picture->data, SidecarPictureRenderer::Form::extraStill), picture->data, false);
}

void planCastPhotos(SidecarPlanningRun& run, const MediaMetadata& metadata, const fs::path& video) {
    const auto folder = ActorPhotos::writeFolder(video, metadata);
    if (!folder) return;
    for (const auto& member : ActorPhotos::photographed(metadata)) {
        if (!member.photo) continue;
        const std::string fileStem = ActorPhotos::fileStem(member.actor);
        // An empty stem would give a file named just ".jpg" or ".png".
        if (fileStem.empty()) continue;
        // Only the exact type "image/png" gives png; every other type gives jpg.
        const std::string extension = member.photo->mimeType == "image/png" ? "png" : "jpg";
        run.addFile(*folder / (fileStem + "." + extension), SidecarKind::artwork, "Cast photo (Kodi)",
                    SidecarMark::markImage(member.photo->data), member.photo->data, false);
    }
}

} // namespace

SidecarWriter::SidecarWriter(std::shared_ptr<const FileAccessGateway> fileGateway)
    : fileGateway_(std::move(fileGateway)) {}

std::vector<PlannedSidecarFile> SidecarWriter::planSidecars(const MediaMetadata& metadata, const fs::path& video,
                                                            const TagWriteOptions& options,
                                                            const std::optional<Bytes>& previousKodiMetadata) const {
    std::optional<std::uint64_t> size;
    if (previousKodiMetadata) size = previousKodiMetadata->size();
    // The lambda refers to the caller's optional instead of copying the bytes; that holds because
    // the planning run ends before this call returns.
    return planSidecars(metadata, video, options, size,
                        [&previousKodiMetadata]() -> std::optional<Bytes> { return previousKodiMetadata; });
}

std::vector<PlannedSidecarFile>
SidecarWriter::planSidecars(const MediaMetadata& metadata, const fs::path& video, const TagWriteOptions& options,
                            std::optional<std::uint64_t> previousKodiMetadataSize,
                            const std::function<std::optional<Bytes>()>& loadPreviousKodiMetadata) const {
    SidecarPlanningRun run(fileGateway_, options.overwriteExistingSidecars,
                           {.size = previousKodiMetadataSize, .load = loadPreviousKodiMetadata});
    SidecarPictureRenderer renderer;
    const fs::path dir = video.parent_path();
    const std::string stem = video.stem().native();
    // Fits the run to the picture planner's callback: pictures are never an item NFO, so the last
    // argument is fixed to false.
    const auto addPicture = [&run](const fs::path& path, SidecarKind kind, std::string role, const Bytes& data,
                                   ByteView source) { run.addFile(path, kind, std::move(role), data, source, false); };

    const bool film = metadata.kind.isFilm();
    // The layout is needed for the leftovers whatever the switches say.
    std::optional<FilmFolderLayout> layout;
    // Filled exactly when film is true, so each use of layout below stands under that same test.
    if (film) layout = FilmFolderLayout::examine(video, metadata, options.filmSidecarNaming, run.gateway());

    if (options.writeSidecarNFO) {
        // A film in a folder-named layout gets movie.nfo, otherwise "Heat.mkv" gives "Heat.nfo". A
        // video that is neither film nor episode gets no NFO.
        if (film) {
            const auto* kind = metadata.kind.asFilm();
            offerNFO(run, dir / (layout->usesFolderNames ? std::string("movie.nfo") : stem + ".nfo"), "Film NFO",
                     NFOWriter::movieNFOXML(metadata, kind->edition), true);
        } else if (metadata.kind.isEpisode()) {
            planEpisodeNFOs(run, metadata, dir, stem);
        }
    }

    if (options.writeSidecarArtwork) {
        if (film) {
            SidecarPicturePlanner::planFilmSidecarArtwork(metadata, dir, stem, layout->usesFolderNames,
                                                          layout->ownFolder && layout->onlyFilm, options, renderer,
                                                          addPicture);
        } else if (metadata.kind.isEpisode()) {
            SidecarPicturePlanner::planEpisodeSidecarArtwork(metadata, dir, stem, renderer, addPicture);
            const auto& art = metadata.artwork;
            // Both conditions are needed: a backdrop that is merely missing from the metadata
            // leaves an existing "-fanart.jpg" out of the plan, and only one stated as removed has
            // its file taken away.
            if (!art.episodeBackdrop && art.episodeBackdropRemoved == true) {
                run.removeFile(dir / (stem + "-fanart.jpg"), SidecarKind::artwork,
                               "Episode backdrop (removed: the still is used)", false);
            }
        } else {
            planExtraStill(run, renderer, metadata, dir, stem);
        }
        // Outside the branches on kind, so it runs for each of them; no folder from
        // ActorPhotos::writeFolder means no photos.
        planCastPhotos(run, metadata, video);
    }

    // Must come after every offer: isPlanned has to know all files of this plan, or a file about
    // to be written could be listed for removal too.
    if (film) {
        SidecarPicturePlanner::planFilmLeftovers(
            *layout, dir, stem, [&run](const fs::path& path) { return run.isPlanned(path); },
            [&run](const fs::path& path, SidecarKind kind, std::string role, bool isItemNFO) {
                run.removeFile(path, kind, std::move(role), isItemNFO);
            });
    }
    return run.takePlan();
}

SidecarWriteReport SidecarWriter::writePlanned(const std::vector<PlannedSidecarFile>& plan,
                                               const StepCallback& onStep) const {
    // Must name the same actions that call step() in the loop below, or done would not end at
    // total.
    const auto changes = [](SidecarFileAction action) {
        switch (action) {
        case SidecarFileAction::create:
        case SidecarFileAction::replace:
        case SidecarFileAction::remove:
        case SidecarFileAction::deleteFile: return true;
        case SidecarFileAction::skipExisting:
        case SidecarFileAction::unchanged: return false;
        }
        return false;
    };
    // A plan of create, unchanged, remove and skipExisting gives a total of 2, and the callback
    // hears (1, 2) and (2, 2). With nothing to change it is not called.
    const int total = static_cast<int>(std::count_if(
        plan.begin(), plan.end(), [&](const PlannedSidecarFile& entry) { return changes(entry.action); }));
    int done = 0;
    const auto step = [&] {
        ++done;
        // The callback is empty by default, and calling an empty std::function throws.
        if (onStep) onStep(done, total);
    };

    SidecarWriteReport report;
    for (const auto& entry : plan) {
        switch (entry.action) {
        case SidecarFileAction::skipExisting: report.skippedExistingURLs.push_back(entry.url); break;
        case SidecarFileAction::unchanged: report.unchangedURLs.push_back(entry.url); break;
        case SidecarFileAction::create:
        case SidecarFileAction::replace:
            // An error here leaves the function, so the caller gets no report and later entries
            // are not reached.
            fileGateway_->writeDataAtomically(entry.data, entry.url);
            report.writtenURLs.push_back(entry.url);
            step();
            break;
        case SidecarFileAction::remove:
        case SidecarFileAction::deleteFile:
            try {
                if (entry.action == SidecarFileAction::remove) {
                    fileGateway_->trashFile(entry.url);
                } else {
                    fileGateway_->deleteFile(entry.url);
                }
                // Listed only once the gateway call has returned, so a file whose removal failed
                // appears in notRemovedURLs alone.
                report.removedURLs.push_back(entry.url);
            } catch (const Error&) {
                // A file that could not be removed only stays where it was; the report tells.
                report.notRemovedURLs.push_back(entry.url);
            }
            // Outside the try block: a failed removal still counts as a step, so the progress
            // reaches its total, and an Error thrown by the callback is not mistaken for a failed
            // removal.
            step();
            break;
        }
    }
    return report;
}

} // namespace tessary
