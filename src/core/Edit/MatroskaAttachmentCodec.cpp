/*
 * Decides which attachments a written file holds, produces their bytes and encodes them as one
 * payload. A plan settles names and order first; building it fills one optional slot per plan
 * entry, the retained attachments before the pictures and the NFO, and drops slots left empty.
 * Pictures can be rendered ahead of the build and are then matched by name. A retained attachment
 * over the loading limit travels as a file range, which only the encoder that takes a list of
 * fills accepts. UID 0 means "not set yet" throughout, so the UID functions here do not return it.
 */
#include "Edit/MatroskaAttachmentCodec.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/SHA256.hpp"
#include "Platform/Text.hpp"
#include "Sidecars/NFOWriter.hpp"

#include <algorithm>
#include <memory>
#include <span>

namespace tessary::MatroskaAttachmentCodec {
namespace {

// One managed picture: its name, the box it is fitted into, its format and shape.
struct PictureRow {
    std::string_view fileName;
    std::int64_t maxWidth;
    std::int64_t maxHeight;
    ArtworkProcessor::OutputFormat format;
    // Absent for clearlogo.png alone; the other rows each name a shape.
    std::optional<ArtworkShape> shape;
    std::string_view description;
};

constexpr double pictureQuality = 0.9;
constexpr std::int64_t thumbnailShortSide = 120;
constexpr double thumbnailQuality = 0.86;

MatroskaAttachment attachment(std::string_view fileName, std::string_view mimeType, std::string_view description,
                              Bytes data) {
    MatroskaAttachment a;
    // The UID and dataSize are taken from the bytes, so both must be set before data is moved into
    // the attachment.
    a.uid = deterministicUID(fileName, data);
    a.fileName = std::string(fileName);
    a.mimeType = std::string(mimeType);
    a.description = std::string(description);
    a.dataSize = static_cast<std::int64_t>(data.size());
    a.data = std::move(data);
    return a;
}

// The MIME type and description are the row's own, whatever the renderer reports;
// the renderer never enlarges and cuts only pictures already close to the shape.
MatroskaAttachment rendered(const PictureRow& row, const ArtworkAsset& source) {
    ArtworkProcessor::Output out =
        ArtworkProcessor::render(source.data, row.maxWidth, row.maxHeight, row.format, row.shape, false);
    return attachment(row.fileName, row.format.mimeType(), row.description, std::move(out.data));
}

// The picture passed in must have its bytes loaded, as those made by attachment() do. A small copy
// is therefore scaled from the fitted and encoded cover, not from the artwork it came from.
MatroskaAttachment thumbnail(std::string_view fileName, std::string_view description, const MatroskaAttachment& from) {
    ArtworkProcessor::Output out = ArtworkProcessor::renderThumbnail(*from.data, thumbnailShortSide, thumbnailQuality);
    return attachment(fileName, "image/jpeg", description, std::move(out.data));
}

// Returns a reference into art, so the set must outlive the result. An empty optional means that
// the slot has no picture, which renderInto reports as an error.
const std::optional<ArtworkAsset>& pictureIn(const ArtworkSet& art, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::poster: return art.poster;
    case ArtworkSlotKind::fanart: return art.fanart;
    case ArtworkSlotKind::landscape: return art.landscape;
    case ArtworkSlotKind::clearlogo: return art.clearlogo;
    case ArtworkSlotKind::banner: return art.banner;
    case ArtworkSlotKind::discArt: return art.discArt;
    case ArtworkSlotKind::square: return art.square;
    case ArtworkSlotKind::episodeBackdrop: return art.episodeBackdrop;
    }
    // Reached only by a value outside the enumerators above.
    return art.poster;
}

// How each picture the system writes is fitted and described. The landscape
// cover of any kind but a film is the still a player shows for the video.
std::optional<PictureRow> pictureRow(std::string_view fileName, bool film) {
    const auto jpeg = ArtworkProcessor::OutputFormat::jpeg(pictureQuality);
    if (fileName == "cover.jpg") return PictureRow{"cover.jpg", 1000, 1500, jpeg, ArtworkShape::poster2x3, "Cover poster"};
    if (fileName == "cover_land.jpg") {
        return PictureRow{"cover_land.jpg", 1280, 720, jpeg, ArtworkShape::widescreen16x9,
                          film ? "Landscape cover" : "Episode still"};
    }
    if (fileName == "fanart.jpg") return PictureRow{"fanart.jpg", 1920, 1080, jpeg, ArtworkShape::widescreen16x9, "Backdrop fanart"};
    if (fileName == "clearlogo.png") {
        return PictureRow{"clearlogo.png", 1000, 500, ArtworkProcessor::OutputFormat::png(), std::nullopt, "Clear logo"};
    }
    // A name without a row cannot be rendered: renderInto throws an encoding error for it. A new
    // picture name in planAttachments thus needs a row here as well.
    return std::nullopt;
}

// Two small names are planned, small_cover.jpg and small_cover_land.jpg; every name but the first
// gets the landscape text.
std::string_view smallCopyDescription(std::string_view fileName) {
    return fileName == "small_cover.jpg" ? "Small cover poster" : "Small landscape cover";
}

PlannedAttachment picture(std::string_view fileName, ArtworkSlotKind source) {
    return {.fileName = std::string(fileName), .content = PlannedAttachment::Picture{source}};
}

// The second argument must be the exact plan name of the larger picture, because renderInto looks
// it up by that name among the attachments already built.
PlannedAttachment smallCopy(std::string_view fileName, std::string_view of) {
    return {.fileName = std::string(fileName), .content = PlannedAttachment::SmallCopy{std::string(of)}};
}

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

// The first digest byte becomes the highest byte of the UID. A digest that starts 00 00 00 00 00
// 00 01 02 gives 258, and one that starts with eight zero bytes gives 1, since 0 would be taken
// for an unset UID later on.
std::uint64_t uidFrom(const SHA256::Digest& digest) {
    std::uint64_t uid = 0;
    for (std::size_t i = 0; i < 8; ++i) uid = (uid << 8) | digest[i];
    return uid == 0 ? 1 : uid;
}

// deterministicUID of data that stays in the file, read in pieces; a range
// the file does not hold throws as reading it would.
std::uint64_t uidOfRange(std::string_view fileName, ByteRange range, const std::filesystem::path& path) {
    FileHandle handle = FileHandle::openForReading(path);
    SHA256::Hasher hasher;
    // The name is hashed before the data, in the same order as in deterministicUID, so that an
    // attachment gets the same UID whether or not its data was loaded. A change to one of the two
    // functions must be made in the other.
    hasher.update(ByteView(reinterpret_cast<const std::uint8_t*>(fileName.data()), fileName.size()));
    constexpr std::uint64_t piece = 1 << 20;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[piece]);
    // A range of 2.5 MiB is read as pieces of 1, 1 and 0.5 MiB through one buffer. An empty range
    // reads nothing, and its UID comes from the name alone.
    for (std::uint64_t at = range.start; at < range.end; at += piece) {
        const std::span<std::uint8_t> into(buffer.get(), static_cast<std::size_t>(std::min(range.end - at, piece)));
        MatroskaParser::readInto(handle, at, into);
        hasher.update(into);
    }
    return uidFrom(hasher.finish());
}

} // namespace

bool isManagedName(std::string_view fileName) {
    // The managed names are stored in lower case, so "Cover.JPG" matches "cover.jpg". The whole
    // name must match: "cover2.jpg" is not managed.
    const std::string lower = Text::lowercased(fileName);
    return std::find(tessaryManagedNames.begin(), tessaryManagedNames.end(), lower) != tessaryManagedNames.end();
}

std::optional<ArtworkSlotKind> landscapeCoverSource(const MediaMetadata& metadata) {
    const ArtworkSet& art = metadata.artwork;
    if (art.landscape) return ArtworkSlotKind::landscape;
    // The two branches do not fall back on each other: a film without landscape picture and fan
    // art gets no landscape cover even if an episode backdrop is set, and an episode does not use
    // its fan art.
    if (metadata.kind.isFilm() || metadata.kind.isExtra()) {
        if (art.fanart) return ArtworkSlotKind::fanart;
    } else if (art.episodeBackdrop) {
        return ArtworkSlotKind::episodeBackdrop;
    }
    return std::nullopt;
}

std::vector<PlannedAttachment> planAttachments(const MediaMetadata& metadata,
                                               const std::vector<MatroskaAttachment>& existingAttachments,
                                               const TagWriteOptions& options) {
    std::vector<PlannedAttachment> plan;
    // Held back until the retained attachments are in the plan. It must come after the picture it
    // is made from, because renderInto works in plan order and takes the copy from the finished
    // picture.
    std::optional<PlannedAttachment> small;
    if (options.writeEmbeddedArtwork) {
        const ArtworkSet& art = metadata.artwork;
        const auto landscape = landscapeCoverSource(metadata);
        if (metadata.kind.isFilm()) {
            if (art.poster) {
                plan.push_back(picture("cover.jpg", ArtworkSlotKind::poster));
                small = smallCopy("small_cover.jpg", "cover.jpg");
            }
            // A film with fan art but no landscape picture gets that fan art twice, as
            // cover_land.jpg in the 1280 by 720 box and as fanart.jpg in the 1920 by 1080 box.
            if (landscape) plan.push_back(picture("cover_land.jpg", *landscape));
            if (art.fanart) plan.push_back(picture("fanart.jpg", ArtworkSlotKind::fanart));
            if (art.clearlogo) plan.push_back(picture("clearlogo.png", ArtworkSlotKind::clearlogo));
        } else if (landscape) {
            plan.push_back(picture("cover_land.jpg", *landscape));
            small = smallCopy("small_cover_land.jpg", "cover_land.jpg");
        }
    }
    // The NFO needs both options. A kind that is neither film nor episode gets none, yet an old
    // kodi-metadata attachment is still dropped below.
    if (options.writeEmbeddedTags && options.writeKodiMetadataAttachment &&
        (metadata.kind.isFilm() || metadata.kind.isEpisode())) {
        plan.push_back({.fileName = "kodi-metadata", .content = PlannedAttachment::MetadataDocument{}});
    }
    // The file's old NFO always goes: it is rebuilt above or would be stale.
    for (std::size_t i = 0; i < existingAttachments.size(); ++i) {
        const std::string& name = existingAttachments[i].fileName;
        // With artwork writing on, all managed names are dropped, even where no new picture
        // replaces them: a film saved without a poster loses its old cover.jpg. With it off, the
        // old pictures stay and only kodi-metadata goes. Names that are not managed, such as those
        // of fonts, are kept in both cases.
        if (isManagedName(name) && (options.writeEmbeddedArtwork || Text::lowercased(name) == "kodi-metadata")) continue;
        // The entry holds an index and not the attachment, so the plan must be built with the same
        // list in the same order.
        plan.push_back({.fileName = name, .content = PlannedAttachment::Retained{i}});
    }
    if (small) plan.push_back(std::move(*small));
    return plan;
}

namespace {

// The file's own attachments of the plan, read before any picture is rendered.
// Those that carry only a range are loaded while all loaded so far and they hold
// at most loadedAttachmentLimit bytes, so that a file of many fonts does not
// stand whole in memory either; the others keep only their range.
void retainInto(std::vector<std::optional<MatroskaAttachment>>& built, const std::vector<PlannedAttachment>& plan,
                const std::vector<MatroskaAttachment>& existingAttachments, const std::filesystem::path& sourceFile) {
    std::uint64_t loaded = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto* retained = plan[i].retained();
        if (retained == nullptr) continue;
        const MatroskaAttachment& existing = existingAttachments.at(retained->existingIndex);
        MatroskaAttachment kept = existing;
        // With a limit of 4 MiB, ranges of 3, 2 and 1 MiB end up loaded, left as a range and
        // loaded: a range that does not fit adds nothing to the total, so a smaller one after it
        // still can. Attachments that already hold data skip this test but count towards the
        // total, which may then pass the limit; the min keeps the subtraction from wrapping below
        // zero.
        if (!existing.data && existing.dataRange &&
            existing.dataRange->length() > loadedAttachmentLimit - std::min(loaded, loadedAttachmentLimit)) {
            kept.dataSize = static_cast<std::int64_t>(existing.dataRange->length());
            // Settled here, where the data can be read in pieces, as encoding would otherwise settle it.
            if (kept.uid == 0) kept.uid = uidOfRange(kept.fileName, *existing.dataRange, sourceFile);
            built[i] = std::move(kept);
            continue;
        }
        Bytes data = MatroskaParser::readAttachmentData(existing, sourceFile);
        loaded += data.size();
        kept.dataSize = static_cast<std::int64_t>(data.size());
        // A managed name with UID 0 keeps the 0 here. The encoder then derives the UID from the
        // same name and bytes, so the result is the same.
        if (!isManagedName(existing.fileName) && kept.uid == 0) kept.uid = deterministicUID(kept.fileName, data);
        kept.data = std::move(data);
        built[i] = std::move(kept);
    }
}

// The pictures and the NFO of the plan; a picture rendered before is taken
// from ready instead of being rendered again.
void renderInto(std::vector<std::optional<MatroskaAttachment>>& built, const std::vector<PlannedAttachment>& plan,
                const MediaMetadata& metadata, RenderedPictures& ready) {
    // Sees only the slots filled so far, which is why a small copy must stand after its picture in
    // the plan. The picture may have come from ready or been rendered in this loop.
    const auto builtNamed = [&](const std::string& name) -> const MatroskaAttachment& {
        for (const auto& entry : built) {
            if (entry && entry->fileName == name) return *entry;
        }
        throw MatroskaError::encodingError("Attachment " + name + " is not planned before its small copy");
    };
    // Moves the picture out and erases its entry, so that each one is used once. With an empty
    // ready, as the overload without rendered pictures passes, every planned picture is rendered.
    const auto takeReady = [&ready](const std::string& name) -> std::optional<MatroskaAttachment> {
        const auto found = std::find_if(ready.pictures.begin(), ready.pictures.end(),
                                        [&name](const MatroskaAttachment& a) { return a.fileName == name; });
        if (found == ready.pictures.end()) return std::nullopt;
        MatroskaAttachment taken = std::move(*found);
        ready.pictures.erase(found);
        return taken;
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const PlannedAttachment& entry = plan[i];
        const bool picture = std::holds_alternative<PlannedAttachment::Picture>(entry.content) ||
                             std::holds_alternative<PlannedAttachment::SmallCopy>(entry.content);
        // The test of picture must come first: takeReady's result is assigned to the slot even
        // when nothing was found, which would wipe the attachment that retainInto put there. For a
        // picture, the empty slot is filled by the branches below.
        if (picture && (built[i] = takeReady(entry.fileName))) continue;
        if (const auto* source = std::get_if<PlannedAttachment::Picture>(&entry.content)) {
            const auto row = pictureRow(entry.fileName, metadata.kind.isFilm());
            const auto& asset = pictureIn(metadata.artwork, source->source);
            if (!row || !asset) throw MatroskaError::encodingError("No picture for attachment " + entry.fileName);
            built[i] = rendered(*row, *asset);
        } else if (const auto* copy = std::get_if<PlannedAttachment::SmallCopy>(&entry.content)) {
            built[i] = thumbnail(entry.fileName, smallCopyDescription(entry.fileName), builtNamed(copy->of));
        } else if (std::holds_alternative<PlannedAttachment::MetadataDocument>(entry.content)) {
            // Without a document text the slot stays empty, and present leaves the NFO out of the
            // result.
            if (auto text = NFOWriter::itemNFOXML(metadata)) {
                built[i] = attachment(entry.fileName, "text/xml", "Kodi metadata NFO", Bytes(text->begin(), text->end()));
            }
        }
    }
}

// Keeps the plan's order but closes the gaps, so the result can be shorter than the plan and must
// not be indexed by plan position.
std::vector<MatroskaAttachment> present(std::vector<std::optional<MatroskaAttachment>> built) {
    std::vector<MatroskaAttachment> result;
    result.reserve(built.size());
    for (auto& entry : built) {
        if (entry) result.push_back(std::move(*entry));
    }
    return result;
}

} // namespace

RenderedPictures renderPictures(const MediaMetadata& metadata, const TagWriteOptions& options) {
    // The pictures a plan holds depend on the metadata and options alone.
    std::vector<PlannedAttachment> plan = planAttachments(metadata, {}, options);
    // With no existing attachments the plan holds just pictures, small copies and perhaps the NFO.
    // Taking the NFO out leaves the order alone, so a small copy still follows its picture.
    std::erase_if(plan, [](const PlannedAttachment& entry) {
        return std::holds_alternative<PlannedAttachment::MetadataDocument>(entry.content);
    });
    std::vector<std::optional<MatroskaAttachment>> built(plan.size());
    RenderedPictures none;
    renderInto(built, plan, metadata, none);
    return {.pictures = present(std::move(built))};
}

std::vector<MatroskaAttachment> buildPlannedAttachments(const std::vector<PlannedAttachment>& plan,
                                                        const MediaMetadata& metadata,
                                                        const std::vector<MatroskaAttachment>& existingAttachments,
                                                        const std::filesystem::path& sourceFile) {
    return buildPlannedAttachments(plan, metadata, existingAttachments, sourceFile, {});
}

std::vector<MatroskaAttachment> buildPlannedAttachments(const std::vector<PlannedAttachment>& plan,
                                                        const MediaMetadata& metadata,
                                                        const std::vector<MatroskaAttachment>& existingAttachments,
                                                        const std::filesystem::path& sourceFile,
                                                        RenderedPictures rendered) {
    // One slot per plan entry lets both passes write by plan index. The retained attachments can
    // thus be read first and still end up in their planned place.
    std::vector<std::optional<MatroskaAttachment>> built(plan.size());
    retainInto(built, plan, existingAttachments, sourceFile);
    renderInto(built, plan, metadata, rendered);
    return present(std::move(built));
}

std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                 const std::vector<MatroskaAttachment>& existingAttachments,
                                                 const std::filesystem::path& sourceFile, const TagWriteOptions& options) {
    return buildPlannedAttachments(planAttachments(metadata, existingAttachments, options), metadata,
                                   existingAttachments, sourceFile);
}

std::uint64_t deterministicUID(std::string_view fileName, ByteView data) {
    // Name and data are joined in one buffer, so this holds a second copy of the data while it
    // hashes. For data left in the file, uidOfRange gets the same UID piece by piece.
    Bytes input(fileName.begin(), fileName.end());
    append(input, data);
    const SHA256::Digest digest = SHA256::digest(input);
    std::uint64_t uid = 0;
    for (std::size_t i = 0; i < 8; ++i) uid = (uid << 8) | digest[i];
    return uid == 0 ? 1 : uid;
}

Bytes encodeAttachmentsPayload(const std::vector<MatroskaAttachment>& attachments, std::vector<PatchFill>& fills) {
    Bytes payload;
    for (const MatroskaAttachment& a : attachments) {
        // An attachment with loaded data is encoded in full by the other overload. One with
        // neither data nor a range goes there too, and makes it throw.
        if (a.data || !a.dataRange) {
            append(payload, encodeAttachmentsPayload({a}));
            continue;
        }
        Bytes body;
        if (a.description && !a.description->empty()) {
            append(body, EBMLCodec::encodeStringElement(MatroskaID::fileDescription, *a.description));
        }
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileName, a.fileName));
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileMediaType, a.mimeType));
        // Only the header of the data element is written, with the full length of the data that is
        // to follow. The elements must keep the order used by the other overload, so that both lay
        // out an attachment alike.
        const std::uint64_t length = a.dataRange->length();
        append(body, EBMLCodec::encodeElementID(MatroskaID::fileData));
        append(body, EBMLCodec::encodeDataSize(length));
        // Where the left-out data belongs within body: right behind its header and before the UID
        // element.
        const std::size_t dataAt = body.size();
        // Settled when the attachment was kept without its data.
        append(body, EBMLCodec::encodeUIntElement(MatroskaID::fileUID, a.uid != 0 ? a.uid : 1));
        append(payload, EBMLCodec::encodeElementID(MatroskaID::attachedFile));
        // The size counts the data that is not in body. With 80 bytes in body and 5,000,000 in the
        // range, the element size is 5,000,080.
        append(payload, EBMLCodec::encodeDataSize(body.size() + length));
        // Must stand between the element header and the body, as payload.size() is where body will
        // begin. With 200 bytes in payload and dataAt at 60, the fill goes to 260. The position
        // counts the bytes returned, without the data left out for earlier fills.
        fills.push_back({.at = payload.size() + dataAt, .length = length, .copiedFrom = a.dataRange->start});
        append(payload, body);
    }
    return payload;
}

Bytes encodeAttachmentsPayload(const std::vector<MatroskaAttachment>& attachments) {
    Bytes payload;
    for (const MatroskaAttachment& a : attachments) {
        // An attachment kept as a range ends here with an error, so a list from
        // buildPlannedAttachments that may hold one needs the overload with fills.
        if (!a.data) throw MatroskaError::encodingError("Attachment " + a.fileName + " has no loaded data");
        Bytes body;
        // An absent description and an empty one are treated alike: no element is written.
        if (a.description && !a.description->empty()) {
            append(body, EBMLCodec::encodeStringElement(MatroskaID::fileDescription, *a.description));
        }
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileName, a.fileName));
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileMediaType, a.mimeType));
        append(body, EBMLCodec::encodeElement(MatroskaID::fileData, *a.data));
        // A UID already set is kept, so a retained attachment does not change its UID on a save.
        const std::uint64_t uid = a.uid != 0 ? a.uid : deterministicUID(a.fileName, *a.data);
        append(body, EBMLCodec::encodeUIntElement(MatroskaID::fileUID, uid));
        append(payload, EBMLCodec::encodeElement(MatroskaID::attachedFile, body));
    }
    return payload;
}

} // namespace tessary::MatroskaAttachmentCodec
