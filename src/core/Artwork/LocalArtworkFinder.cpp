/*
 * Turns the candidate names of PictureNaming into loaded pictures. The kind of video decides which
 * slots are searched; each slot takes the first picture that fits and is filed under its level,
 * and cast photos follow. Both searches read through load, which shares one cache across calls and
 * guards it with a lock. Results are copies, so changing them leaves the cached pictures alone.
 */
#include "Artwork/LocalArtworkFinder.hpp"

#include "Artwork/ActorPhotos.hpp"
#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Artwork/PictureNaming.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileIdentity.hpp"
#include "Sidecars/FilmFolderLayout.hpp"

#include <set>

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr double shapeTolerance = 0.01;

// Appends rather than replaces, because a base may contain dots: "Film.v1.5-poster" must become
// "Film.v1.5-poster.jpg", while replace_extension would cut it down to "Film.v1.jpg".
fs::path withExtension(const fs::path& base, std::string_view extension) {
    fs::path candidate = base;
    candidate += ".";
    candidate += std::string(extension);
    return candidate;
}

// A slot without a shape, or a picture without known dimensions, is accepted, since there is
// nothing to compare.
bool fits(const ArtworkAsset& picture, ArtworkSlotKind slot) {
    const auto shape = ArtworkShape::forSlot(slot);
    if (!shape || !picture.width || !picture.height) return true;
    return shape->matchesWithinTolerance(*picture.width, *picture.height, shapeTolerance);
}

} // namespace

// The parameter has been moved from by the time folders_ is built, so folders_ takes the member.
// This relies on fileGateway_ being declared before folders_.
LocalArtworkFinder::LocalArtworkFinder(std::shared_ptr<const FileAccessGateway> fileGateway)
    : fileGateway_(std::move(fileGateway)), folders_(fileGateway_) {}

LocalArtworkFinder::Picture LocalArtworkFinder::load(const fs::path& candidate) {
    const std::string key = FileIdentity::lexicalPath(candidate);
    {
        const std::lock_guard guard(lock_);
        // A cached null is a hit too: it says that the file is missing or no picture, and spares
        // another look.
        if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
    }

    Picture picture;
    // Names match regardless of case; the file is read under the name it is
    // listed with, so "Poster.JPG" answers to "poster.jpg" on any volume.
    if (const auto listed = folders_.listedItem(candidate)) {
        std::optional<Bytes> data;
        try {
            data = fileGateway_->readData(*listed);
        } catch (const FileError&) {
            // An unreadable file counts as missing, and is remembered so.
        }
        if (data) {
            if (const auto dimensions = ArtworkProcessor::inspect(*data)) {
                picture = std::make_shared<const ArtworkAsset>(ArtworkAsset{
                    .data = std::move(*data),
                    .mimeType = dimensions->mimeType,
                    .width = dimensions->width,
                    .height = dimensions->height,
                    .sourceLabel = LocalArtwork::sourceLabel(candidate.filename().string()),
                });
            }
        }
    }

    const std::lock_guard guard(lock_);
    cache_[key] = picture;
    return picture;
}

LocalArtworkFinder::Picture LocalArtworkFinder::first(const std::vector<fs::path>& bases, ArtworkSlotKind slot) {
    // A misfit does not end the search: after a "poster.jpg" of the wrong shape come "poster.jpeg"
    // and "poster.png", then "folder.jpg" and so on.
    for (const auto& base : bases) {
        for (const auto extension : PictureNaming::pictureExtensions) {
            // A picture of the wrong shape stays cached for a slot it may fit.
            if (auto picture = load(withExtension(base, extension)); picture && fits(*picture, slot)) return picture;
        }
    }
    return nullptr;
}

std::optional<ArtworkAsset> LocalArtworkFinder::first(const fs::path& base, std::string_view label) {
    for (const auto extension : PictureNaming::castPhotoExtensions) {
        const fs::path candidate = withExtension(base, extension);
        if (const auto picture = load(candidate)) {
            // The cached picture is const and shared, so the label with the folder prefix goes on
            // a copy. Cast photos are not checked for shape.
            ArtworkAsset photo = *picture;
            photo.sourceLabel = LocalArtwork::sourceLabel(std::string(label) + candidate.filename().string());
            return photo;
        }
    }
    return std::nullopt;
}

LocalArtwork LocalArtworkFinder::find(const fs::path& video, const MediaMetadata& metadata) {
    std::vector<PictureNaming::ReadSlot> slots;
    if (metadata.kind.isEpisode()) {
        slots = PictureNaming::episodeReadSlots(video, metadata);
    } else if (metadata.kind.isFilm()) {
        // The folder naming scheme whatever the user prefers for writing: a film
        // alone in its own folder may have folder pictures from anyone.
        const auto layout = FilmFolderLayout::examine(video, metadata, FilmSidecarNaming::folder, *fileGateway_);
        slots = PictureNaming::filmReadSlots(video, layout);
    } else {
        slots = PictureNaming::stillReadSlots(video);
    }

    LocalArtwork found;
    for (const auto& slot : slots) {
        const auto picture = first(slot.bases, slot.slot);
        if (!picture) continue;
        // The level keeps pictures of the same slot apart: an episode's still and its series'
        // landscape both use the landscape slot.
        switch (slot.level) {
        case PictureNaming::Level::item:
            found.item.emplace(slot.slot, *picture);
            break;
        case PictureNaming::Level::series:
            found.series.emplace(slot.slot, *picture);
            break;
        case PictureNaming::Level::season:
            found.season.emplace(slot.slot, *picture);
            break;
        }
    }

    const auto castFolders = ActorPhotos::readFolders(video, metadata);
    if (!castFolders.empty()) {
        std::vector<std::string> actors;
        // An actor in both the item's and the collection's cast is looked up once, in order of
        // first appearance.
        std::set<std::string> seen;
        const auto collect = [&](const std::vector<CastMember>& cast) {
            for (const auto& member : cast) {
                if (seen.insert(member.actor).second) actors.push_back(member.actor);
            }
        };
        collect(metadata.item.cast);
        if (metadata.collection) collect(metadata.collection->cast);

        for (const auto& actor : actors) {
            const std::string fileStem = ActorPhotos::fileStem(actor);
            // An empty stem would ask for a file called just ".jpg".
            if (fileStem.empty()) continue;
            for (const auto& folder : castFolders) {
                if (auto photo = first(folder / fileStem, ".actors/")) {
                    // Keyed by the actor's name, not the file stem, because LocalArtwork::apply
                    // looks photos up by that name. The first folder with a photo wins.
                    found.actorPhotos.emplace(actor, std::move(*photo));
                    break;
                }
            }
        }
    }
    return found;
}

} // namespace tessary
