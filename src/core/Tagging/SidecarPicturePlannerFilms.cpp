/*
 * Chooses the picture names for a film and finds the older files those names supersede. The
 * artwork planner turns its flags into a set of names per picture and offers the ones that apply;
 * the leftovers planner asks, name by name, whether a replacement is planned and offers the old
 * file for removal if so. The leftovers step therefore has to run after the new files, NFO
 * included, have been offered, or it finds no replacements and offers nothing.
 */
#include "Tagging/SidecarPicturePlanner.hpp"

#include <string_view>

namespace tessary::SidecarPicturePlanner {

namespace fs = std::filesystem;
using Form = SidecarPictureRenderer::Form;

void planFilmSidecarArtwork(const MediaMetadata& metadata, const fs::path& dir, const std::string& stem,
                            bool folderNames, bool onlyFilm, const TagWriteOptions& options,
                            SidecarPictureRenderer& renderer, const AddFile& addFile) {
    const ArtworkSet& art = metadata.artwork;
    // Exactly one of the two naming styles is on, while onlyFilm is tested separately: with video
    // names and onlyFilm both set, the stem's -fanart.jpg and a plain fanart.jpg are both offered.
    const bool videoNames = !folderNames;
    const bool optional = options.writeOptionalFolderAndSquareArt;
    struct File {
        bool planned;
        std::string name;
        std::string_view role;
    };
    // Every file planned from one source in one form carries the same bytes.
    const auto offer = [&](const std::optional<ArtworkAsset>& source, const Form& form,
                           std::initializer_list<File> files) {
        if (!source) return;
        // Rendering waits for the first name that applies, so a picture whose names are all ruled
        // out is not decoded and cannot fail the plan.
        const Bytes* marked = nullptr;
        for (const auto& file : files) {
            if (!file.planned) continue;
            if (marked == nullptr) marked = &renderer.marked(source->data, form);
            addFile(dir / file.name, SidecarKind::artwork, std::string(file.role), *marked, source->data);
        }
    };

    offer(art.poster, Form::poster,
          {{folderNames, "poster.jpg", "Film poster"},
           {videoNames, stem + ".jpg", "Film poster (Plex, Infuse, Jellyfin, Emby)"},
           {videoNames, stem + "-poster.jpg", "Film poster (Kodi)"},
           {onlyFilm && optional, "folder.jpg", "Folder tile"}});
    offer(art.fanart, Form::fanart,
          {{videoNames, stem + "-fanart.jpg", "Film backdrop (Plex, Kodi, Infuse, Jellyfin)"},
           {onlyFilm, "fanart.jpg", folderNames ? "Film backdrop" : "Film backdrop (Emby)"}});
    offer(art.clearlogo, Form::clearLogo,
          {{true, folderNames ? "clearlogo.png" : stem + "-clearlogo.png", "Film clear logo"}});
    // The backdrop stands in for a missing landscape. It is rendered anew here, since still is
    // bounded at 1920 by 1080 and fanart at 3840 by 2160.
    offer(art.landscape ? art.landscape : art.fanart, Form::still,
          {{true, folderNames ? "landscape.jpg" : stem + "-landscape.jpg", "Film landscape"}});
    offer(art.discArt, Form::discArt,
          {{folderNames, "discart.png", "Disc art (Kodi)"},
           {videoNames, stem + "-discart.png", "Disc art (Kodi, Jellyfin, Emby)"},
           {onlyFilm, "disc.png", "Disc art"}});
    offer(art.square ? art.square : (optional ? art.fanart : std::nullopt), Form::square,
          {{onlyFilm, "square.jpg", "Square background (Plex phones and tablets)"}});
}

void planFilmLeftovers(const FilmFolderLayout& layout, const fs::path& dir, const std::string& stem,
                       const IsPlanned& planned, const RemoveFile& removeFile) {
    const auto kindOf = [](const FilmFolderLayout::VideoNamedSidecar& pair) {
        return pair.suffix == ".nfo" ? SidecarKind::nfo : SidecarKind::artwork;
    };
    const auto offer = [&](const std::string& name, const FilmFolderLayout::VideoNamedSidecar& pair, std::string role) {
        if (const auto file = layout.existing(name, dir))
            removeFile(*file, kindOf(pair), std::move(role), pair.suffix == ".nfo");
    };

    if (layout.usesFolderNames) {
        std::vector<std::string> stems{stem};
        // Index 0 is the video's current stem and the rest are stranded ones; the role text below
        // relies on that order.
        stems.insert(stems.end(), layout.strandedStems.begin(), layout.strandedStems.end());
        for (std::size_t index = 0; index < stems.size(); ++index) {
            const std::string_view whose = index == 0 ? "named after the video" : "left by a rename";
            for (const auto& pair : FilmFolderLayout::videoNamedSidecars) {
                const std::string folderName(pair.folderName);
                // An old file is offered only when its counterpart is planned; otherwise the film
                // could lose a picture or NFO with nothing taking its place.
                if (!planned(dir / folderName)) continue;
                offer(stems[index] + std::string(pair.suffix), pair,
                      "Film sidecar " + std::string(whose) + " (" + folderName + " replaces it)");
            }
        }
        return;
    }

    for (const auto& stranded : layout.strandedStems) {
        for (const auto& pair : FilmFolderLayout::videoNamedSidecars) {
            // With stem New and stranded stem Old, Old.nfo is offered once New.nfo is planned.
            // Files under the current stem are left alone here, as those names are in use.
            const std::string replacement = stem + std::string(pair.suffix);
            if (!planned(dir / replacement)) continue;
            offer(stranded + std::string(pair.suffix), pair,
                  "Film sidecar left by a rename (" + replacement + " replaces it)");
        }
    }
    // In a folder shared with other films, movie.nfo cannot be tied to this video, so both layout
    // conditions must hold as well.
    if (layout.ownFolder && layout.onlyFilm && planned(dir / (stem + ".nfo"))) {
        if (const auto folderNFO = layout.existing("movie.nfo", dir)) {
            removeFile(*folderNFO, SidecarKind::nfo, "Folder NFO (" + stem + ".nfo replaces it)", true);
        }
    }
}

} // namespace tessary::SidecarPicturePlanner
