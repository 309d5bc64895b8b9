// Chapter files, text form and XML, read from a file as an import reads them, and
// the import they make: its report against a real file's chapters, and the
// Chapters payload it would write, read back.
#include "FuzzSupport.hpp"

#include "Chapters/ChapterFileError.hpp"
#include "Chapters/ChapterFileParser.hpp"
#include "Chapters/ChapterImporter.hpp"
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <optional>

using namespace tessary;

namespace {

// Two editions with a nested chapter (an import is refused) and one plain edition.
struct Existing {
    std::vector<ChapterEdition> twoEditions;
    std::vector<ChapterEdition> oneEdition;
    std::uint64_t durationNs = 0;
};

const Existing& existing() {
    static const Existing loaded = [] {
        const MatroskaFile full = MatroskaParser::parse(Fuzz::testData("mkvmerge-full.mkv"), ClusterScan::everyCluster);
        const MatroskaFile plain =
            MatroskaParser::parse(Fuzz::testData("ffmpeg-chapters.mkv"), ClusterScan::everyCluster);
        return Existing{.twoEditions = full.chapters.editions,
                        .oneEdition = plain.chapters.editions,
                        .durationNs = 2'000'000'000};
    }();
    return loaded;
}

std::optional<std::vector<ImportedChapter>> parsed(const std::filesystem::path& url) {
    try {
        return ChapterFileParser::parse(url);
    } catch (const ChapterFileError&) {
        return std::nullopt;
    }
}

void checkChapters(const std::vector<ImportedChapter>& chapters) {
    FUZZ_EXPECT(!chapters.empty());
    FUZZ_EXPECT(std::is_sorted(chapters.begin(), chapters.end(),
                               [](const auto& a, const auto& b) { return a.startNs < b.startNs; }));
    for (const auto& chapter : chapters) {
        FUZZ_EXPECT(Text::isValidUTF8(chapter.name));
        FUZZ_EXPECT(Text::isNFC(chapter.name));
    }
}

// The editions an import plans, written and read again, hold the planned chapters.
void checkWritten(const std::vector<ChapterEdition>& planned) {
    Bytes payload;
    try {
        payload = MatroskaChapterCodec::encodeChaptersPayload(planned);
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::encodingError);
        return;
    }
    const auto read = MatroskaChapterCodec::parseEditions(payload);
    FUZZ_EXPECT(read.size() == planned.size());
    for (std::size_t e = 0; e < std::min(read.size(), planned.size()); ++e) {
        FUZZ_EXPECT(read[e].atoms.size() == planned[e].atoms.size());
        for (std::size_t a = 0; a < std::min(read[e].atoms.size(), planned[e].atoms.size()); ++a) {
            FUZZ_EXPECT(read[e].atoms[a].name == planned[e].atoms[a].name);
            FUZZ_EXPECT(read[e].atoms[a].startNs == planned[e].atoms[a].startNs);
        }
    }
}

void checkImport(const std::vector<ImportedChapter>& chapters) {
    for (const auto* editions : {&existing().twoEditions, &existing().oneEdition}) {
        (void)ChapterImporter::report(chapters, *editions, existing().durationNs);
        for (const auto mode : {ChapterImportMode::namesOnly, ChapterImportMode::replace}) {
            const ChapterImport chapterImport{.chapters = chapters, .sourceFileName = "chapters.txt", .mode = mode};
            if (const auto planned = ChapterImporter::apply(chapterImport, *editions)) checkWritten(*planned);
            (void)ChapterImporter::plannedRenames(chapterImport, std::nullopt, *editions);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fuzz::MemoryFile file("chapters");
    file.replace(ByteView(data, size));
    const auto fromFile = parsed(file.path());

    // A text in memory reads like the same bytes in a file when they are UTF-8.
    const std::string_view text = Fuzz::textOf(ByteView(data, size));
    std::optional<std::vector<ImportedChapter>> fromText;
    try {
        fromText = ChapterFileParser::parse(text);
    } catch (const ChapterFileError&) {
    }
    if (Text::isValidUTF8(text)) FUZZ_EXPECT(fromText == fromFile);

    if (!fromFile) return 0;
    checkChapters(*fromFile);
    checkImport(*fromFile);
    return 0;
}
