// Writes the starting inputs of every harness into <folder>/<harness>/: the
// sample files of tests/data and what can be cut from them (element payloads,
// the cover picture), small pictures of every accepted format, marked sidecars,
// journals, typical names, the recorded TMDB answers and Plex answers.
#include "FuzzSupport.hpp"

#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/Text.hpp"
#include "Platform/UUID.hpp"
#include "SafeWrite/JournalRecord.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/TestPictures.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

using namespace tessary;
namespace fs = std::filesystem;

namespace {

// The same order as the Matroska harness's choice byte.
constexpr std::array<std::uint32_t, 8> wrappedElements{
    MatroskaID::tags,   MatroskaID::chapters, MatroskaID::attachments, MatroskaID::cues,
    MatroskaID::tracks, MatroskaID::info,     MatroskaID::seekHead,    MatroskaID::cluster,
};

// One harness's folder of starting inputs, where each added file becomes one input. The functions
// below each build the corpora they fill and drop them at the end; nothing is held back until
// then, since add writes straight to disk.
class Corpus {
public:
    // Missing parent folders are created too, so the root need not exist yet. A folder left by an
    // earlier run is accepted and keeps its old files, including seeds that are no longer made.
    Corpus(const fs::path& root, const std::string& harness) : folder_(root / harness) {
        fs::create_directories(folder_);
    }
    // The name must be unique within the corpus: a second seed of the same name replaces the first
    // without an error.
    void add(const std::string& name, ByteView bytes) const {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Stream failures stick, so this one test catches a file that could not be opened as well
        // as a write that failed. The exception ends the whole run through the handler in main.
        if (!out) throw std::runtime_error("cannot write seed " + (folder_ / name).string());
    }
    void add(const std::string& name, std::string_view text) const { add(name, Fuzz::bytesOf(text)); }

private:
    fs::path folder_;
};

// Looks at the folder's own level only and skips names that start with a dot. A folder that cannot
// be opened throws instead of giving an empty list.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes every run handle the files in the
    // same sequence.
    std::sort(files.begin(), files.end());
    return files;
}

// The comparison is case-sensitive, so a sample named with ".MKV" would be passed over.
bool isMatroska(const fs::path& file) { return file.extension() == ".mkv" || file.extension() == ".webm"; }

// Gives a view, not a copy: the bytes must outlive it, and the range must lie inside them, because
// subspan does not check its bounds.
ByteView sub(const Bytes& bytes, ByteRange range) {
    return ByteView(bytes).subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.length()));
}

// Each sample is stored whole and then cut up by the parser's ranges: payloads go to the Matroska
// corpus behind a choice byte, and some of them also go bare to the EBML corpus.
void matroskaSeeds(const fs::path& root) {
    const Corpus matroska(root, "matroska");
    const Corpus ebml(root, "ebml");
    for (const auto& file : filesIn(Fuzz::testData(""))) {
        if (!isMatroska(file)) continue;
        const Bytes bytes = Fuzz::readFile(file);
        const std::string stem = file.stem().string();
        matroska.add(stem + file.extension().string(), bytes);
        const MatroskaFile parsed = MatroskaParser::parse(file, ClusterScan::everyCluster);
        // The index counts every level 1 element, also those skipped below, so the numbers in seed
        // names can have gaps. It keeps two elements of the same kind in one file from sharing a
        // name.
        for (std::size_t i = 0; i < parsed.level1Elements.size(); ++i) {
            const auto& element = parsed.level1Elements[i];
            const auto chosen = std::find(wrappedElements.begin(), wrappedElements.end(), element.id);
            if (chosen == wrappedElements.end()) continue;
            // Clusters are many and alike: the first of a file is enough.
            if (element.id == MatroskaID::cluster && element.offset != parsed.clusterRanges.front().start) continue;
            const ByteView payload = sub(bytes, element.dataRange());
            // The first byte is the element's position in wrappedElements: chapters give 1, a
            // cluster gives 7. Reordering that table without the harness would make it wrap
            // payloads in the wrong element.
            Bytes seed{static_cast<std::uint8_t>(chosen - wrappedElements.begin())};
            seed.insert(seed.end(), payload.begin(), payload.end());
            matroska.add(stem + "-" + std::to_string(i), seed);
            // Chapters and tags are stored here without the choice byte, as plain element content.
            if (element.id == MatroskaID::chapters || element.id == MatroskaID::tags)
                ebml.add(stem + "-" + std::to_string(i), payload);
        }
        ebml.add(stem + "-header", sub(bytes, parsed.ebmlHeader.header.range()));
    }
}

// Depends on the sample having at least one attachment, the first of which is taken as the
// picture; with none, at(0) throws and the run stops.
Bytes coverPicture() {
    const fs::path file = Fuzz::testData("mkvmerge-full.mkv");
    const MatroskaFile parsed = MatroskaParser::parse(file, ClusterScan::everyCluster);
    return MatroskaParser::readAttachmentData(parsed.attachments.at(0), file);
}

// Fills two corpora in one pass, because the mark harness takes pictures and NFO documents alike:
// pictures are added to both, the NFO documents at the end only to the marks.
void pictureSeeds(const fs::path& root) {
    const Corpus pictures(root, "pictures");
    const Corpus marks(root, "sidecar-marks");
    const Bytes cover = coverPicture();
    pictures.add("cover.jpg", cover);
    marks.add("cover.jpg", cover);
    marks.add("cover-marked.jpg", SidecarMark::markImage(cover));

    // 12 by 18 is the 2:3 shape the picture harness renders to, and its 216 pixels are far below
    // that harness's limit of 65536, so these seeds get past the size check to the conversions.
    for (const std::string suffix : {".jpg", ".png", ".webp", ".heic", ".avif", ".gif", ".tif", ".bmp"}) {
        const Bytes picture = TestPictures::make(12, 18, suffix);
        pictures.add("plain" + suffix, picture);
        // The mark harness expects markImage to leave anything but JPEG and PNG unchanged, so a
        // marked copy of the other formats would add nothing.
        if (suffix == ".jpg" || suffix == ".png") marks.add("plain-marked" + suffix, SidecarMark::markImage(picture));
    }
    // EXIF orientations 6 and 8 are quarter turns: once applied, a stored 12 by 18 picture is
    // shown as 18 by 12.
    pictures.add("turned.jpg", TestPictures::make(12, 18, ".jpg", {.orientation = 6}));
    pictures.add("turned.webp", TestPictures::make(12, 18, ".webp", {.orientation = 8}));
    pictures.add("transparent.png", TestPictures::make(12, 18, ".png", {.bands = 4, .transparentCorner = true}));
    pictures.add("transparent.webp", TestPictures::make(12, 18, ".webp", {.bands = 4, .transparentCorner = true}));
    pictures.add("grey.png", TestPictures::make(12, 18, ".png", {.bands = 1}));
    pictures.add("cmyk.jpg", TestPictures::make(12, 18, ".jpg", {.cmyk = true}));
    pictures.add("progressive.jpg", TestPictures::make(24, 36, ".jpg", {.progressive = true}));

    for (const auto& file : filesIn(Fuzz::testData("golden/nfo"))) {
        const Bytes document = Fuzz::readFile(file);
        marks.add(file.filename().string(), document);
        marks.add(file.stem().string() + "-marked.nfo", SidecarMark::markNFO(document));
    }
}

// The writer's documents as they are, marked, in UTF-16 with a byte-order mark
// and in ISO-8859-1 as declared.
void nfoSeeds(const fs::path& root) {
    const Corpus nfo(root, "nfo");
    for (const auto& file : filesIn(Fuzz::testData("golden/nfo"))) {
        const Bytes document = Fuzz::readFile(file);
        const std::string stem = file.stem().string();
        nfo.add(stem + ".nfo", document);
        nfo.add(stem + "-marked.nfo", SidecarMark::markNFO(document));
        // FF FE is the byte-order mark of little-endian UTF-16, so every unit below must be
        // written low byte first.
        Bytes utf16{0xFF, 0xFE};
        for (const char32_t c : Text::codePoints(Fuzz::textOf(document))) {
            // Code points above U+FFFF need a surrogate pair, which this simple encoder does not
            // write; they are left out of the seed.
            if (c > 0xFFFF) continue;
            // For example, U+00E9 becomes the bytes E9 00.
            utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
            utf16.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        nfo.add(stem + "-utf16.nfo", utf16);
    }
    // The lone byte E9 is an accented e in ISO-8859-1 but not valid UTF-8 before "<", so the text
    // can only be read by following the declaration. The season number carries a sign and a
    // leading zero.
    nfo.add("latin1.nfo", std::string_view("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                           "<tvshow><plot>Caf\xE9</plot>"
                                           "<seasonplot number=\"+01\">Une saison</seasonplot></tvshow>\n"));
}

void chapterFileSeeds(const fs::path& root) {
    const Corpus chapters(root, "chapter-file");
    for (const auto& file : filesIn(Fuzz::testData("chapters")))
        chapters.add(file.filename().string(), Fuzz::readFile(file));
}

// The recorded TMDB answers, and pictures whose paths an address must carry back.
void tmdbAnswerSeeds(const fs::path& root) {
    const Corpus answers(root, "tmdb-answers");
    for (const auto& file : filesIn(Fuzz::testData("tmdb"))) answers.add(file.filename().string(), Fuzz::readFile(file));
    answers.add("odd-paths.json",
                std::string_view(R"({"posters": [{"file_path": "/a b%25.jpg", "width": 1e3, "iso_639_1": " "},)"
                                 R"( {"file_path": "/"}, {"file_path": "/e\u0301.png"}], "stills": []})"));
}

// Answers of a Plex Media Server of each kind, and discovery replies.
void plexAnswerSeeds(const fs::path& root) {
    const Corpus answers(root, "plex-answers");
    // The title is spelt with a combining accent, which the harness expects back in NFC. The
    // second item has a numeric key and no other field, and the second Media entry has no Part.
    answers.add("listing.json",
                std::string_view(R"({"MediaContainer":{"size":2,"Metadata":[{"ratingKey":"7","title":"Ame\u0301lie",)"
                                 R"("type":"movie","index":1,"year":2001,"Location":[{"path":"/data/a"}],)"
                                 R"("Media":[{"Part":[{"file":"/data/a/a.mkv"}]},{}],"guid":"plex://movie/1",)"
                                 R"("Guid":[{"id":"tmdb://194"}],"summary":"s","Field":[{"name":"thumb","locked":true}]},)"
                                 R"({"ratingKey":4711}]}})"));
    answers.add("root.json", std::string_view(R"({"MediaContainer":{"friendlyName":"Den","machineIdentifier":"m",)"
                                              R"("version":"1.40.0"}})"));
    // The second Location has no path, next to one that has.
    answers.add("sections.json",
                std::string_view(R"({"MediaContainer":{"Directory":[{"key":"1","title":"Films","type":"movie",)"
                                 R"("agent":"tv.plex.agents.movie","Location":[{"path":"/data/films"},{}]}]}})"));
    answers.add("matches.json", std::string_view(R"({"MediaContainer":{"SearchResult":[{"guid":"g","name":"Alien",)"
                                                 R"("year":1979},{"guid":"h"}]}})"));
    // Port 32401 differs from the default 32400, so the harness's check of a written-out port has
    // something to work on.
    answers.add("reply.txt", std::string_view("HTTP/1.0 200 OK\r\nContent-Type: plex/media-server\r\n"
                                              "Resource-Identifier: abc\r\nName: Den\r\nPort: 32401\r\n"));
}

// Builds the records through JournalRecord's own encoder, so the seeds follow the journal format
// when it changes.
void journalSeeds(const fs::path& root) {
    const Corpus journals(root, "journal");
    // Both results are dereferenced unchecked, so these literals must stay parseable.
    const auto id = *UUID::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const auto created = *journalDate("2024-05-06T07:08:09Z");
    const JournalRecord minimal{.id = id, .targetPath = "/Media/Film (2019)/Film.mkv", .originalFileSize = 65536,
                                .createdAt = created};
    journals.add("minimal.json", minimal.encoded());
    // Sets the optional parts that the minimal record leaves out. The sizes agree: three bytes
    // appended at offset 65536 give the final size 65539.
    const JournalRecord full{
        .id = id,
        .targetPath = "/Media/Film (2019)/Film.mkv",
        .originalFileSize = 65536,
        .clusterSHA256Hex = std::string(64, 'a'),
        .createdAt = created,
        .ranges = {{.offset = 40, .originalBytes = {0, 7, 14, 21}, .plannedBytes = Bytes{1, 2, 3, 4}},
                   {.offset = 4000, .originalBytes = {160, 167}, .plannedBytes = Bytes{0xEC, 0x80}}},
        .volumePath = "/",
        .fingerprint = JournalFingerprint{.ranges = {{.start = 1000, .end = 1100}, {.start = 60000, .end = 60100}},
                                          .sha256 = std::string(64, '0')},
        .plannedAppends = std::vector<JournalPlannedBytes>{{.offset = 65536, .bytes = {9, 9, 9}}},
        .plannedFinalFileSize = 65539,
    };
    journals.add("full.json", full.encoded());
    // The opposite case, a file that gets shorter: the appends are dropped, and the 536 bytes kept
    // from offset 65000 reach exactly to the original size of 65536.
    JournalRecord shrinking = full;
    shrinking.plannedAppends.reset();
    shrinking.plannedFinalFileSize = 65000;
    shrinking.truncatedTail = JournalByteRange{.offset = 65000, .originalBytes = Bytes(536, 0x55)};
    journals.add("shrinking.json", shrinking.encoded());
    // Bare Base64, which the harness also decodes on its own.
    journals.add("base64-one-pad", std::string_view("SGVsbG8gd29ybGQ="));
    journals.add("base64-two-pads", std::string_view("AAECAw=="));
}

// The first line of an input is the path, and later lines are the names every folder lists. The
// Blooper Reel entry thus finds "tvshow.nfo" and "Season 1" in each folder the parser asks about.
void nameSeeds(const fs::path& root) {
    const Corpus names(root, "names");
    const std::vector<std::string> inputs{
        "/Media/Show Name/Season 1/Show Name - S01E02 - Title.mkv",
        "/Media/Show (2010) {tvdb-121}/Season 1/Show - S01E02 - Title {tmdb-77} {tvdb-9}.mkv",
        "/Media/Shows/Show.Name.S01E02.Title.Here.mkv",
        "/Media/Show/Show - S2019E105.mkv",
        "/Media/Show/Show - S01E01 - Pilot - Extended Cut-other.mkv",
        "/Media/Show/Show - S01E01E02.mkv",
        "/Media/Show/Show - S01E01-E02 - Pilot.mkv",
        "/Media/Show/Season 1/Featurettes/Show - S01E01 - Making Of.mkv",
        "/Media/Show (2010)/Extras/Blooper Reel.mkv\ntvshow.nfo\nSeason 1",
        "/Media/Show/Specials/Show - S00E01.mkv\nSpecials",
        "/Media/Movies/Film (2019) {edition-Final Cut} - Remaster.mkv",
        "/Media/Film (2018) {tmdb-999} {imdb-tt1}/Film (2019) {tmdb-603}.mkv",
        "/Media/Movies/Film (2019) - Making Of-featurette.mkv",
        "/Media/Film (2019)/Trailers/Teaser.mkv\nFilm (2019).mkv",
        "/Media/Ame\u0301lie (2001)/Ame\u0301lie.mkv",
        "/Media/Show/Show\u2003S01E02\u2003Title.mkv",
    };
    // Seeds are named by position, so an entry inserted in the middle renames all that follow;
    // append new ones at the end.
    for (std::size_t i = 0; i < inputs.size(); ++i) names.add("name-" + std::to_string(i), inputs[i]);
}

} // namespace

// Exits with 0 when all seeds are written, 2 on wrong usage and 1 when a step throws.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root(argv[1]);
        // No two of these steps write to the same folder, so their order is free. A failure skips
        // the remaining steps but leaves the seeds already written in place.
        matroskaSeeds(root);
        pictureSeeds(root);
        chapterFileSeeds(root);
        journalSeeds(root);
        nameSeeds(root);
        tmdbAnswerSeeds(root);
        plexAnswerSeeds(root);
        nfoSeeds(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
