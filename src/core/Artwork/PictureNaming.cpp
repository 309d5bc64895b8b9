/*
 * Builds the lists of picture names for a video from its path, metadata and folder layout. Read
 * lists hold bases without extension in order of preference, as the finder stops at the first
 * fitting picture; written lists hold complete file names with the slots that may feed them. Films
 * get folder-wide names depending on whether they are alone in their folder. Episodes get series
 * and season entries only once a series folder is known, and both directions share the same stem,
 * series folder and season prefix.
 */
#include "Artwork/PictureNaming.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/Text.hpp"

#include <fmt/format.h>

#include <initializer_list>

namespace tessary::PictureNaming {
namespace {

namespace fs = std::filesystem;
using Slot = ArtworkSlotKind;

// Copes with a trailing slash, for which filename() would be empty: "/tv/Season 1/" gives "Season
// 1". The root "/" gives an empty text. Taking native() as a std::string holds on POSIX platforms
// only.
std::string lastComponent(const fs::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::vector<fs::path> inFolder(const fs::path& folder, std::initializer_list<std::string_view> names) {
    std::vector<fs::path> out;
    for (auto name : names) out.push_back(folder / std::string(name));
    return out;
}

void append(std::vector<fs::path>& to, const std::vector<fs::path>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool sameFolder(const fs::path& a, const fs::path& b) { return FileIdentity::lexicalPath(a) == FileIdentity::lexicalPath(b); }

} // namespace

fs::path videoFolder(const fs::path& video) { return video.parent_path(); }

std::string stem(const fs::path& video) {
    std::string name = lastComponent(video);
    const auto dot = name.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension: ".clip" stays whole,
    // while "Film.2001.mkv" becomes "Film.2001".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::optional<fs::path> seriesFolder(const fs::path& video, const MediaMetadata& metadata) {
    // Without a collection the parser gets an empty title and has only the folder to go by.
    return PlexNameParser::seriesFolder(videoFolder(video), metadata.collection ? metadata.collection->title : "");
}

bool isSeasonFolder(const fs::path& folder) {
    // A file system may hand out accented letters in decomposed form; composing them first gives
    // the parser one spelling to match.
    return PlexNameParser::parseSeasonFolderNumber(Text::nfc(lastComponent(folder))).has_value();
}

std::string seasonPrefix(std::int64_t seasonNumber) {
    return seasonNumber == 0 ? "season-specials" : fmt::format("season{:02d}", seasonNumber);
}

std::string seasonFolderPosterName(std::int64_t seasonNumber) { return fmt::format("Season{:02d}", seasonNumber); }

std::vector<ReadSlot> filmReadSlots(const fs::path& video, const FilmFolderLayout& layout) {
    const fs::path folder = videoFolder(video);
    const std::string base = stem(video);
    const bool alone = layout.ownFolder && layout.onlyFilm;

    // The video's own names, then those of stems a rename left behind, then,
    // for a film alone in its folder, the folder names.
    std::vector<std::string> stems{base};
    stems.insert(stems.end(), layout.strandedStems.begin(), layout.strandedStems.end());
    // Builds one slot's candidates. For the poster of "Film" with a stranded stem "Old" they are
    // "Film-poster", "Film", "Old-poster", "Old", then "poster", "folder", "movie" and "cover" if
    // the film is alone.
    const auto slot = [&](Slot kind, std::string_view suffix, bool plainStemToo,
                          std::initializer_list<std::string_view> folderNames) {
        std::vector<fs::path> bases;
        for (const auto& someStem : stems) {
            bases.push_back(folder / (someStem + std::string(suffix)));
            // Only the poster asks for this: a picture named just like the video counts as its
            // poster, not as any other slot.
            if (plainStemToo) bases.push_back(folder / someStem);
        }
        // In a folder shared with other films, a bare "poster" could not be tied to one of them.
        if (alone) append(bases, inFolder(folder, folderNames));
        return ReadSlot{.level = Level::item, .slot = kind, .bases = std::move(bases)};
    };

    std::vector<ReadSlot> slots{
        slot(Slot::poster, "-poster", true, {"poster", "folder", "movie", "cover"}),
        slot(Slot::fanart, "-fanart", false, {"fanart", "backdrop", "background", "art"}),
        slot(Slot::landscape, "-landscape", false, {"landscape", "thumb"}),
        slot(Slot::clearlogo, "-clearlogo", false, {"clearlogo", "logo"}),
        slot(Slot::discArt, "-discart", false, {"disc", "discart"}),
    };
    // The square picture has folder names only, so a film that is not alone has no candidates and
    // gets no entry.
    if (alone) {
        slots.push_back(ReadSlot{.level = Level::item,
                                 .slot = Slot::square,
                                 .bases = inFolder(folder, {"square", "squareArt", "backgroundSquare"})});
    }
    return slots;
}

std::vector<ReadSlot> episodeReadSlots(const fs::path& video, const MediaMetadata& metadata) {
    const fs::path folder = videoFolder(video);
    const std::string base = stem(video);
    std::vector<ReadSlot> slots{
        {.level = Level::item, .slot = Slot::landscape, .bases = {folder / (base + "-thumb"), folder / base}},
        {.level = Level::item, .slot = Slot::episodeBackdrop, .bases = {folder / (base + "-fanart")}},
    };

    const auto series = seriesFolder(video, metadata);
    // Without a series folder the episode still has its two item entries, which need nothing but
    // the video's path.
    if (!series) return slots;
    const auto seriesSlot = [&](Slot kind, std::initializer_list<std::string_view> names) {
        slots.push_back(ReadSlot{.level = Level::series, .slot = kind, .bases = inFolder(*series, names)});
    };
    seriesSlot(Slot::poster, {"poster", "folder", "show"});
    seriesSlot(Slot::fanart, {"fanart", "backdrop", "background", "art"});
    seriesSlot(Slot::clearlogo, {"clearlogo", "logo"});
    seriesSlot(Slot::banner, {"banner"});
    seriesSlot(Slot::landscape, {"landscape"});
    seriesSlot(Slot::square, {"square", "squareArt", "backgroundSquare"});

    if (!metadata.season) return slots;
    const std::int64_t number = metadata.season->number;
    const std::string prefix = seasonPrefix(number);
    std::vector<fs::path> posters{*series / (prefix + "-poster")};
    // The bare names are tried only in a real season folder. If the episodes lie directly in the
    // series folder, "poster" and "folder" there are the series' posters and must not pass for the
    // season's. For season 1 in its own folder the order is "season01-poster" in the series
    // folder, then "Season01", "poster" and "folder" beside the video.
    if (isSeasonFolder(folder) && !sameFolder(folder, *series)) {
        append(posters, inFolder(folder, {seasonFolderPosterName(number), "poster", "folder"}));
    }
    slots.push_back(ReadSlot{.level = Level::season, .slot = Slot::poster, .bases = std::move(posters)});
    // Apart from the poster, season pictures are looked for in the series folder alone.
    slots.push_back(ReadSlot{.level = Level::season,
                             .slot = Slot::fanart,
                             .bases = {*series / (prefix + "-fanart"), *series / (prefix + "-background")}});
    slots.push_back(
        ReadSlot{.level = Level::season, .slot = Slot::banner, .bases = {*series / (prefix + "-banner")}});
    slots.push_back(
        ReadSlot{.level = Level::season, .slot = Slot::landscape, .bases = {*series / (prefix + "-landscape")}});
    return slots;
}

std::vector<ReadSlot> stillReadSlots(const fs::path& video) {
    return {ReadSlot{.level = Level::item, .slot = Slot::landscape, .bases = {videoFolder(video) / stem(video)}}};
}

std::vector<WrittenPicture> filmWrittenPictures(const fs::path& video, const FilmFolderLayout& layout,
                                                bool writeOptionalFolderAndSquareArt) {
    const fs::path folder = videoFolder(video);
    const std::string base = stem(video);
    // Being alone and using folder names are separate conditions. A film "Film" that is alone but
    // uses its stem gets "Film-fanart.jpg" as well as "fanart.jpg", and "Film-discart.png" as well
    // as "disc.png".
    const bool alone = layout.ownFolder && layout.onlyFilm;
    const bool folderNames = layout.usesFolderNames;

    std::vector<WrittenPicture> out;
    const auto add = [&](const std::string& name, std::vector<Slot> sources) {
        out.push_back(WrittenPicture{.url = folder / name, .level = Level::item, .sources = std::move(sources)});
    };

    if (folderNames) {
        add("poster.jpg", {Slot::poster});
    } else {
        // Stem naming writes the poster twice; filmReadSlots reads both names back, the "-poster"
        // one first.
        add(base + ".jpg", {Slot::poster});
        add(base + "-poster.jpg", {Slot::poster});
    }
    if (alone && writeOptionalFolderAndSquareArt) add("folder.jpg", {Slot::poster});

    if (!folderNames) add(base + "-fanart.jpg", {Slot::fanart});
    if (alone) add("fanart.jpg", {Slot::fanart});

    // Clear logos and disc art are written as PNG because JPEG cannot hold transparency.
    add(folderNames ? "clearlogo.png" : base + "-clearlogo.png", {Slot::clearlogo});
    add(folderNames ? "landscape.jpg" : base + "-landscape.jpg", {Slot::landscape});

    add(folderNames ? "discart.png" : base + "-discart.png", {Slot::discArt});
    if (alone) add("disc.png", {Slot::discArt});

    if (alone) {
        // The order is the preference: the fanart stands in only when there is no square picture,
        // and only with the option on.
        std::vector<Slot> sources{Slot::square};
        if (writeOptionalFolderAndSquareArt) sources.push_back(Slot::fanart);
        add("square.jpg", std::move(sources));
    }
    return out;
}

// The still goes out under both the plain stem and "-thumb", the two names episodeReadSlots tries
// for it. Without a series folder these item files are all there is.
std::vector<WrittenPicture> episodeWrittenPictures(const fs::path& video, const MediaMetadata& metadata) {
    const fs::path folder = videoFolder(video);
    const std::string base = stem(video);
    std::vector<WrittenPicture> out{
        {.url = folder / (base + ".jpg"), .level = Level::item, .sources = {Slot::landscape}},
        {.url = folder / (base + "-thumb.jpg"), .level = Level::item, .sources = {Slot::landscape}},
        {.url = folder / (base + "-fanart.jpg"), .level = Level::item, .sources = {Slot::episodeBackdrop}},
    };

    const auto series = seriesFolder(video, metadata);
    if (!series) return out;
    const auto add = [&](const fs::path& path, Level level, std::vector<Slot> sources) {
        out.push_back(WrittenPicture{.url = path, .level = level, .sources = std::move(sources)});
    };

    if (metadata.season) {
        const std::int64_t number = metadata.season->number;
        const std::string prefix = seasonPrefix(number);
        add(*series / (prefix + "-poster.jpg"), Level::season, {Slot::poster});
        // The season poster may be written twice under different schemes. For season 0 the series
        // folder gets "season-specials-poster.jpg" and the season folder "Season00.jpg".
        if (isSeasonFolder(folder)) add(folder / (seasonFolderPosterName(number) + ".jpg"), Level::season, {Slot::poster});
        add(*series / (prefix + "-fanart.jpg"), Level::season, {Slot::fanart});
        add(*series / (prefix + "-banner.jpg"), Level::season, {Slot::banner});
        add(*series / (prefix + "-landscape.jpg"), Level::season, {Slot::landscape});
    }

    add(*series / "poster.jpg", Level::series, {Slot::poster});
    // Despite its name this is a series file: it is fed by the series' poster, not by a season's.
    add(*series / "season-all-poster.jpg", Level::series, {Slot::poster});
    add(*series / "fanart.jpg", Level::series, {Slot::fanart});
    add(*series / "clearlogo.png", Level::series, {Slot::clearlogo});
    add(*series / "banner.jpg", Level::series, {Slot::banner});
    add(*series / "landscape.jpg", Level::series, {Slot::landscape});
    // The fallback to the fanart applies here without any option, unlike for films.
    add(*series / "square.jpg", Level::series, {Slot::square, Slot::fanart});
    return out;
}

// Writes the one name that stillReadSlots tries first, the stem with ".jpg".
std::vector<WrittenPicture> stillWrittenPictures(const fs::path& video) {
    return {WrittenPicture{.url = videoFolder(video) / (stem(video) + ".jpg"),
                           .level = Level::item,
                           .sources = {Slot::landscape}}};
}

// Each stem runs through all the extensions before the next one, so an episode gives 3 × 3 = 9
// names and an extra 2 × 3 = 6. For other kinds the stems stay empty and so does the result. The
// plain stem comes before "-thumb" here, the reverse of episodeReadSlots.
std::vector<std::string> plexSendPictureNames(std::string_view stem, const MediaKind& kind) {
    const std::string base(stem);
    std::vector<std::string> stems;
    if (kind.isEpisode()) stems = {base + "-fanart", base, base + "-thumb"};
    else if (kind.isExtra() || kind.isTVAlternateCut()) stems = {base, base + "-thumb"};
    std::vector<std::string> names;
    for (const auto& someStem : stems) {
        for (const auto extension : pictureExtensions) names.push_back(someStem + "." + std::string(extension));
    }
    return names;
}

} // namespace tessary::PictureNaming
