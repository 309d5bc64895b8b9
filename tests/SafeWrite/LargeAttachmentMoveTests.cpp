#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileHandle.hpp"
#include "SafeWrite/JournalReader.hpp"
#include "support/ChildProcessSupport.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

// The heap of this test program, counted: every allocation through operator new
// adds its size, every release takes it off, and the highest count since a
// reset is kept. Unlike the resident size, the count does not include what the
// address sanitizer keeps of released memory, so it holds under it too.
namespace {

std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void* counted(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t now = heapInUse.fetch_add(::malloc_usable_size(block)) + ::malloc_usable_size(block);
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void released(void* block) noexcept {
    if (block == nullptr) return;
    heapInUse.fetch_sub(::malloc_usable_size(block));
    std::free(block);
}

void* aligned(std::size_t size, std::align_val_t alignment) {
    void* block = nullptr;
    if (::posix_memalign(&block, std::max(sizeof(void*), static_cast<std::size_t>(alignment)), size == 0 ? 1 : size) != 0) {
        return counted(nullptr);
    }
    return counted(block);
}

} // namespace

void* operator new(std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return aligned(size, alignment); }
void operator delete(void* block) noexcept { released(block); }
void operator delete[](void* block) noexcept { released(block); }
void operator delete(void* block, std::size_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t) noexcept { released(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { released(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { released(block); }
void operator delete(void* block, std::align_val_t) noexcept { released(block); }
void operator delete[](void* block, std::align_val_t) noexcept { released(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { released(block); }

// A save that moves a very large attachment, and the undoing of one, in
// bounded memory: the journal holds the attachment's original bytes once, in
// its file and not in memory, and every byte arrives or comes back.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using ChildProcessSupport::dieNow;
using ChildProcessSupport::inChild;
using JournalTestSupport::namesIn;
using testing::ScratchFolder;
using Outcome = RecoveredJournalSummary::Outcome;

// The attachment is twice the bound, so a save that held it (or its Base64 in
// the journal) in memory would break the bound; the writer's own buffers stay
// near 12 MB whatever the attachment's size. Larger sizes prove nothing more and
// cost minutes under the sanitizers.
constexpr std::uint64_t attachmentLength = 40'000'000;
constexpr std::size_t memoryBound = 20'000'000;

// The highest heap growth while the body runs.
std::size_t peakGrowthOf(const std::function<void()>& body) {
    const std::size_t base = heapInUse.load();
    heapPeak.store(base);
    body();
    const std::size_t growth = heapPeak.load() - base;
    ::testing::Test::RecordProperty("peakHeapGrowth", std::to_string(growth));
    return growth;
}

constexpr std::uint64_t piece = 1 << 20;

// The attachment's data from a multiple of piece on: patterned bytes, none of
// them zero, shifted by a different amount in every piece, so that a misplaced
// or zeroed byte shows.
void attachmentPiece(std::uint64_t at, std::span<std::uint8_t> into) {
    static const Bytes pattern = JournalTestSupport::patterned(piece, 9);
    const std::size_t shift = static_cast<std::size_t>(at / piece * 7919 % piece);
    for (std::size_t done = 0; done < into.size();) {
        const std::size_t from = (shift + done) % piece;
        const std::size_t count = std::min(into.size() - done, piece - from);
        std::copy_n(pattern.begin() + static_cast<std::ptrdiff_t>(from), count, into.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
    }
}

// Whether the bytes are the attachment's data from a multiple of piece on.
bool isAttachmentPiece(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    Bytes expected(bytes.size());
    attachmentPiece(at, expected);
    return std::equal(bytes.begin(), bytes.end(), expected.begin());
}

// The file's bytes over the range are the attachment's data.
::testing::AssertionResult holdsAttachment(const fs::path& path, ByteRange range) {
    if (range.length() != attachmentLength) return ::testing::AssertionFailure() << "length " << range.length();
    FileHandle file = FileHandle::openForReading(path);
    Bytes read(piece);
    for (std::uint64_t at = 0; at < attachmentLength; at += piece) {
        const std::span<std::uint8_t> part(read.data(), static_cast<std::size_t>(std::min(piece, attachmentLength - at)));
        MatroskaParser::readInto(file, range.start + at, part);
        if (!isAttachmentPiece(at, part)) {
            return ::testing::AssertionFailure() << "a difference in the MiB from byte " << at << " of the attachment";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameFiles(const fs::path& a, const fs::path& b) {
    const auto compared = ExternalTool::run("cmp", {a.string(), b.string()});
    if (compared.exitStatus == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << compared.output << compared.errors;
}

class LargeAttachmentMove : public ::testing::Test {
protected:
    // A file whose only attachment, a foreign one of attachmentLength bytes,
    // stands before the Clusters; the metadata document added to it no longer
    // fits its place, so every save moves it to the end and leaves a Void.
    static void SetUpTestSuite() {
        source = new ScratchFolder(ScratchFolder::Backing::memory);
        const auto foreign = W::master(ID::attachedFile, {W::stringElement(ID::fileName, "extra.bin"),
                                                          W::stringElement(ID::fileMediaType, "application/octet-stream"),
                                                          W::master(ID::fileData, {W::hole(attachmentLength)}).labelled("data"),
                                                          W::uintElement(ID::fileUID, 2)});
        original = *source / "original.mkv";
        const W::Layout layout =
            W::writeFile(original, {W::ebmlHeader(),
                                    W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info"),
                                                                              W::seek(ID::attachments, "attachments")}),
                                                     W::voidElement(300), info("Old").labelled("info"), pcmTracks(),
                                                     W::master(ID::attachments, {foreign}).labelled("attachments")},
                                                    clusters()))
                                        .sized(8)});
        dataRange = {.start = layout.at("data").dataOffset, .end = layout.at("data").end};
        std::fstream file(original, std::ios::in | std::ios::out | std::ios::binary);
        Bytes bytes(piece);
        for (std::uint64_t at = 0; at < attachmentLength; at += piece) {
            const auto count = static_cast<std::size_t>(std::min(piece, attachmentLength - at));
            attachmentPiece(at, std::span(bytes).first(count));
            file.seekp(static_cast<std::streamoff>(dataRange.start + at));
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
        }
    }
    static void TearDownTestSuite() {
        delete source;
        source = nullptr;
    }

    fs::path freshCopy() const {
        const fs::path path = folder / "film.mkv";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        return path;
    }

    MatroskaWriteResult write(const fs::path& path, const WriteFailureHook& hook = {}) const {
        TagWriteOptions options = embedding(SaveMode::inPlace);
        options.writeEmbeddedArtwork = false;
        return writer.write(filmWithoutPictures(), path, options, std::nullopt, WriteCheck::writtenParts,
                            ClusterScan::automatic, std::nullopt, {}, hook);
    }

    static inline ScratchFolder* source = nullptr;
    static inline fs::path original;
    static inline ByteRange dataRange;

    ScratchFolder folder{ScratchFolder::Backing::memory};
    fs::path journalFolder = folder / "Journal";
    MatroskaWriter writer{RollbackJournal(journalFolder), std::make_shared<LocalFileAccessGateway>()};
};

// The journal, read as recovery reads it, holds the attachment's original
// bytes once; the moved attachment arrives whole; the heap never grows by
// more than the bound, though the attachment is twice as large.
TEST_F(LargeAttachmentMove, MovesTheAttachmentInBoundedMemoryThroughAJournalHoldingItOnce) {
    const fs::path path = freshCopy();
    std::uintmax_t journalSize = 0;
    bool journalHoldsOriginal = false;
    std::optional<MatroskaWriteResult> result;
    const std::size_t growth = peakGrowthOf([&] {
        result = write(path, [&](const WriteFailureStage& stage) {
            if (!stage.isBeforeVerification()) return;
            const auto names = namesIn(journalFolder);
            ASSERT_EQ(names.size(), 1u);
            const fs::path journalFile = journalFolder / names.front();
            journalSize = fs::file_size(journalFile);
            FileHandle handle = FileHandle::openForReading(journalFile);
            const JournalRecord::FromFile read = JournalRecord::read(handle);
            EXPECT_TRUE(read.checksumMatches);
            // The Void that takes most of the attachment's place keeps its bytes in the file.
            EXPECT_TRUE(std::any_of(read.record.ranges.begin(), read.record.ranges.end(), [](const JournalByteRange& range) {
                return range.storedOriginal && range.originalLength() > attachmentLength / 2;
            }));
            JournalReader reader(read.record, journalFile);
            Bytes bytes(piece);
            journalHoldsOriginal = true;
            for (std::uint64_t at = 0; at < attachmentLength && journalHoldsOriginal; at += piece) {
                const std::span<std::uint8_t> part(bytes.data(), static_cast<std::size_t>(std::min(piece, attachmentLength - at)));
                journalHoldsOriginal = reader.originalAt(dataRange.start + at, part) && isAttachmentPiece(at, part);
            }
        });
    });
    EXPECT_LT(growth, memoryBound);
    EXPECT_TRUE(journalHoldsOriginal);
    // Base64 of the original bytes once is 4/3 of them.
    EXPECT_GT(journalSize, attachmentLength * 4 / 3);
    EXPECT_LT(journalSize, attachmentLength * 3 / 2);

    ASSERT_TRUE(result && result->parsedAfterWrite);
    const auto& attachments = result->parsedAfterWrite->attachments;
    const auto moved = std::find_if(attachments.begin(), attachments.end(),
                                    [](const MatroskaAttachment& a) { return a.fileName == "extra.bin"; });
    ASSERT_NE(moved, attachments.end());
    ASSERT_TRUE(moved->dataRange.has_value());
    EXPECT_GT(moved->dataRange->start, result->parsedAfterWrite->clusterRanges.back().end) << "moved to the end";
    EXPECT_TRUE(holdsAttachment(path, *moved->dataRange));
    EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(InPlaceWriteSupport::identify(path)));
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// A save that fails after its patches is undone from the journal in bounded
// memory, byte for byte.
TEST_F(LargeAttachmentMove, UndoesAFailedMoveInBoundedMemory) {
    const fs::path path = freshCopy();
    std::optional<MatroskaError> error;
    const std::size_t growth = peakGrowthOf([&] {
        error = ReaderTestSupport::errorOf([&] {
            (void)write(path, [](const WriteFailureStage& stage) {
                if (stage.isBeforeVerification()) throw std::runtime_error("stop");
            });
        });
    });
    EXPECT_LT(growth, memoryBound);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), MatroskaError::Kind::rolledBack);
    EXPECT_TRUE(sameFiles(original, path)) << "rolled back byte for byte";
}

// So is one cut short by a crash, at the next recovery, which reads the
// journal's large original bytes from its file.
TEST_F(LargeAttachmentMove, RecoversACrashedMoveInBoundedMemory) {
    const fs::path path = freshCopy();
    const auto ending = inChild([&] {
        (void)write(path, [](const WriteFailureStage& stage) {
            if (stage.isBeforeVerification()) dieNow();
        });
    });
    ASSERT_TRUE(ending.killed);
    std::vector<RecoveredJournalSummary> summaries;
    const std::size_t growth = peakGrowthOf([&] { summaries = writer.journal().recoverPendingJournals(); });
    EXPECT_LT(growth, memoryBound);
    EXPECT_EQ(summaries, (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::restored}}));
    EXPECT_TRUE(sameFiles(original, path)) << "recovered byte for byte";
}

// Many attachments, each small enough to be loaded alone, are not loaded all
// together: a file of a hundred megabytes of fonts moves in bounded memory too.
TEST(ManyAttachmentsMove, MovesThemInBoundedMemory) {
    constexpr int count = 40;
    constexpr std::uint64_t each = 2'500'000;
    // Well under the fonts' 100 MB together, as before.
    constexpr std::size_t manyBound = 64'000'000;
    ScratchFolder folder(ScratchFolder::Backing::memory);
    std::vector<W::Node> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(W::master(ID::attachedFile, {W::stringElement(ID::fileName, "font" + std::to_string(i) + ".ttf"),
                                                     W::stringElement(ID::fileMediaType, "font/ttf"),
                                                     W::master(ID::fileData, {W::hole(each)}).labelled("data" + std::to_string(i)),
                                                     W::uintElement(ID::fileUID, 100 + static_cast<std::uint64_t>(i))}));
    }
    const fs::path path = folder / "fonts.mkv";
    const W::Layout layout =
        W::writeFile(path, {W::ebmlHeader(),
                            W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info"),
                                                                      W::seek(ID::attachments, "attachments")}),
                                             W::voidElement(300), info("Old").labelled("info"), pcmTracks(),
                                             W::master(ID::attachments, files).labelled("attachments")},
                                            clusters()))
                                .sized(8)});
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        Bytes bytes(each);
        for (int i = 0; i < count; ++i) {
            attachmentPiece(static_cast<std::uint64_t>(i) * piece, bytes);
            file.seekp(static_cast<std::streamoff>(layout.at("data" + std::to_string(i)).dataOffset));
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(each));
        }
    }

    const MatroskaWriter writer{RollbackJournal(folder / "Journal"), std::make_shared<LocalFileAccessGateway>()};
    TagWriteOptions options = embedding(SaveMode::inPlace);
    options.writeEmbeddedArtwork = false;
    std::optional<MatroskaWriteResult> result;
    const std::size_t growth = peakGrowthOf([&] {
        result = writer.write(filmWithoutPictures(), path, options, std::nullopt, WriteCheck::writtenParts,
                              ClusterScan::automatic, std::nullopt);
    });
    EXPECT_LT(growth, manyBound);
    ASSERT_TRUE(result && result->parsedAfterWrite);
    FileHandle file = FileHandle::openForReading(path);
    Bytes bytes(each);
    int found = 0;
    for (const MatroskaAttachment& attachment : result->parsedAfterWrite->attachments) {
        if (!attachment.fileName.starts_with("font")) continue;
        const int i = std::stoi(attachment.fileName.substr(4));
        ASSERT_TRUE(attachment.dataRange && attachment.dataRange->length() == each) << attachment.fileName;
        MatroskaParser::readInto(file, attachment.dataRange->start, bytes);
        EXPECT_TRUE(isAttachmentPiece(static_cast<std::uint64_t>(i) * piece, bytes)) << attachment.fileName;
        EXPECT_EQ(attachment.uid, 100u + static_cast<std::uint64_t>(i));
        ++found;
    }
    EXPECT_EQ(found, count);
}

} // namespace
} // namespace tessary
