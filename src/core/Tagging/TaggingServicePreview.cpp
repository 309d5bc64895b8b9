/*
 * Builds the preview of what a save of tags would change in a Matroska file and beside it.
 * buildPreview works in two guarded stages: embeddedPreview turns the decisions a save takes into
 * title, attachment, chapter and field rows, and then the sidecar plan is split into NFO files and
 * pictures. The places of the planned pictures go on to previewFetchedCastPhotos, so a cast photo
 * is not listed for a place already taken. A failure becomes a sentence in planningProblem, and
 * what was filled in before it stays in the result.
 */
#include "Artwork/ActorPhotos.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Edit/MatroskaEdit.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Platform/Error.hpp"
#include "Platform/Text.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/SidecarPlanningRun.hpp"
#include "Tagging/TaggingService.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t synopsisPreviewLength = 72;

// The separator goes in front of every part but the first, so an empty list gives an empty string
// and a single part comes back unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// Only a count of exactly 1 takes the singular. The callers here ask with counts above zero, so "0
// chapters" does not appear in the note.
std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return count == 1 ? "1 " + std::string(singular) : std::to_string(count) + " " + std::string(plural);
}

std::string structureSummary(const MediaMetadata& metadata) {
    const MediaKind& kind = metadata.kind;
    if (const auto* film = kind.asFilm()) {
        // An edition counts when it is there at all, even empty.
        const bool collection = metadata.collection.has_value();
        const bool edition = film->edition.has_value();
        if (collection && edition) return "Collection \u00B7 Edition \u00B7 Film";
        if (collection) return "Collection \u00B7 Film";
        if (edition) return "Edition \u00B7 Film";
        return "Film details & player copies";
    }
    if (kind.isTVAlternateCut()) return "Series \u00B7 Season \u00B7 Alternative version";
    if (const auto* extra = kind.asExtra()) {
        return extra->scope == ExtraScope::film ? "Film extra" : "Series \u00B7 Season \u00B7 Extra";
    }
    // Reached by whatever is not a film, an alternate cut or an extra, so a kind added later would
    // be shown as an episode unless it is tested above.
    return "Series \u00B7 Season \u00B7 Episode";
}

std::string synopsisPreview(const std::string& summary) {
    // The limit counts characters as Text does, not bytes, so a cut does not depend on how long
    // the encoding is. A summary of 72 characters is returned whole; one of 73 becomes 72
    // characters and the ellipsis.
    if (Text::characterCount(summary) <= synopsisPreviewLength) return summary;
    return Text::prefixCharacters(summary, synopsisPreviewLength) + "\u2026";
}

std::vector<FieldChangePreview> fieldChanges(const MediaMetadata& metadata, const std::optional<std::string>& titleBefore,
                                             const std::string& titleAfter) {
    // The title row comes first and is present even when both titles are missing or empty. It is
    // also the only row with a value before: the other rows are built from the new metadata alone,
    // so they have nothing to compare with.
    std::vector<FieldChangePreview> rows{{.label = "File title", .before = titleBefore, .after = titleAfter}};
    const auto row = [&rows](std::string label, std::string after) {
        rows.push_back({.label = std::move(label), .before = std::nullopt, .after = std::move(after)});
    };
    if (metadata.collection && !metadata.collection->title.empty()) {
        row(metadata.collection->isFilmCollection ? "Collection" : "Series", metadata.collection->title);
    }
    if (metadata.season) {
        row("Season", metadata.season->title + " (" + std::to_string(metadata.season->number) + ")");
    }
    const ItemMetadata& item = metadata.item;
    if (item.episodeNumber) row("Episode", "Episode " + std::to_string(*item.episodeNumber));
    if (item.releaseDate) row("Release date", item.releaseDate->isoString());
    // An absent summary and an empty one are treated alike, so the list gets no row with a blank
    // value.
    if (item.summary && !item.summary->empty()) row("Synopsis", synopsisPreview(*item.summary));
    if (!item.genres.empty()) row("Genres", joined(item.genres, ", "));
    return rows;
}

std::vector<FieldChangePreview> renamedChapters(const std::vector<ChapterImporter::PlannedRename>& renames) {
    std::vector<FieldChangePreview> rows;
    rows.reserve(renames.size());
    for (const auto& rename : renames) {
        // The index counts from zero and the label from one: index 0 is shown as "Chapter 1".
        rows.push_back({.label = "Chapter " + std::to_string(rename.index + 1), .before = rename.before, .after = rename.after});
    }
    return rows;
}

// Chapters are mentioned as far as they survive. Without renames the full count is given, with
// renames that do not replace the chapters only their times are, and with a replacement nothing is
// said of them. For 12 chapters with some renamed and two unmanaged attachments the result is
// "Untouched: video and audio, chapter times, 2 existing attachments."
std::string preservedItemsNote(const MatroskaFile* existingMKV, const MatroskaEdit::Decisions& decisions,
                               std::size_t unmanagedAttachments) {
    std::vector<std::string> parts{"video and audio"};
    if (existingMKV != nullptr && existingMKV->chapters.count > 0) {
        // The cast relies on the test for more than zero above; a negative count would turn into a
        // huge unsigned one.
        const auto count = static_cast<std::size_t>(existingMKV->chapters.count);
        if (decisions.chapterRenames.empty()) {
            parts.push_back(counted(count, "chapter", "chapters"));
        } else if (!decisions.chapters.replaces) {
            parts.emplace_back("chapter times");
        }
    }
    if (unmanagedAttachments > 0) {
        parts.push_back(counted(unmanagedAttachments, "existing attachment", "existing attachments"));
    }
    return "Untouched: " + joined(parts, ", ") + ".";
}

// A file not parsed yet is taken as one with an Info and nothing else, as every
// Matroska file has an Info: the title the save aims for is shown.
const MatroskaFile& unparsedFile() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. C++ makes this initialisation thread-safe, and the object is const
    // afterwards.
    static const MatroskaFile file = [] {
        MatroskaFile made;
        made.info = SegmentInfoSummary{};
        return made;
    }();
    return file;
}

EmbeddedWritePreview embeddedPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                     const TagWriteOptions& options) {
    // From here on mkv can be read without a null test. existingMKV is still asked where an
    // unparsed file must show as unknown, as for the title before and the chapter count.
    const MatroskaFile& mkv = existingMKV != nullptr ? *existingMKV : unparsedFile();
    // The same decisions a save takes, without building a payload.
    const MatroskaEdit::Decisions decisions = MatroskaEdit::decide(metadata, options, mkv);

    EmbeddedWritePreview preview;
    // This only reports whether either kind of embedded write is on; the rest of the preview is
    // filled in regardless.
    preview.enabled = options.writeEmbeddedTags || options.writeEmbeddedArtwork;
    if (existingMKV != nullptr && existingMKV->info) preview.fileTitleBefore = existingMKV->info->title;
    preview.fileTitleAfter = decisions.titleAfter(mkv).value_or(std::string());
    preview.structureSummary = structureSummary(metadata);

    // These names serve twice: their number goes into the note on untouched items, and they are
    // the whole list after the save when no attachments are decided.
    std::vector<std::string> unmanaged;
    for (const MatroskaAttachment& attachment : mkv.attachments) {
        preview.attachmentNamesBefore.push_back(attachment.fileName);
        if (!MatroskaAttachmentCodec::isManagedName(attachment.fileName)) unmanaged.push_back(attachment.fileName);
    }
    // A decided but empty list differs from an undecided one: the first leaves no names after the
    // save, the second falls back to the unmanaged names.
    if (decisions.attachments) {
        // The managed pictures a save keeps when it writes none are not listed.
        for (const auto& planned : *decisions.attachments) {
            // Both conditions are needed. A retained attachment with an unmanaged name is still
            // listed, and so is one with a managed name that is not retained.
            if (planned.retained() != nullptr && MatroskaAttachmentCodec::isManagedName(planned.fileName)) continue;
            preview.attachmentNamesAfter.push_back(planned.fileName);
        }
    } else {
        preview.attachmentNamesAfter = unmanaged;
    }

    const bool stillKind = metadata.kind.isTVAlternateCut() || metadata.kind.isEpisode();
    // With embedded artwork off no still would be embedded anyway, so the missing source is not
    // worth a note.
    if (stillKind && options.writeEmbeddedArtwork && !MatroskaAttachmentCodec::landscapeCoverSource(metadata)) {
        preview.noEpisodeStillNote = std::string(EmbeddedWritePreview::noEpisodeStillPreviewNote);
    }
    preview.renamedChapters = renamedChapters(decisions.chapterRenames);
    preview.preservedItemsNote = preservedItemsNote(existingMKV, decisions, unmanaged.size());
    // Must follow the two title assignments above, as the title row is read back from the preview.
    preview.fieldChanges = fieldChanges(metadata, preview.fileTitleBefore, preview.fileTitleAfter);
    return preview;
}

// The kind is tested before the setting, so an extra gives its kind as the reason even when NFO
// files are also turned off; changing the setting would not change the answer for it. No value
// means there is nothing to explain.
std::optional<std::string> noNFOReason(const MediaMetadata& metadata, const TagWriteOptions& options) {
    if (metadata.kind.isTVAlternateCut() || metadata.kind.isExtra()) {
        return "No NFO is written for extras or TV alternative versions so Plex stays clean and Kodi doesn't list "
               "them as duplicate episodes.";
    }
    if (!options.writeSidecarNFO) return "Sidecar NFO files are turned off in Settings.";
    return std::nullopt;
}

// What a save would do with a cast photo it first downloads: only whether the
// place is free, ours to replace, or someone else's. A photo whose name the
// folder lists in another case is shown, read and replaced under that name.
FetchedSidecarPreview fetchedPhoto(const FileAccessGateway& gateway, LocalFolderCache& names, const fs::path& photo,
                                   const std::optional<std::map<std::string, std::uint64_t>>& sizes,
                                   bool folderExists, const TagWriteOptions& options) {
    FetchedSidecarPreview preview{.url = photo,
                                  .roleDescription = std::string(FetchedSidecarPreview::castPhotoRoleDescription),
                                  .action = SidecarFileAction::create};
    // Stays empty when the folder could not be listed; the size test further down is then passed
    // over and the photo itself is read.
    std::optional<std::uint64_t> listedSize;
    bool exists = false;
    if (sizes) {
        // The lookup uses the folded name, so a listed "Photo.JPG" is found when "photo.jpg" is
        // asked for.
        const auto found = sizes->find(FileAccessGateway::foldedName(photo.filename().native()));
        exists = found != sizes->end();
        if (exists) listedSize = found->second;
    } else {
        // Without a listing the gateway is asked about each photo, but not when the folder itself
        // is missing, where the answer is known.
        exists = folderExists && gateway.fileExists(photo);
    }
    if (!exists) return preview;
    if (sizes) {
        // Several names differing only in case: none of them is the one to replace.
        const auto listed = names.listedItem(photo);
        if (!listed) {
            preview.action = SidecarFileAction::skipExisting;
            return preview;
        }
        preview.url = *listed;
    }
    // With overwriting on it does not matter whose photo it is, so the file is not read.
    if (options.overwriteExistingSidecars) {
        preview.action = SidecarFileAction::replace;
        return preview;
    }
    // Skipping is set before the checks below, so a file that is too small, unmarked or unreadable
    // keeps this answer. Only a mark found to be ours changes it.
    preview.action = SidecarFileAction::skipExisting;
    const auto minimum = SidecarMark::minimumMarkedSize(SidecarKind::artwork);
    // A file smaller than the smallest marked picture is taken as unmarked without reading it.
    if (listedSize && *listedSize < static_cast<std::uint64_t>(minimum)) return preview;
    try {
        // A JPEG's or PNG's own mark; any other format is no picture of ours.
        if (SidecarMark::ownership(gateway.readData(preview.url), SidecarKind::artwork) == SidecarOwnership::ours) {
            preview.action = SidecarFileAction::replace;
        }
    } catch (const std::exception&) {
        // An unreadable photo is someone else's.
    }
    return preview;
}

// The cast photos a save downloads from TMDB and writes; none are downloaded here.
// Places are compared as the planner compares them: the same folder, and names
// equal regardless of case.
std::vector<FetchedSidecarPreview> previewFetchedCastPhotos(const std::shared_ptr<const FileAccessGateway>& gateway,
                                                            const MediaMetadata& metadata, const fs::path& video,
                                                            const TagWriteOptions& options,
                                                            std::set<std::string> alreadyPlanned) {
    std::vector<FetchedSidecarPreview> photos;
    // These tests come before any access to the folder, so it is listed only when artwork is to be
    // written and at least one photo is pending.
    if (!options.writeSidecarArtwork) return photos;
    const auto folder = ActorPhotos::writeFolder(video, metadata);
    if (!folder) return photos;
    const auto members = ActorPhotos::pendingTMDBPhotos(metadata);
    if (members.empty()) return photos;

    const auto sizes = gateway->fileSizes(*folder);
    // A listing already proves that the folder exists, so the gateway is asked only when there is
    // none. The listing, this flag and the name cache are made once and shared by all members.
    const bool folderExists = sizes.has_value() || gateway->fileExists(*folder);
    LocalFolderCache names(gateway);
    for (const CastMember& member : members) {
        const std::string stem = ActorPhotos::fileStem(member.actor);
        // A name that leaves no stem would give the file name ".jpg", so that member is left out.
        if (stem.empty()) continue;
        const fs::path url = *folder / (stem + ".jpg");
        // The insert fails when a planned picture or an earlier member has the place, so two
        // actors with the same stem give one row. The set was passed by value, and adding to it
        // here does not reach the caller.
        if (!alreadyPlanned.insert(SidecarPlanningRun::placeKey(url)).second) continue;
        photos.push_back(fetchedPhoto(*gateway, names, url, sizes, folderExists, options));
    }
    return photos;
}

} // namespace

// As the function is noexcept, an exception leaving it would end the program; failures while
// planning are therefore caught and reported in the result. The two stages have their own try
// blocks, so a failed embedded preview does not cost the user the sidecar list.
TagWritePreview TaggingService::buildPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                             const fs::path& video, const TagWriteOptions& options) const noexcept {
    TagWritePreview preview;
    preview.noNFOReason = noNFOReason(metadata, options);
    try {
        preview.embedded = embeddedPreview(metadata, existingMKV, options);
    } catch (const std::exception& error) {
        preview.planningProblem = describe(error).sentence;
    }

    try {
        // Sidecars follow the file that will be written: for a new copy they are planned for the
        // path of the copy, not for the original video.
        const fs::path sidecarVideo =
            options.saveMode == SaveMode::newCopy ? MatroskaWriter::defaultCopyURL(video) : video;

        // The old attachment is read only when the planner must compare an NFO of its size.
        const MatroskaAttachment* old = nullptr;
        if (existingMKV != nullptr) {
            for (const MatroskaAttachment& attachment : existingMKV->attachments) {
                // The name is compared in lower case, so "Kodi-Metadata" matches as well, and the
                // first match wins.
                if (Text::lowercased(attachment.fileName) == "kodi-metadata") {
                    old = &attachment;
                    break;
                }
            }
        }
        std::optional<std::uint64_t> oldSize;
        // A negative size is left as unknown, since the cast would turn it into a huge number.
        if (old != nullptr && old->dataSize >= 0) oldSize = static_cast<std::uint64_t>(old->dataSize);
        // The lambda holds plain pointers, so it must not be called after existingMKV is gone.
        // Once old is known to be set, existingMKV is too, because old points into its
        // attachments. A failed read gives the same answer as no attachment.
        const auto loadOld = [old, existingMKV]() -> std::optional<Bytes> {
            if (old == nullptr) return std::nullopt;
            try {
                return MatroskaParser::readAttachmentData(*old, existingMKV->url);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };

        std::vector<PlannedSidecarFile> plan;
        // This inner try lets the cast photos below be previewed even when the plan fails.
        try {
            plan = sidecarWriter_.planSidecars(metadata, sidecarVideo, options, oldSize, loadOld);
        } catch (const std::exception& error) {
            // Shown as an empty plan, as before; the reason goes to the inspector.
            preview.planningProblem = describe(error).sentence;
        }
        std::set<std::string> plannedPictures;
        for (PlannedSidecarFile& file : plan) {
            switch (file.kind) {
            case SidecarKind::nfo: preview.nfoFiles.push_back(std::move(file)); break;
            case SidecarKind::artwork:
                // The place must be noted before the next line moves the file away. The key is
                // made by the same function as for the cast photos, or the two could not be
                // compared.
                plannedPictures.insert(SidecarPlanningRun::placeKey(file.url));
                preview.artworkFiles.push_back(std::move(file));
                break;
            }
        }
        preview.fetchedCastPhotos = previewFetchedCastPhotos(sidecarWriter_.fileGateway(), metadata, sidecarVideo,
                                                             options, std::move(plannedPictures));
    } catch (const std::exception& error) {
        if (!preview.planningProblem) preview.planningProblem = describe(error).sentence;
    }
    return preview;
}

} // namespace tessary
