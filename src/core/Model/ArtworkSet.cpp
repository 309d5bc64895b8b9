/*
 * Converts a file's pictures and its folder bundles to keyed JSON and back, tests a set for
 * emptiness, and finds the field behind a slot. The ArtworkSet decoder asks for seriesArt and
 * seasonArt as optional FolderArtworkBundle values, the type whose own encode and decode pair
 * stands beside it. Both pictureSlot overloads give access to the live field and not to a copy, so
 * a caller can fill or reset a picture through the result, which stays valid only as long as the
 * set or bundle it came from.
 */
#include "Model/ArtworkSet.hpp"

namespace tessary {

using Asset = std::optional<ArtworkAsset>;
using Bundle = std::optional<FolderArtworkBundle>;

// Checks presence only, so an asset whose data has no bytes still makes the set non-empty. A new
// picture field must be added here by hand, or a set holding just that picture would count as
// empty.
bool ArtworkSet::isEmpty() const noexcept {
    return !poster && !fanart && !landscape && !clearlogo && !banner && !discArt && !square && !seriesArt &&
           !seasonArt && !episodeBackdrop;
}

KeyedCoding::Json encodeKeyed(const FolderArtworkBundle& value) {
    return KeyedCoding::ObjectWriter{}
        .field("poster", value.poster)
        .field("fanart", value.fanart)
        .field("banner", value.banner)
        .field("landscape", value.landscape)
        .field("clearlogo", value.clearlogo)
        .field("square", value.square)
        .done();
}

FolderArtworkBundle decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<FolderArtworkBundle>) {
    const KeyedCoding::ObjectReader in(json);
    // The order is this struct's own, banner before landscape, so the initialiser list of
    // ArtworkSet cannot be pasted here.
    return FolderArtworkBundle{
        .poster = in.field<Asset>("poster"),
        .fanart = in.field<Asset>("fanart"),
        .banner = in.field<Asset>("banner"),
        .landscape = in.field<Asset>("landscape"),
        .clearlogo = in.field<Asset>("clearlogo"),
        .square = in.field<Asset>("square"),
    };
}

KeyedCoding::Json encodeKeyed(const ArtworkSet& value) {
    return KeyedCoding::ObjectWriter{}
        .field("poster", value.poster)
        .field("fanart", value.fanart)
        .field("landscape", value.landscape)
        .field("clearlogo", value.clearlogo)
        .field("banner", value.banner)
        .field("discArt", value.discArt)
        .field("square", value.square)
        .field("seriesArt", value.seriesArt)
        .field("seasonArt", value.seasonArt)
        .field("episodeBackdrop", value.episodeBackdrop)
        .field("episodeBackdropRemoved", value.episodeBackdropRemoved)
        .done();
}

ArtworkSet decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ArtworkSet>) {
    const KeyedCoding::ObjectReader in(json);
    // episodeBackdropRemoved stays an optional bool because absent and false are different values
    // to the defaulted equality.
    return ArtworkSet{
        .poster = in.field<Asset>("poster"),
        .fanart = in.field<Asset>("fanart"),
        .landscape = in.field<Asset>("landscape"),
        .clearlogo = in.field<Asset>("clearlogo"),
        .banner = in.field<Asset>("banner"),
        .discArt = in.field<Asset>("discArt"),
        .square = in.field<Asset>("square"),
        .seriesArt = in.field<Bundle>("seriesArt"),
        .seasonArt = in.field<Bundle>("seasonArt"),
        .episodeBackdrop = in.field<Asset>("episodeBackdrop"),
        .episodeBackdropRemoved = in.field<std::optional<bool>>("episodeBackdropRemoved"),
    };
}

// Can return a reference because each slot kind has a field in ArtworkSet.
std::optional<ArtworkAsset>& pictureSlot(ArtworkSet& set, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::poster:
        return set.poster;
    case ArtworkSlotKind::fanart:
        return set.fanart;
    case ArtworkSlotKind::landscape:
        return set.landscape;
    case ArtworkSlotKind::clearlogo:
        return set.clearlogo;
    case ArtworkSlotKind::banner:
        return set.banner;
    case ArtworkSlotKind::discArt:
        return set.discArt;
    case ArtworkSlotKind::square:
        return set.square;
    case ArtworkSlotKind::episodeBackdrop:
        return set.episodeBackdrop;
    }
    return set.poster; // not reached: every case returns
}

// A non-null result says that folders have this slot, not that a picture is there: for banner in
// an empty bundle the pointer is valid and the optional it points to is empty. Callers need both
// checks.
std::optional<ArtworkAsset>* pictureSlot(FolderArtworkBundle& bundle, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::poster:
        return &bundle.poster;
    case ArtworkSlotKind::fanart:
        return &bundle.fanart;
    case ArtworkSlotKind::landscape:
        return &bundle.landscape;
    case ArtworkSlotKind::clearlogo:
        return &bundle.clearlogo;
    case ArtworkSlotKind::banner:
        return &bundle.banner;
    case ArtworkSlotKind::square:
        return &bundle.square;
    case ArtworkSlotKind::discArt:
    case ArtworkSlotKind::episodeBackdrop:
        return nullptr;
    }
    // Reached only by a value that is no named enumerator, which is then treated like a slot
    // folders lack.
    return nullptr;
}

} // namespace tessary
