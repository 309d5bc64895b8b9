#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/ChildProcessSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

// Writes and recoveries across processes, and files whose names are not UTF-8,
// on real sample files: whatever another process does, a write in progress is
// never undone, and a crashed write of any name comes back byte for byte.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using namespace ChildProcessSupport;
using JournalTestSupport::namesIn;
using testing::ScratchFolder;
using Outcome = RecoveredJournalSummary::Outcome;

// Tags, the metadata document and imported chapters; no pictures, so that a
// forked child needs no threads of the picture library.
TagWriteOptions options(SaveMode mode = SaveMode::inPlace) {
    TagWriteOptions result = embedding(mode);
    result.writeEmbeddedArtwork = false;
    return result;
}

class JournalProcesses : public ::testing::Test {
protected:
    MatroskaWriteResult write(const fs::path& path, const WriteFailureHook& hook = {},
                              SaveMode mode = SaveMode::inPlace) const {
        const MatroskaWriter writer(RollbackJournal(journalFolder), std::make_shared<LocalFileAccessGateway>());
        return writer.write(filmWithoutPictures(), path, options(mode), std::nullopt, WriteCheck::wholeFile,
                            ClusterScan::automatic, std::nullopt, {}, hook);
    }

    // The file holds the written title, and nothing is left to recover.
    void expectWritten(const fs::path& path) const {
        const MatroskaFile written = MatroskaParser::parse(path, ClusterScan::automatic);
        ASSERT_TRUE(written.info.has_value());
        EXPECT_EQ(written.info->title, filmWithoutPictures().segmentTitle());
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }

    bool sameBytes(const fs::path& a, const fs::path& b) const {
        return ExternalTool::run("cmp", {a.string(), b.string()}).exitStatus == 0;
    }

    ScratchFolder folder;
    fs::path journalFolder = folder / "Journal";
    fs::path original = TestData::path("mkvmerge-full.mkv");
};

TEST_F(JournalProcesses, RecoveryElsewhereLeavesAWriteInProgressAlone) {
    const struct {
        const char* name;
        bool whileJournalIsWritten; // else after the first patch
    } cases[] = {{"while its journal is written", true}, {"after its first patch", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "film.mkv";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        const Signal held, released;
        const auto hold = [&] {
            held.give();
            if (!released.await()) throw std::runtime_error("never released");
        };

        const pid_t writer = start([&] {
            bool journalHeld = false;
            const FileSystemCalls::ScopedCalls calls(Faults{.pwrite = [&](const std::string& file) {
                                                             if (c.whileJournalIsWritten && !journalHeld &&
                                                                 file.ends_with(".tmp")) {
                                                                 journalHeld = true;
                                                                 hold();
                                                             }
                                                             return 0;
                                                         }}.calls());
            (void)write(path, [&](const WriteFailureStage& stage) {
                if (!c.whileJournalIsWritten && stage == WriteFailureStage::afterPatch(0)) hold();
            });
        });
        ASSERT_TRUE(held.await()) << "the write never came to the point";
        const auto journals = namesIn(journalFolder);
        ASSERT_EQ(journals.size(), 1u);

        // Start-up recovery of another process finds nothing it may undo.
        EXPECT_EQ(inChild([&] {
                      if (!RollbackJournal(journalFolder).recoverPendingJournals().empty()) {
                          throw std::runtime_error("recovered something");
                      }
                  }).status,
                  0);
        EXPECT_EQ(namesIn(journalFolder), journals) << "and removes nothing";
        if (!c.whileJournalIsWritten) {
            // A write of the same file in another process does not go on.
            EXPECT_EQ(inChild([&] {
                          try {
                              (void)write(path);
                          } catch (const MatroskaError& error) {
                              if (error.detail() == "An earlier unfinished write to this file couldn't be undone yet "
                                                    "(another process is still writing it)") {
                                  return;
                              }
                          }
                          throw std::runtime_error("not refused");
                      }).status,
                      0);
        }

        released.give();
        EXPECT_EQ(waitFor(writer).status, 0) << "the write finishes verified";
        expectWritten(path);
    }
}

TEST_F(JournalProcesses, WritesAndRecoversFilesWhoseNamesAreNotUTF8) {
    const fs::path path = folder / "Caf\xE9 \xFF.mkv";

    // In place and as a new copy beside it, which takes the name's bytes too.
    fs::copy_file(original, path);
    const MatroskaWriteResult inPlace = write(path);
    EXPECT_EQ(inPlace.outputURL, path);
    expectWritten(path);
    fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    const MatroskaWriteResult copied = write(path, {}, SaveMode::newCopy);
    EXPECT_EQ(copied.outputURL, folder / "Caf\xE9 \xFF (tagged).mkv");
    expectWritten(copied.outputURL);
    EXPECT_TRUE(sameBytes(original, path));

    // Killed after its first patch: recovery finds the file by its bytes.
    ASSERT_TRUE(inChild([&] {
                    (void)write(path, [](const WriteFailureStage& stage) {
                        if (stage == WriteFailureStage::afterPatch(0)) dieNow();
                    });
                }).killed);
    ASSERT_FALSE(sameBytes(original, path));
    EXPECT_EQ(RollbackJournal(journalFolder).recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::restored}}));
    EXPECT_TRUE(sameBytes(original, path));
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

} // namespace
} // namespace tessary
