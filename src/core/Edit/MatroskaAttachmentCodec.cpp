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
#include <functional>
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
    std::optional<ArtworkShape> shape;
    std::string_view description;
};

constexpr double pictureQuality = 0.9;
constexpr std::int64_t thumbnailShortSide = 120;
constexpr double thumbnailQuality = 0.86;

MatroskaAttachment attachment(std::string_view fileName, std::string_view mimeType, std::string_view description,
                              Bytes data) {
    MatroskaAttachment a;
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

MatroskaAttachment thumbnail(std::string_view fileName, std::string_view description, const MatroskaAttachment& from) {
    ArtworkProcessor::Output out = ArtworkProcessor::renderThumbnail(*from.data, thumbnailShortSide, thumbnailQuality);
    return attachment(fileName, "image/jpeg", description, std::move(out.data));
}

const ArtworkAsset* firstOf(std::initializer_list<const std::optional<ArtworkAsset>*> slots) {
    for (const auto* slot : slots) {
        if (slot->has_value()) return &**slot;
    }
    return nullptr;
}

RenderedPictures renderFilmPictures(const ArtworkSet& art) {
    const auto jpeg = ArtworkProcessor::OutputFormat::jpeg(pictureQuality);
    RenderedPictures out;
    if (art.poster) {
        out.main.push_back(rendered({"cover.jpg", 1000, 1500, jpeg, ArtworkShape::poster2x3, "Cover poster"}, *art.poster));
        out.smallCopy = thumbnail("small_cover.jpg", "Small cover poster", out.main.back());
    }
    if (const ArtworkAsset* land = firstOf({&art.landscape, &art.fanart})) {
        out.main.push_back(rendered({"cover_land.jpg", 1280, 720, jpeg, ArtworkShape::widescreen16x9, "Landscape cover"}, *land));
    }
    if (art.fanart) out.main.push_back(rendered({"fanart.jpg", 1920, 1080, jpeg, ArtworkShape::widescreen16x9, "Backdrop fanart"}, *art.fanart));
    if (art.clearlogo) {
        out.main.push_back(rendered({"clearlogo.png", 1000, 500, ArtworkProcessor::OutputFormat::png(), std::nullopt,
                                     "Clear logo"},
                                    *art.clearlogo));
    }
    return out;
}

RenderedPictures renderStillPictures(const ArtworkSet& art, bool isExtra) {
    RenderedPictures out;
    const ArtworkAsset* still =
        isExtra ? firstOf({&art.landscape, &art.fanart}) : firstOf({&art.landscape, &art.episodeBackdrop});
    if (still) {
        out.main.push_back(rendered(
            {"cover_land.jpg", 1280, 720, ArtworkProcessor::OutputFormat::jpeg(pictureQuality), ArtworkShape::widescreen16x9, "Episode still"},
            *still));
        out.smallCopy = thumbnail("small_cover_land.jpg", "Small landscape cover", out.main.back());
    }
    return out;
}

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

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
    hasher.update(ByteView(reinterpret_cast<const std::uint8_t*>(fileName.data()), fileName.size()));
    constexpr std::uint64_t piece = 1 << 20;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[piece]);
    for (std::uint64_t at = range.start; at < range.end; at += piece) {
        const std::span<std::uint8_t> into(buffer.get(), static_cast<std::size_t>(std::min(range.end - at, piece)));
        MatroskaParser::readInto(handle, at, into);
        hasher.update(into);
    }
    return uidFrom(hasher.finish());
}

} // namespace

bool isManagedName(std::string_view fileName) {
    const std::string lower = Text::lowercased(fileName);
    return std::find(tessaryManagedNames.begin(), tessaryManagedNames.end(), lower) != tessaryManagedNames.end();
}

RenderedPictures renderPictures(const MediaMetadata& metadata, const TagWriteOptions& options) {
    if (!options.writeEmbeddedArtwork) return {};
    return metadata.kind.isFilm() ? renderFilmPictures(metadata.artwork)
                                  : renderStillPictures(metadata.artwork, metadata.kind.isExtra());
}

namespace {

// The attachments, with the pictures taken once the retained ones are read.
std::vector<MatroskaAttachment> built(const MediaMetadata& metadata,
                                      const std::vector<MatroskaAttachment>& existingAttachments,
                                      const std::filesystem::path& sourceFile, const TagWriteOptions& options,
                                      const std::function<RenderedPictures()>& picturesOf) {
    // The file's old NFO always goes: it is rebuilt below or would be stale.
    std::vector<MatroskaAttachment> retained;
    // What the loaded ones hold so far: a file of many fonts is not loaded whole either.
    std::uint64_t loaded = 0;
    for (const MatroskaAttachment& existing : existingAttachments) {
        const bool managed = isManagedName(existing.fileName);
        if (managed && (options.writeEmbeddedArtwork || Text::lowercased(existing.fileName) == "kodi-metadata")) continue;
        MatroskaAttachment kept = existing;
        if (!existing.data && existing.dataRange &&
            existing.dataRange->length() > loadedAttachmentLimit - std::min(loaded, loadedAttachmentLimit)) {
            kept.dataSize = static_cast<std::int64_t>(existing.dataRange->length());
            // Settled here, where the data can be read in pieces, as encoding would otherwise settle it.
            if (kept.uid == 0) kept.uid = uidOfRange(kept.fileName, *existing.dataRange, sourceFile);
            retained.push_back(std::move(kept));
            continue;
        }
        Bytes data = MatroskaParser::readAttachmentData(existing, sourceFile);
        loaded += data.size();
        kept.dataSize = static_cast<std::int64_t>(data.size());
        if (!managed && kept.uid == 0) kept.uid = deterministicUID(kept.fileName, data);
        kept.data = std::move(data);
        retained.push_back(std::move(kept));
    }

    RenderedPictures pictures = picturesOf();
    std::vector<MatroskaAttachment> result = std::move(pictures.main);
    if (options.writeEmbeddedTags && options.writeKodiMetadataAttachment) {
        if (auto text = NFOWriter::itemNFOXML(metadata)) {
            result.push_back(attachment("kodi-metadata", "text/xml", "Kodi metadata NFO", Bytes(text->begin(), text->end())));
        }
    }
    std::move(retained.begin(), retained.end(), std::back_inserter(result));
    if (pictures.smallCopy) result.push_back(std::move(*pictures.smallCopy));
    return result;
}

} // namespace

std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                 const std::vector<MatroskaAttachment>& existingAttachments,
                                                 const std::filesystem::path& sourceFile, const TagWriteOptions& options) {
    return built(metadata, existingAttachments, sourceFile, options, [&] { return renderPictures(metadata, options); });
}

std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                 const std::vector<MatroskaAttachment>& existingAttachments,
                                                 const std::filesystem::path& sourceFile, const TagWriteOptions& options,
                                                 RenderedPictures pictures) {
    return built(metadata, existingAttachments, sourceFile, options, [&] { return std::move(pictures); });
}

std::uint64_t deterministicUID(std::string_view fileName, ByteView data) {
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
        const std::uint64_t length = a.dataRange->length();
        append(body, EBMLCodec::encodeElementID(MatroskaID::fileData));
        append(body, EBMLCodec::encodeDataSize(length));
        const std::size_t dataAt = body.size();
        // Settled when the attachment was kept without its data.
        append(body, EBMLCodec::encodeUIntElement(MatroskaID::fileUID, a.uid != 0 ? a.uid : 1));
        append(payload, EBMLCodec::encodeElementID(MatroskaID::attachedFile));
        append(payload, EBMLCodec::encodeDataSize(body.size() + length));
        fills.push_back({.at = payload.size() + dataAt, .length = length, .copiedFrom = a.dataRange->start});
        append(payload, body);
    }
    return payload;
}

Bytes encodeAttachmentsPayload(const std::vector<MatroskaAttachment>& attachments) {
    Bytes payload;
    for (const MatroskaAttachment& a : attachments) {
        if (!a.data) throw MatroskaError::encodingError("Attachment " + a.fileName + " has no loaded data");
        Bytes body;
        if (a.description && !a.description->empty()) {
            append(body, EBMLCodec::encodeStringElement(MatroskaID::fileDescription, *a.description));
        }
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileName, a.fileName));
        append(body, EBMLCodec::encodeStringElement(MatroskaID::fileMediaType, a.mimeType));
        append(body, EBMLCodec::encodeElement(MatroskaID::fileData, *a.data));
        const std::uint64_t uid = a.uid != 0 ? a.uid : deterministicUID(a.fileName, *a.data);
        append(body, EBMLCodec::encodeUIntElement(MatroskaID::fileUID, uid));
        append(payload, EBMLCodec::encodeElement(MatroskaID::attachedFile, body));
    }
    return payload;
}

} // namespace tessary::MatroskaAttachmentCodec
