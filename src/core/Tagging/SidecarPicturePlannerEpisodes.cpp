/*
 * Plans artwork files for one episode at three levels: beside the video, per season and for the
 * series. A local offer step takes a source picture and a form, gets the marked bytes from the
 * renderer and hands each name to addFile together with the unmarked source. The episode's own
 * pictures come first because they need no folder lookup; the season and series steps run only
 * once a series folder is found.
 */
#include "Tagging/SidecarPicturePlanner.hpp"

#include "Parsing/PlexNameParser.hpp"

#include <fmt/format.h>

namespace tessary::SidecarPicturePlanner {

namespace fs = std::filesystem;
using Form = SidecarPictureRenderer::Form;

namespace {

// The bundle's picture of the slot when the bundle holds it, else the file's own.
const ArtworkAsset* eitherOf(const std::optional<FolderArtworkBundle>& bundle,
                             std::optional<ArtworkAsset> FolderArtworkBundle::*slot,
                             const std::optional<ArtworkAsset>& own) {
    // A bundle that exists but lacks this slot also falls through to the file's own picture. The
    // pointer refers into the caller's optionals, so those must stay unchanged while it is used.
    if (bundle && (*bundle).*slot) return &*((*bundle).*slot);
    return own ? &*own : nullptr;
}

const ArtworkAsset* bundleOnly(const std::optional<FolderArtworkBundle>& bundle,
                               std::optional<ArtworkAsset> FolderArtworkBundle::*slot) {
    // Null when the bundle or the slot is missing, which makes offer plan nothing instead of using
    // a picture meant for another level.
    return bundle && (*bundle).*slot ? &*((*bundle).*slot) : nullptr;
}

} // namespace

void planEpisodeSidecarArtwork(const MediaMetadata& metadata, const fs::path& dir, const std::string& stem,
                               SidecarPictureRenderer& renderer, const AddFile& addFile) {
    const ArtworkSet& art = metadata.artwork;
    // Every file planned from one source in one form carries the same bytes.
    const auto offer = [&](const ArtworkAsset* source, const Form& form,
                           std::initializer_list<std::pair<fs::path, std::string_view>> files) {
        if (source == nullptr) return;
        // The reference stays good across later renderings, and a repeated pair of source and
        // form, such as one poster used for both season and series, costs no second rendering.
        const Bytes& marked = renderer.marked(source->data, form);
        for (const auto& [url, role] : files)
            addFile(url, SidecarKind::artwork, std::string(role), marked, source->data);
    };

    offer(art.landscape ? &*art.landscape : nullptr, Form::still,
          {{dir / (stem + ".jpg"), "Episode still (Plex, Infuse, Jellyfin)"},
           {dir / (stem + "-thumb.jpg"), "Episode still (Kodi, Jellyfin, Emby)"}});
    offer(art.episodeBackdrop ? &*art.episodeBackdrop : nullptr, Form::still,
          {{dir / (stem + "-fanart.jpg"), "Episode backdrop (sent to Plex)"}});

    const std::string seriesTitle = metadata.collection ? metadata.collection->title : std::string();
    const auto seriesFolder = PlexNameParser::seriesFolder(dir, seriesTitle);
    // The episode's files are already offered at this point, so a video without a recognizable
    // series folder still gets them.
    if (!seriesFolder) return;
    const bool inSeasonFolder = PlexNameParser::parseSeasonFolderNumber(dir.filename().native()).has_value();

    if (metadata.season) {
        const std::int64_t number = metadata.season->number;
        // Season 0 yields season-specials-poster.jpg, season 3 season03-poster.jpg and season 12
        // season12-poster.jpg; two digits are a minimum, not a limit.
        const std::string seasonStem = number == 0 ? "season-specials" : fmt::format("season{:02}", number);
        const ArtworkAsset* poster = eitherOf(art.seasonArt, &FolderArtworkBundle::poster, art.poster);
        offer(poster, Form::poster,
              {{*seriesFolder / (seasonStem + "-poster.jpg"), "Season poster (Kodi, Jellyfin, Emby)"}});
        if (inSeasonFolder) {
            // Goes into the video's own folder, hence the check that it is a season folder. Season
            // 0 keeps its number here, giving Season00.jpg.
            offer(poster, Form::poster, {{dir / fmt::format("Season{:02}.jpg", number), "Season poster (Plex)"}});
        }
        offer(bundleOnly(art.seasonArt, &FolderArtworkBundle::fanart), Form::fanart,
              {{*seriesFolder / (seasonStem + "-fanart.jpg"), "Season backdrop"}});
        offer(bundleOnly(art.seasonArt, &FolderArtworkBundle::banner), Form::banner,
              {{*seriesFolder / (seasonStem + "-banner.jpg"), "Season banner"}});
        offer(bundleOnly(art.seasonArt, &FolderArtworkBundle::landscape), Form::still,
              {{*seriesFolder / (seasonStem + "-landscape.jpg"), "Season landscape"}});
    }

    // Reached without season metadata too, since the series pictures depend only on the series
    // folder.
    offer(eitherOf(art.seriesArt, &FolderArtworkBundle::poster, art.poster), Form::poster,
          {{*seriesFolder / "poster.jpg", "Series poster"},
           {*seriesFolder / "season-all-poster.jpg", "All-seasons poster"}});
    offer(eitherOf(art.seriesArt, &FolderArtworkBundle::fanart, art.fanart), Form::fanart,
          {{*seriesFolder / "fanart.jpg", "Series backdrop"}});
    offer(eitherOf(art.seriesArt, &FolderArtworkBundle::clearlogo, art.clearlogo), Form::clearLogo,
          {{*seriesFolder / "clearlogo.png", "Series clear logo"}});
    offer(eitherOf(art.seriesArt, &FolderArtworkBundle::banner, art.banner), Form::banner,
          {{*seriesFolder / "banner.jpg", "Series banner"}});
    // The file's own landscape is the episode's still, never the series'.
    offer(bundleOnly(art.seriesArt, &FolderArtworkBundle::landscape), Form::still,
          {{*seriesFolder / "landscape.jpg", "Series landscape"}});
    offer(eitherOf(art.seriesArt, &FolderArtworkBundle::square, art.square), Form::square,
          {{*seriesFolder / "square.jpg", "Series square background (Plex phones and tablets)"}});
}

} // namespace tessary::SidecarPicturePlanner
