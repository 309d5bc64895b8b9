/*
 * Runs the artwork picker's apply step end to end: a chosen candidate or local image is downloaded
 * or read, then applied as it is, trimmed, or handed to the crop sheet. Each test queues an item
 * in the fixture's model, opens a picker on a preloaded list, starts an action through the
 * controller or through Qt events, and waits until the picker closes, a crop sheet appears or an
 * error is set. Results are read from the model again, not from the picker, which deletes itself
 * once closed. Pictures come from the fixture's fake server or from its scratch folder.
 */
#include "support/PickerTestWorld.hpp"
#include "support/ScriptedDialogs.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "widgets/crop/CropArea.hpp"
#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/picker/ArtworkPickerDialog.hpp"

#include "Artwork/ArtworkProcessor.hpp"

#include "support/ExternalTool.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tessary {
namespace {

using ModelTestSupport::settled;
using ModelTestSupport::waitUntil;
using testing::episodeItem;
using testing::filmItem;
using testing::storedCandidate;

// The picker is given a pointer to `dialogs` and a reference to the model in `world`, so it has to
// be gone before these members are destroyed. TearDown sees to that, also for a test that stopped
// early on a failed assertion.
class PickerApply : public ::testing::Test {
protected:
    // A picker over the queued file on the tab, its list preloaded with one
    // candidate per tab whose picture the fake server serves at that size.
    ArtworkPickerDialog& show(const UUID& id, const std::string& tab,
                              std::map<std::string, ArtworkCandidate> candidates) {
        // Filling the state by hand spares the picker its candidate load, so the requests in these
        // tests come from pictures.
        ArtworkPickerController::PreloadedState state{.activeTabID = tab};
        for (const auto& [tabID, candidate] : candidates) {
            state.candidatesByTab[tabID] = {candidate};
        }
        // `at` throws when `candidates` has no entry for `tab`, so the active tab must be among
        // the preloaded ones.
        state.selectedCandidateID = candidates.at(tab).id;
        dialog = new ArtworkPickerDialog(nullptr, *world.model, file(id), tab, state);
        // Closing destroys the picker through a deferred delete, after which the QPointer reads
        // null. References returned by this method dangle from then on.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setDialogs(&dialogs);
        // The base class is named because the picker has a static `open` of its own, which hides
        // QDialog's. This call returns at once, so the test goes on while the picker is up.
        dialog->QDialog::open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
        return *dialog;
    }
    // The candidate claims the same size as the picture behind it, so a decision made on the
    // claimed size and one made on the decoded picture agree.
    ArtworkCandidate served(const std::string& path, ArtworkSlotKind slot, int width, int height,
                            std::chrono::milliseconds delay = {}) {
        world.picture(path, TestPictures::make(width, height, ".jpg"), delay);
        return storedCandidate(path, slot, width, height);
    }
    // Returns a copy of the item as it is now, so call it again after each change. An unknown id
    // marks the test as failed and gives an empty item, since a fatal assertion can't be used in a
    // function that returns a value.
    QueuedFileItem file(const UUID& id) const {
        for (const auto& item : world.model->items()) {
            if (item.id == id) {
                return item;
            }
        }
        ADD_FAILURE() << "not queued";
        return {};
    }
    // A closed picker may be hidden but not yet deleted, or already gone. Both count, and the null
    // check has to come first.
    bool closed() const { return !dialog || !dialog->isVisible(); }
    CropSheetDialog* cropSheet() const { return dialog ? dialog->findChild<CropSheetDialog*>() : nullptr; }
    std::filesystem::path writeFile(const std::string& name, const Bytes& bytes) const {
        const auto path = world.folder.path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void TearDown() override {
        if (dialog) {
            dialog->reject();
        }
        // Deferred deletes wait for an event loop to pick them up. Sending them here destroys the
        // picker before the model is asked whether it has settled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(settled(*world.model));
    }

    testing::PickerTestWorld world;
    testing::ScriptedDialogs dialogs;
    QPointer<ArtworkPickerDialog> dialog;
};

// Measures the picture from its bytes, so a stale width stored beside the data fails the test. No
// asset gives nullopt, which lets a test compare "nothing applied" in the same way as a size.
std::optional<std::pair<std::int64_t, std::int64_t>> sizeOf(const std::optional<ArtworkAsset>& asset) {
    if (!asset) {
        return std::nullopt;
    }
    const auto measured = ArtworkProcessor::inspect(asset->data);
    EXPECT_TRUE(measured);
    EXPECT_EQ(asset->width, measured->width);
    return std::pair{measured->width, measured->height};
}

// Three shapes around 2:3. 1000x1500 fits exactly and stays whole. 1000x1490 is about 0.7% too
// wide and loses a sliver: 496 is the largest whole n with 3n within 1490, giving 2n x 3n =
// 992x1488. 1000x1485 is about 1% too wide and goes to the crop sheet.
TEST_F(PickerApply, ADownloadedPosterIsAppliedTrimmedOrSentToTheCropSheet) {
    struct Case {
        int width, height;
        std::optional<std::pair<std::int64_t, std::int64_t>> applied; // absent: the crop sheet opens
    };
    const Case cases[] = {{1000, 1500, std::pair<std::int64_t, std::int64_t>{1000, 1500}},
                          {1000, 1490, std::pair<std::int64_t, std::int64_t>{992, 1488}},
                          {1000, 1485, std::nullopt}};
    for (const auto& c : cases) {
        const auto id = world.queue(filmItem());
        // The height in the path gives each case its own address, so no case is served the picture
        // cached by an earlier one.
        const auto candidate = served("/p" + std::to_string(c.height) + ".jpg", ArtworkSlotKind::poster, c.width,
                                      c.height);
        auto& picker = show(id, "poster", {{"poster", candidate}});
        picker.controller().applySelectedCandidate();
        // The busy flag is up as soon as the call returns, before any answer can arrive.
        EXPECT_TRUE(picker.controller().isApplying());
        // Waiting for either outcome makes a wrong choice fail in the comparison below, with the
        // case's height, and not as a timeout.
        ASSERT_TRUE(waitUntil([&] { return closed() || cropSheet() != nullptr; })) << c.height;
        // For the crop case both sides are nullopt: an open sheet has applied nothing yet.
        EXPECT_EQ(sizeOf(file(id).metadata.artwork.poster), c.applied) << c.height;
        if (!c.applied) {
            auto* sheet = cropSheet();
            EXPECT_EQ(sheet->pending().shape, ArtworkShape::poster2x3);
            EXPECT_EQ(sheet->pending().slotTitle, dialog->controller().activeTab().title);
            EXPECT_EQ(sheet->pending().sourceLabel, "TMDB");
            QTest::keyClick(sheet, Qt::Key_Escape); // cancelled: nothing applied, the picker stays
            // Lets pending deletes run before looking at the picker, so a picker that had closed
            // along with its sheet would show up as null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(dialog);
            EXPECT_FALSE(dialog->controller().pendingCrop());
            EXPECT_FALSE(file(id).metadata.artwork.poster);
            dialog->reject();
        }
        // Destroys this round's picker before the next round puts a new one into `dialog`.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The 400 ms delay leaves time to act while the download is under way: first by changing tabs,
// then by cancelling. The first picture must still become the poster, and the second must not be
// applied.
TEST_F(PickerApply, ALatePictureLandsOnTheTabItWasAskedForAndNowhereAfterCancel) {
    const auto id = world.queue(filmItem());
    const auto slow = served("/slow.jpg", ArtworkSlotKind::poster, 1000, 1500, std::chrono::milliseconds(400));
    const auto backdrop = served("/b.jpg", ArtworkSlotKind::fanart, 1920, 1080);
    auto& picker = show(id, "poster", {{"poster", slow}, {"fanart", backdrop}});
    picker.controller().applySelectedCandidate();
    picker.controller().chooseTab("fanart");
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(sizeOf(file(id).metadata.artwork.poster), (std::pair<std::int64_t, std::int64_t>{1000, 1500}));
    EXPECT_FALSE(file(id).metadata.artwork.fanart);

    const auto other = world.queue(filmItem());
    // Another address: the first download is in the picture cache now.
    const auto slowAgain = served("/slow2.jpg", ArtworkSlotKind::poster, 1000, 1500, std::chrono::milliseconds(400));
    auto& again = show(other, "poster", {{"poster", slowAgain}});
    again.controller().applySelectedCandidate();
    // Cancelling before the request went out would test nothing, so wait until the server has seen
    // it.
    ASSERT_TRUE(waitUntil([&] { return !world.requestsTo("/t/p/original/slow2.jpg").empty(); }));
    again.reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The download has ended, one way or the other, and what came of it is done.
    EXPECT_TRUE(waitUntil([&] { return world.server->openRequests() == 0; }));
    EXPECT_TRUE(settled(*world.model));
    // An absence proves something only once nothing is left to run. The request has ended and the
    // model is settled, and this lets turns queued behind them finish as well.
    EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    EXPECT_FALSE(file(other).metadata.artwork.poster);
}

// The episodes are from different seasons, 1 and 2, so a poster that reached just one season would
// fail. The untouched crop of 1920x1080 keeps the full height: 1080 * 2 / 3 = 720 wide.
TEST_F(PickerApply, ASeriesTabReachesEveryQueuedEpisodeAndACropKeepsItsScope) {
    const auto first = world.queue(episodeItem(1, 1));
    const auto second = world.queue(episodeItem(2, 3));
    const auto wide = served("/wide.jpg", ArtworkSlotKind::poster, 1920, 1080);
    const auto still = served("/still.jpg", ArtworkSlotKind::landscape, 1920, 1080);
    auto& picker = show(first, "series-poster", {{"series-poster", wide}, {"still", still}});
    picker.controller().applySelectedCandidate();
    ASSERT_TRUE(waitUntil([&] { return cropSheet() != nullptr; }));
    // Another tab chosen under the sheet changes nothing: the crop keeps its own scope.
    picker.controller().chooseTab("still");
    QTest::keyClick(cropSheet(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    for (const auto& id : {first, second}) {
        // Binding to a member of the returned item keeps the whole temporary alive for this round
        // of the loop.
        const auto& series = file(id).metadata.artwork.seriesArt;
        ASSERT_TRUE(series);
        EXPECT_EQ(sizeOf(series->poster), (std::pair<std::int64_t, std::int64_t>{720, 1080}));
        EXPECT_FALSE(file(id).metadata.artwork.landscape);
    }
}

TEST_F(PickerApply, LocalFilesDroppedOrChosen) {
    const auto id = world.queue(filmItem());
    const auto candidate = served("/p.jpg", ArtworkSlotKind::poster, 1000, 1500);
    // The name promises a picture and the content is plain text, so this one gets past the check
    // that stops the PDF and fails when it is read.
    const auto notAPicture = writeFile("cover.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
    const auto pdf = writeFile("poster.pdf", Bytes{'%', 'P', 'D', 'F'});
    const auto poster = writeFile("Poster.JPG", TestPictures::make(400, 600, ".jpg"));

    auto& picker = show(id, "poster", {{"poster", candidate}});
    // Refused within the call, so the message can be read straight away. The text file below needs
    // a wait.
    picker.controller().useLocalImage(pdf);
    EXPECT_EQ(picker.controller().errorMessage(), "\u201cposter.pdf\u201d isn't a supported image file.");
    // A file that reads but is no picture is refused, from the chooser too.
    dialogs.panelAnswers.push_back({notAPicture});
    QTest::mouseClick(picker.findChild<design::DSButton*>("chooseFile"), Qt::LeftButton);
    ASSERT_EQ(dialogs.panels.size(), 1U);
    EXPECT_EQ(dialogs.panels[0].prompt, "Choose Image");
    EXPECT_FALSE(dialogs.panels[0].multiple);
    EXPECT_TRUE(dialogs.panels[0].extensions.contains(QStringLiteral("heic")));
    ASSERT_TRUE(waitUntil([&] {
        return picker.controller().errorMessage() == std::optional<std::string>("Tessary couldn't read \u201ccover.jpg\u201d.");
    }));
    EXPECT_FALSE(file(id).metadata.artwork.poster);

    // Three files dropped: the first is taken.
    auto* zone = picker.findChild<QWidget*>("dropZone");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(poster.string())),
                  QUrl::fromLocalFile(QString::fromStdString(notAPicture.string())),
                  QUrl::fromLocalFile(QString::fromStdString(pdf.string()))});
    // Both events point at `data` without owning it, so it has to outlive them. The enter comes
    // before the drop, as in a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // 400x600 is exactly 2:3, so the picker closes without a crop sheet. The message text is built
    // only if the wait fails, when the picker is still there to be asked.
    ASSERT_TRUE(waitUntil([&] { return closed(); })) << picker.controller().errorMessage().value_or("-");
    const auto& applied = file(id).metadata.artwork.poster;
    EXPECT_EQ(sizeOf(applied), (std::pair<std::int64_t, std::int64_t>{400, 600}));
    // The label shows which of the three files was taken, with the case of its name kept.
    EXPECT_EQ(applied->sourceLabel, "Poster.JPG");
}

TEST_F(PickerApply, AFailedDownloadSaysSoAndKeepsThePickerOpen) {
    const auto id = world.queue(filmItem());
    // Made without `served`, so the server has no picture under this path and the download fails.
    auto missing = storedCandidate("/missing.jpg", ArtworkSlotKind::poster, 1000, 1500);
    auto& picker = show(id, "poster", {{"poster", missing}});
    picker.controller().applySelectedCandidate();
    ASSERT_TRUE(waitUntil([&] { return !picker.controller().isApplying(); }));
    EXPECT_EQ(picker.controller().errorMessage(),
              "Tessary couldn't download that image. Try another one or choose a local image.");
    EXPECT_TRUE(dialog->isVisible());
    // The failure leaves the selection alone, so the same candidate can be tried again.
    EXPECT_EQ(picker.controller().selectedCandidateID(), missing.id);
}

// A wide picture cropped for a film's poster, the film saved: the cover in the
// file is the cut, 2:3, as an independent decoder reads it.
TEST_F(PickerApply, ACroppedPosterIsWrittenIntoTheFilm) {
    const auto video = world.folder.path() / "A Film (1987).mkv";
    // Tagging writes into the film, so the test works on its own copy of the shared clip.
    std::filesystem::copy_file(TestData::path("chapters-none.mkv"), video);
    auto item = QueuedFileItem::added(video, testing::filmItem().metadata);
    item.status = QueuedFileStatus::ready;
    const auto id = world.queue(item);
    auto& picker = show(id, "poster", {{"poster", served("/wide.jpg", ArtworkSlotKind::poster, 1920, 1080)}});
    picker.controller().applySelectedCandidate();
    ASSERT_TRUE(waitUntil([&] { return cropSheet() != nullptr; }));
    auto& area = cropSheet()->area();
    // Left, top, width and height: 660 / 990 is 2:3, and 90 + 990 = 1080 just reaches the bottom
    // edge. The size differs from the untouched crop of 720x1080, so the result shows that this
    // rectangle was used.
    area.setCropRect({100, 90, 660, 990});
    QTest::keyClick(cropSheet(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));

    const auto saved = file(id);
    (void)world.model->taggingService().execute(saved.metadata, saved.url, world.model->settings().writeOptions(),
                                                std::nullopt, std::nullopt, WriteCheck::automatic);
    const auto cover = world.folder.path() / "cover-out.jpg";
    // `1:` picks the attachment with ID 1 and names the file it is written to.
    const auto extracted = ExternalTool::run("mkvextract", {video.string(), "attachments", "1:" + cover.string()});
    ASSERT_EQ(extracted.exitStatus, 0) << extracted.output << extracted.errors;
    const auto decoded = ExternalTool::run("djpeg", {"-pnm", cover.string()});
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.errors;
    // The PNM header: "P6", then the width and the height.
    EXPECT_TRUE(decoded.output.starts_with("P6\n660 990\n")) << decoded.output.substr(0, 20);
}

} // namespace
} // namespace tessary
