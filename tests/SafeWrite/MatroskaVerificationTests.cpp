/*
 * Exercises the checks made on a Matroska file after it was changed in place. The first tests give
 * fixed inputs to the helpers: which ranges guard a write, which cluster bytes form a fingerprint,
 * how ranges are hashed and how chapter lists are compared. The fixture tests write a small real
 * file, keep the Written record of its state before and after together with the plan, and pass
 * parts of that record to verifyWrittenFile. To provoke a failure they alter either the file on
 * disk or one expectation, and they name the message that must come back.
 */
#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/SHA256.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;
using namespace InPlaceWriteSupport;
using ReaderTestSupport::expectError;
using Kind = MatroskaError::Kind;
using Ranges = std::vector<ByteRange>;

// The SHA-256 of no bytes at all, expected wherever the list of ranges to hash is empty.
const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(MatroskaVerification, GuardsTheBytesAroundEachWrite) {
    // One case: the ranges written, the position no guard may pass, and the guards that must
    // result. Ranges are half-open, so a guard begins exactly where a write ends.
    struct Row {
        Ranges around;
        std::uint64_t limit;
        Ranges expected;
    };
    // The first row shows the margin: 2'000'000 - 951'424 = 1'048'576 bytes on either side of a
    // write.
    const std::uint64_t m = MatroskaWriter::guardMargin;
    // In the fourth row the writes are 100 bytes apart, so their margins overlap and the gap
    // becomes one guard instead of two. In the fifth, 100-200 and 150-300 overlap and 300-300 is
    // empty; they merge to 100-300 first, which keeps a guard from covering written bytes, and the
    // guard after them is cut off at the limit of 400.
    const Row rows[] = {
        {{{2'000'000, 2'000'100}}, 10'000'000, {{951'424, 2'000'000}, {2'000'100, 3'048'676}}},
        {{{0, 100}}, 10'000'000, {{100, 1'048'676}}},                 // nothing before position 0
        {{{500, 1'000}}, 1'000, {{0, 500}}},                          // nothing after the limit
        {{{5'000'000, 5'000'010}, {5'000'110, 5'000'120}}, 10'000'000, // shared margins
         {{5'000'000 - m, 5'000'000}, {5'000'010, 5'000'110}, {5'000'120, 5'000'120 + m}}},
        {{{100, 200}, {150, 300}, {300, 300}}, 400, {{0, 100}, {300, 400}}}, // merged first
        {{}, 1'000, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.around));
        EXPECT_EQ(MatroskaWriter::guardRanges(row.around, m, row.limit), row.expected);
    }
}

// Only the start of the first range and the end of the last one count, each up to 65'536 bytes. In
// the first case 1'000-50'000 is shorter than that and is taken whole, while the last range starts
// at 10'000'000 - 65'536 = 9'934'464.
TEST(MatroskaVerification, FingerprintsTheFirstAndLastClusterBytes) {
    EXPECT_EQ(MatroskaWriter::fingerprintRanges({{1'000, 50'000}, {60'000, 10'000'000}}),
              (Ranges{{1'000, 50'000}, {9'934'464, 10'000'000}}));
    // A single range is both first and last. Its two pieces, 1'000-66'536 and 34'464-100'000,
    // overlap and must come out as one range, so no byte is counted twice.
    EXPECT_EQ(MatroskaWriter::fingerprintRanges({{1'000, 100'000}}), (Ranges{{1'000, 100'000}}));
    EXPECT_EQ(MatroskaWriter::fingerprintRanges({{0, 200'000}, {300'000, 310'000}}),
              (Ranges{{0, 65'536}, {300'000, 310'000}}));
    EXPECT_TRUE(MatroskaWriter::fingerprintRanges({}).empty());
}

// Uses a read callback over memory, so the size of each read and each progress report can be
// recorded without a file.
TEST(MatroskaVerification, HashesRangesInPiecesOfAtMostFourMebibytes) {
    const Bytes data = patterned(9 * 1024 * 1024, 4);
    // The first range takes more than two full pieces, the second is empty, and the third lies
    // before the first, so the result also depends on keeping the given order.
    const Ranges ranges{{100, 100 + 9'000'000}, {5, 5}, {0, 10}};
    std::vector<std::int64_t> reads;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    const std::string hash = FileRanges::sha256(
        ranges, [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); },
        [&](std::uint64_t position, std::int64_t count) {
            reads.push_back(count);
            return Bytes(data.begin() + static_cast<std::ptrdiff_t>(position),
                         data.begin() + static_cast<std::ptrdiff_t>(position) + count);
        });
    // The same bytes joined by hand in range order; hashing in pieces must give the digest of this
    // one run.
    Bytes fed(data.begin() + 100, data.begin() + 100 + 9'000'000);
    fed.insert(fed.end(), data.begin(), data.begin() + 10);
    EXPECT_EQ(hash, SHA256::hex(SHA256::digest(fed)));
    // 9'000'000 bytes split into two pieces of 4'194'304 and a rest of 611'392. The ten bytes of
    // the last range get their own read, since a piece doesn't run on into another range, and the
    // empty range causes no read.
    EXPECT_EQ(reads, (std::vector<std::int64_t>{4'194'304, 4'194'304, 611'392, 10}));
    // Progress is reported once per piece, counts across all ranges, and has the sum of their
    // lengths, 9'000'010, as its total from the first report on.
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                            {4'194'304, 9'000'010}, {8'388'608, 9'000'010}, {9'000'000, 9'000'010}, {9'000'010, 9'000'010}}));
    // With no ranges, neither callback is needed, so both may be left empty.
    EXPECT_EQ(FileRanges::sha256({}, {}, {}), emptyDigest);
}

TEST(MatroskaVerification, HashesAFilesRanges) {
    testing::ScratchFolder folder;
    const auto path = folder / "data";
    const Bytes data = patterned(5'000, 5);
    // The stream is a temporary, destroyed at the end of the statement, so the data is flushed and
    // the file closed before it is hashed.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 5'000);

    EXPECT_EQ(FileRanges::fileSHA256(path, {}), emptyDigest);
    Bytes expected(data.begin() + 4'000, data.end());
    expected.insert(expected.end(), data.begin(), data.begin() + 10);
    EXPECT_EQ(FileRanges::fileSHA256(path, {{4'000, 5'000}, {0, 10}}), SHA256::hex(SHA256::digest(expected)))
        << "ranges are hashed in the order given";
    // The file ends at 5'000, so a range starting at 4'990 yields 10 of its 20 bytes. A short read
    // must be an error, not the hash of what was there.
    expectError([&] { (void)FileRanges::fileSHA256(path, {{4'990, 5'010}}); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 4990 (wanted 20 bytes, got 10)");
    // A file that can't be opened is reported as FileError, unlike the structure error for one
    // that ends too early.
    EXPECT_THROW((void)FileRanges::fileSHA256(folder / "missing", {{0, 1}}), FileError);
}

// Builds a chapter from the fields the comparison tests vary. Pass std::nullopt as uid for a
// chapter that can't be matched by UID.
ChapterAtom atom(std::optional<std::uint64_t> uid, std::uint64_t startNs, std::optional<std::string> name,
                 bool hidden = false) {
    return {.uid = uid, .startNs = startNs, .name = std::move(name), .isHidden = hidden};
}

// Wraps the chapters in a single edition, the shape that verifyChapters takes.
std::vector<ChapterEdition> editions(std::vector<ChapterAtom> atoms) { return {ChapterEdition{.atoms = std::move(atoms)}}; }

TEST(MatroskaVerification, ChecksChaptersAgainstWhatWasWrittenAndWhatWasThere) {
    constexpr std::uint64_t minute = 60'000'000'000;
    const auto before = editions({atom(1, 0, "Opening"), atom(std::nullopt, 5 * minute, "Intro"),
                                  atom(3, 62 * minute, "Credits")});
    // One case: the chapters meant to be written, those read back, whether the old ones are being
    // replaced, and which of the old ones may disappear. The chapters there before are the same in
    // each row.
    struct Row {
        std::string name;
        std::vector<ChapterEdition> written;
        std::vector<ChapterEdition> reread;
        bool replacing;
        std::vector<ChapterAtom> removed;
        std::string failure; // empty: passes
    };
    const auto renamed = editions({atom(1, 0, "Start"), atom(std::nullopt, 5 * minute, "Intro"),
                                   atom(3, 62 * minute, "Credits")});
    // Chapter 1 keeps its UID but starts one minute later. The failure names its old start,
    // 0:00:00.
    const auto moved = editions({atom(1, 60'000'000'000, "Opening"), atom(std::nullopt, 5 * minute, "Intro"),
                                 atom(3, 62 * minute, "Credits")});
    const auto withoutIntro = editions({atom(1, 0, "Opening"), atom(3, 62 * minute, "Credits")});
    const auto withoutCredits = editions({atom(1, 0, "Opening"), atom(std::nullopt, 5 * minute, "Intro")});
    // Replacing excuses a chapter that is gone, but not one that keeps its UID and moves. An
    // allowed removal with a UID is matched by that alone: atom(3, 0, std::nullopt) covers Credits
    // despite its other start and missing name. In the last row Credits is also missing against
    // the old list, yet the difference from what was written is the one reported.
    const Row rows[] = {
        {"a new name passes", renamed, renamed, false, {}, ""},
        {"a new start fails", moved, moved, false, {}, "An existing chapter (Opening at 0:00:00) moved"},
        {"also when replacing", moved, moved, true, {}, "An existing chapter (Opening at 0:00:00) moved"},
        {"a chapter without UID gone", withoutIntro, withoutIntro, false, {},
         "An existing chapter (Intro at 0:05:00) is missing"},
        {"replaced as a whole", withoutIntro, withoutIntro, true, {}, ""},
        {"an allowed removal without UID", withoutIntro, withoutIntro, false, {atom(std::nullopt, 5 * minute, "Intro")}, ""},
        {"a chapter with UID gone", withoutCredits, withoutCredits, false, {},
         "An existing chapter (Credits at 1:02:00) is missing"},
        {"an allowed removal with UID", withoutCredits, withoutCredits, false, {atom(3, 0, std::nullopt)}, ""},
        {"read back differently", renamed, before, false, {}, "Chapters read back differently from what was written"},
        {"one fewer read back", renamed, withoutCredits, false, {},
         "Chapters read back differently from what was written"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto check = [&] {
            MatroskaWriter::verifyChapters(row.reread, before,
                                           {.written = row.written, .replacing = row.replacing, .allowedRemovals = row.removed});
        };
        if (row.failure.empty()) {
            EXPECT_NO_THROW(check());
        } else {
            expectError(check, Kind::verificationFailed, row.failure);
        }
    }
    // A chapter without a name is labelled "unnamed".
    expectError([&] { MatroskaWriter::verifyChapters({}, editions({atom(9, 3'723'000'000'000, std::nullopt)}), {}); },
                Kind::verificationFailed, "An existing chapter (unnamed at 1:02:03) is missing");
}

// A small file the independent tools read: SeekHead, Void, Info titled "Film",
// a PCM track, two Clusters and Tags.
class VerifyWrittenFile : public ::testing::Test {
protected:
    // The labels let the SeekHead entries refer to the positions of Info, Tracks and Tags.
    // ReportsItsStagesInOrder also calls this directly to put the unwritten file back.
    void SetUp() override {
        path = folder / "film.mkv";
        W::writeFile(path, {W::ebmlHeader(),
                            W::segment({W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks"),
                                                                 W::seek(ID::tags, "tags")}),
                                        W::voidElement(300), info("Film").labelled("info"), pcmTracks().labelled("tracks"),
                                        pcmCluster(0, 4'000, 1), pcmCluster(500, 4'000, 2),
                                        W::master(ID::tags, {}).labelled("tags")})});
    }

    // Writes a new title and one tag; returns what the checks are given.
    Written write(WriteCheck check) {
        // The title and the single tag here are what the default arguments of verify() expect;
        // change them together.
        return writeInPlace(path,
                            {.title = "New", .rewritingTags = true, .tags = tagsPayload({{"TITLE", "New"}}), .tagCount = 1},
                            check);
    }

    // Checks the file as it is now against the state before the write. Leaving clusterHash or
    // parts empty leaves out that comparison, so a test can aim at one check; the planned patches
    // are passed along in either case.
    MatroskaFile verify(const Written& written, std::optional<std::string> clusterHash,
                        std::optional<WrittenParts> parts, std::optional<std::string> title = "New",
                        std::size_t tagCount = 1, WriteProgressEmitter* emitter = nullptr) {
        const std::vector<MatroskaTag> tags = tagList(tagCount);
        return MatroskaWriter::verifyWrittenFile(path, written.before,
                                                 {.clusterScan = ClusterScan::everyCluster,
                                                  .clusterHash = clusterHash,
                                                  .writtenParts = parts,
                                                  .writtenPatches = written.plan.patches,
                                                  .title = title,
                                                  .tags = tags},
                                                 emitter);
    }

    // Inverts every bit of one byte, so the value is sure to differ while the file's size and all
    // offsets stay the same.
    void changeByte(std::uint64_t offset) {
        const int fd = ::open(path.c_str(), O_RDWR);
        std::uint8_t byte = 0;
        ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(offset)), 1);
        byte ^= 0xFF;
        ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
        ::close(fd);
    }

    testing::ScratchFolder folder;
    std::filesystem::path path;
};

TEST_F(VerifyWrittenFile, CatchesChangedClusterData) {
    const Written written = write(WriteCheck::wholeFile);
    // Taken after the write and before the damage, so the unchanged file passes first and the
    // later failure can only come from the changed byte.
    const std::string hash = FileRanges::fileSHA256(path, written.after.clusterRanges);
    EXPECT_NO_THROW(verify(written, hash, std::nullopt));

    // Ten bytes before the end of the last cluster falls within its sample data, so the file still
    // parses and the hash is what fails.
    changeByte(written.after.clusterRanges.back().end - 10);
    const std::string changed = FileRanges::fileSHA256(path, written.after.clusterRanges);
    expectError([&] { verify(written, hash, std::nullopt); }, Kind::verificationFailed,
                "Cluster SHA-256 mismatch (expected " + hash + ", got " + changed + ")");
}

TEST_F(VerifyWrittenFile, ReadsTheWrittenBytesBackFromTheDisk) {
    const Written written = write(WriteCheck::writtenParts);
    std::vector<ByteRange> patched;
    for (const BytePatch& patch : written.plan.patches) patched.push_back(patch.range());
    // The file is far smaller than the margin, so the guards reach every byte that isn't part of a
    // patch, including both clusters.
    const auto guards = MatroskaWriter::guardRanges(patched, MatroskaWriter::guardMargin, written.after.fileSize);
    WrittenParts parts{.patches = written.plan.patches,
                       .guardRanges = guards,
                       .guardHash = FileRanges::fileSHA256(path, guards)};
    EXPECT_NO_THROW(verify(written, std::nullopt, parts));

    // A patch that is not on the disk as planned, checked with either mode.
    WrittenParts otherBytes = parts;
    // The expectation is altered here and the file left alone, so the guard hash still matches and
    // only the patch comparison can fail.
    BytePatch& last = otherBytes.patches.back();
    last.data.back() ^= 0xFF;
    const std::string text = "Written bytes at offset " + std::to_string(last.offset) + " (" +
                             std::to_string(last.data.size()) + " bytes) read back differently";
    expectError([&] { verify(written, std::nullopt, otherBytes); }, Kind::verificationFailed, text);
    // The same altered patch, now given through the plan together with a cluster hash and no
    // written parts: the patches must be compared in this mode too.
    Written otherPlan = written;
    otherPlan.plan.patches = otherBytes.patches;
    const std::string clusterHash = FileRanges::fileSHA256(path, written.after.clusterRanges);
    expectError([&] { verify(otherPlan, clusterHash, std::nullopt); }, Kind::verificationFailed, text);

    // A byte next to a write changes.
    changeByte(written.after.clusterRanges.front().end - 10);
    const std::string changed = FileRanges::fileSHA256(path, guards);
    expectError([&] { verify(written, std::nullopt, parts); }, Kind::verificationFailed,
                "Bytes next to a write changed (expected " + parts.guardHash + ", got " + changed + ")");
}

TEST_F(VerifyWrittenFile, ComparesTheStructureWithWhatWasPlanned) {
    const Written written = write(WriteCheck::wholeFile);
    const auto check = [&](const Written& w, std::optional<std::string> title, std::size_t tags) {
        // Captures by copy, so the returned callable holds its own Written and doesn't depend on
        // the arguments still being there when it runs.
        return [=, this] { verify(w, std::nullopt, std::nullopt, title, tags); };
    };
    EXPECT_NO_THROW(check(written, "New \n", 1)()) << "the expected title is trimmed";
    expectError(check(written, std::nullopt, 1), Kind::verificationFailed,
                "Segment title mismatch (expected nil, got New)");
    // A title of blanks is trimmed to nothing and then counts as no title, hence nil in the
    // message.
    expectError(check(written, "  ", 1), Kind::verificationFailed, "Segment title mismatch (expected nil, got New)");
    expectError(check(written, "Other", 1), Kind::verificationFailed, "Segment title mismatch (expected Other, got New)");
    expectError(check(written, "New", 3), Kind::verificationFailed, "Tag block count mismatch (expected 3, got 1)");

    // The baseline is altered, not the file: with one more track recorded before the write, the
    // file seems to have lost one.
    Written moreTracks = written;
    moreTracks.before.tracks.push_back({});
    expectError(check(moreTracks, "New", 1), Kind::verificationFailed, "Track count mismatch after write");
    Written moreChapters = written;
    moreChapters.before.chapters.count = 2;
    expectError(check(moreChapters, "New", 1), Kind::verificationFailed, "Chapter count mismatch after write");

    // The same cluster bytes split differently pass; other bytes do not.
    Written joined = written;
    // The two clusters are adjacent, so merging leaves a single range over the same bytes. The
    // layout is compared by the bytes covered, not by the number of ranges.
    joined.before.clusterRanges = FileRanges::merged(written.before.clusterRanges);
    ASSERT_EQ(joined.before.clusterRanges.size(), 1u);
    EXPECT_NO_THROW(check(joined, "New", 1)());
    Written shifted = written;
    // Without the last cluster the baseline covers fewer bytes. The message counts the ranges as
    // they were listed, so the file's side shows 2 although they merge into one.
    shifted.before.clusterRanges.pop_back();
    expectError(check(shifted, "New", 1), Kind::verificationFailed,
                "Cluster layout changed after write (before: 1, after: 2)");
}

TEST_F(VerifyWrittenFile, DoesNotTrimTheTitleReadBack) {
    // Replaces the fixture's file with one whose title ends in a space. The baseline is parsed
    // from that same file, so tracks and clusters agree and only the title can differ.
    W::writeFile(path, {W::ebmlHeader(), W::segment({info("Film "), pcmTracks(), pcmCluster(0, 100, 1)})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    expectError(
        [&] {
            (void)MatroskaWriter::verifyWrittenFile(
                path, file, {.clusterScan = ClusterScan::everyCluster, .title = "Film"}, nullptr);
        },
        Kind::verificationFailed, "Segment title mismatch (expected Film, got Film )");
}

TEST_F(VerifyWrittenFile, ComparesAttachmentsOnlyWhenTheyWereRewritten) {
    const Written written = write(WriteCheck::wholeFile);
    const std::vector<MatroskaAttachment> cover{attachment("cover.jpg", "image/jpeg", {1, 2, 3}, 7),
                                                attachment("nfo", "text/xml", {}, 8)};
    // Leaving attachments unset skips their comparison, while an empty or filled list is compared.
    // Tags are left unset as well, which is why the one tag in the file isn't reported.
    const auto verifyAttachments = [&](bool rewriting) {
        (void)MatroskaWriter::verifyWrittenFile(
            path, written.before,
            {.clusterScan = ClusterScan::everyCluster,
             .title = "New",
             .attachments = rewriting ? std::optional(std::span(cover)) : std::nullopt},
            nullptr);
    };
    EXPECT_NO_THROW(verifyAttachments(false));
    // Each attachment is described by name, type and data size: three bytes give 3, no data gives
    // 0. The file has none, so the other side is an empty list.
    expectError([&] { verifyAttachments(true); }, Kind::verificationFailed,
                "Attachments mismatch (expected [\"cover.jpg|image/jpeg|3\", \"nfo|text/xml|0\"], got [])");
}

TEST_F(VerifyWrittenFile, ReportsItsStagesInOrder) {
    for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
        SCOPED_TRACE(rawValue(check));
        // The write of the previous round has already changed the file, so each round starts from
        // a fresh one.
        SetUp();
        const Written written = write(check);
        std::vector<TagWriteProgress> reports;
        WriteProgressEmitter emitter({.check = check},
                                     [&](const TagWriteProgress& report) { reports.push_back(report); });
        std::optional<std::string> hash;
        std::optional<WrittenParts> parts;
        if (check == WriteCheck::wholeFile) {
            hash = FileRanges::fileSHA256(path, written.after.clusterRanges);
        } else {
            // Any guard range will do, since its hash is taken from the file as written; the test
            // is about the reports, not the bytes.
            parts = WrittenParts{.patches = written.plan.patches, .guardRanges = {{0, 100}}};
            parts->guardHash = FileRanges::fileSHA256(path, parts->guardRanges);
        }
        verify(written, hash, parts, "New", 1, &emitter);

        ASSERT_GE(reports.size(), 3u);
        EXPECT_TRUE(reports.front().stage().is<TagWriteProgress::Stage::VerifyingStructure>());
        // The fraction may stay the same between reports but must never fall, even where one stage
        // gives way to the next.
        double previous = 0;
        for (const auto& report : reports) {
            EXPECT_GE(report.fraction(), previous);
            previous = report.fraction();
        }
        // The last stage depends on the mode: the cluster hash for the whole file, or the written
        // parts.
        const auto lastKey = check == WriteCheck::wholeFile ? WriteProgressEmitter::StageKey::verifyingHash
                                                            : WriteProgressEmitter::StageKey::verifyingWrittenParts;
        EXPECT_EQ(WriteProgressEmitter::stageKey(reports.back().stage()), lastKey);
        // The final report must reach the end of its stage's share of the progress, with all bytes
        // done, so the display doesn't stop short.
        EXPECT_DOUBLE_EQ(reports.back().fraction(), emitter.range(lastKey)->end) << "the end of the bytes is reported";
        EXPECT_EQ(reports.back().bytesDone(), reports.back().bytesTotal());
    }
}

} // namespace
} // namespace tessary
