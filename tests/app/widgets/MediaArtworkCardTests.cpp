/*
 * Drives the artwork card the way a user would, with drops, drags and clicks, and checks what
 * reaches the queued file's metadata, the recorded sheets and panels, and the saved file. The
 * fixture adds one film, shows it and keeps a pointer to its card; tests then reach the rows by
 * tab name. Picture loads finish after the drop call has returned, so a test waits for the slot to
 * fill, or for everything to go idle when nothing should arrive. Applied bytes are written back to
 * disk and measured by external tools, so the pixels are checked as well as the recorded sizes.
 */
#include "support/MediaCardsTestSupport.hpp"
#include "support/Settling.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/TestPictures.hpp"

#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/media/ArtworkPictureLoads.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest/QTest>

#include <sys/stat.h>

namespace tessary {
namespace {

using namespace MediaCardsTestSupport;
using ModelTestSupport::waitUntil;

struct MediaArtworkCard : MediaCardsTest {
    // Initialised once the base fixture is built and before the constructor body, so the film is
    // already queued when show() runs.
    UUID film = addFilm("Heat", "chapters-none.mkv");
    ArtworkCardWidget* artwork = nullptr;

    // The card can be looked up only after show() has put the film in the inspector. The pointer
    // is good only as long as that inspector lives.
    MediaArtworkCard() {
        show(film);
        artwork = &card<ArtworkCardWidget>(InspectorCardID::artwork);
    }
    ArtworkSlotRow* row(const std::string& tab) const { return artwork->row(tab); }
    // The file keeps the name's own case while the encoder gets a lower-cased extension, so
    // "poster.JPG" holds real JPEG data under an upper-case name. The cast to unsigned char is
    // needed because std::tolower is undefined for negative char values.
    fs::path picture(const std::string& name, int width, int height) {
        const auto suffix = fs::path(name).extension().string();
        std::string lower = suffix;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return write(name, TestPictures::make(width, height, lower));
    }
    // Puts the stored bytes in a file so that a command line tool can measure them independently
    // of the asset's own width and height fields.
    fs::path saveAsset(const ArtworkAsset& asset, const std::string& name) { return write(name, asset.data); }
};

TEST_F(MediaArtworkCard, DroppedPicturesAreAppliedTrimmedOrHandedToTheCropSheet) {
    ASSERT_EQ(artwork->rowCount(), 5u);
    // Looks the item up anew on each call, so the polling lambdas below see the model as it is now
    // and not a reference taken before the picture landed.
    const auto& art = [&]() -> const ArtworkSet& { return item(film).metadata.artwork; };

    // Exact: applied as it is.
    EXPECT_TRUE(drop(row("landscape"), {picture("still.jpg", 1920, 1080)}));
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(waitUntil([&] { return art().landscape.has_value(); }));
    EXPECT_EQ(djpegSize(saveAsset(*art().landscape, "applied-still.jpg")), "1920x1080");

    // Within 1 %: trimmed to the exact shape; the extension's case does not matter.
    EXPECT_TRUE(drop(row("poster"), {picture("poster.JPG", 1000, 1505)}));
    // For 2:3, a width of 1000 calls for a height of 1500; 1505 is about 0.3 % over, so five rows
    // go and no crop is asked for.
    ASSERT_TRUE(waitUntil([&] { return art().poster.has_value(); }));
    EXPECT_EQ(art().poster->width, 1000);
    EXPECT_EQ(art().poster->height, 1500);
    EXPECT_EQ(art().poster->sourceLabel, "poster.JPG");
    EXPECT_EQ(djpegSize(saveAsset(*art().poster, "applied-poster.jpg")), "1000x1500");

    // Close to the limit: 1010 against 1000 is still taken as within 1 %. The trimmed picture
    // stays a PNG and is not turned into a JPEG.
    EXPECT_TRUE(drop(row("square"), {picture("square.png", 1000, 1010)}));
    ASSERT_TRUE(waitUntil([&] { return art().square.has_value(); }));
    EXPECT_EQ(art().square->mimeType, "image/png");
    EXPECT_EQ(pngcheckSize(saveAsset(*art().square, "applied-square.png")), "1000x1000");

    // More than 1 % off: nothing applied, the crop sheet gets the picture.
    EXPECT_TRUE(drop(row("fanart"), {picture("wide.jpg", 1920, 1100)}));
    // At 16:9 a width of 1920 calls for 1080, and 1100 is nearly 2 % over. Waiting for the crop
    // request first gives the empty slot check below its meaning, since by then the load has been
    // decided.
    ASSERT_TRUE(waitUntil([&] { return !sheets->crops.empty(); }));
    EXPECT_FALSE(art().fanart.has_value());
    const auto& crop = sheets->crops.front();
    EXPECT_EQ(crop.shape, ArtworkShape::widescreen16x9);
    EXPECT_EQ(crop.scope, ArtworkPickerTargetScope::item(ArtworkSlotKind::fanart));
    EXPECT_EQ(crop.slotTitle, "Backdrop");
    // The sheet gets the untrimmed size, as the choice of what to cut is still open.
    EXPECT_EQ(crop.imageWidth, 1920);
    EXPECT_EQ(crop.imageHeight, 1100);

    // A text file named like a picture, and a file of another type, apply nothing.
    EXPECT_TRUE(drop(row("clearlogo"), {write("notes.jpg", std::string("not a picture"))}));
    EXPECT_TRUE(drop(row("clearlogo"), {write("notes.txt", std::string("not a picture"))}));
    // A refused picture leaves no change to wait for, so the test waits until all work has ended.
    // The drops themselves return true: the row took them, and the contents were turned down
    // afterwards. The one crop counted below is still that of wide.jpg.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(art().clearlogo.has_value());
    EXPECT_EQ(sheets->crops.size(), 1u);

    // The set pictures show as such, with their sizes.
    const auto* poster = row("poster");
    // isHidden() tells whether the widget itself was hidden, so these checks do not depend on the
    // window being on screen.
    EXPECT_FALSE(poster->findChild<QLabel*>("setBadge")->isHidden());
    EXPECT_EQ(poster->findChild<QLabel*>("secondLine")->text(), QStringLiteral("1000 \u00D7 1500 \u00B7 poster.JPG"));
    // Decoded on a worker: the picture shows once the decode ends.
    EXPECT_TRUE(waitUntil([&] { return poster->thumbnail()->showsPicture(); }));
    EXPECT_FALSE(poster->findChild<QAbstractButton*>("removeButton")->isHidden());
}

TEST_F(MediaArtworkCard, OneRowIsHighlightedWhileDraggedOverAndBusyFilesRefuseDrops) {
    QMimeData data;
    const auto file = picture("p.jpg", 20, 30);
    EXPECT_TRUE(dragEnter(row("poster"), {file}, data));
    // The highlight is one tab ID in the session's view state, which is why entering another row
    // takes it from the first without a leave in between.
    EXPECT_EQ(pane->session().viewState().targetedTabID, "poster");
    EXPECT_TRUE(row("poster")->isTargeted());
    EXPECT_TRUE(dragEnter(row("fanart"), {file}, data));
    EXPECT_FALSE(row("poster")->isTargeted());
    EXPECT_TRUE(row("fanart")->isTargeted());
    leave(row("poster")); // leaving any row clears the highlight
    EXPECT_EQ(pane->session().viewState().targetedTabID, std::nullopt);
    EXPECT_FALSE(row("fanart")->isTargeted());

    // A file whose read failed takes no picture.
    model->modifyItem(film, [](QueuedFileItem& queued) {
        queued.status = QueuedFileStatus::failed;
        queued.parsedMKV.reset();
    });
    // Here the drop itself is refused and returns false, unlike a bad picture on a working file,
    // which is taken and then applies nothing.
    EXPECT_FALSE(drop(row("poster"), {file}));
    EXPECT_FALSE(row("poster")->findChild<QAbstractButton*>("chooseButton")->isEnabled());
}

TEST_F(MediaArtworkCard, ChooseAsksForOnePictureAndTheTMDBButtonOpensThePickerOnTheSlotsTab) {
    // The answer has to be queued before the click, because the panel is asked for and answered
    // during it.
    dialogs->panelAnswers.push_back({picture("chosen.jpg", 600, 900)});
    QTest::mouseClick(row("poster")->findChild<QAbstractButton*>("chooseButton"), Qt::LeftButton);
    ASSERT_EQ(dialogs->panels.size(), 1u);
    const auto& panel = dialogs->panels.front();
    EXPECT_EQ(panel.prompt, QStringLiteral("Choose Image"));
    EXPECT_FALSE(panel.multiple);
    EXPECT_TRUE(panel.extensions.contains(QStringLiteral("jpg")));
    EXPECT_TRUE(panel.extensions.contains(QStringLiteral("png")));
    // The chosen file takes the same asynchronous way as a dropped one; 600 by 900 is exactly 2:3,
    // so no crop comes between.
    ASSERT_TRUE(waitUntil([&] { return item(film).metadata.artwork.poster.has_value(); }));

    // Remove empties the slot.
    QTest::mouseClick(row("poster")->findChild<QAbstractButton*>("removeButton"), Qt::LeftButton);
    // Checked without waiting: emptying a slot needs no load and is done within the click.
    EXPECT_FALSE(item(film).metadata.artwork.poster.has_value());
    EXPECT_TRUE(row("poster")->findChild<QAbstractButton*>("removeButton")->isHidden());

    // The TMDB button needs a TMDB identity; without a usable key it is shown but disabled.
    EXPECT_TRUE(row("fanart")->findChild<QAbstractButton*>("tmdbButton")->isHidden());
    model->updateMetadata(film, MetadataFieldKey::externalIDs, [](MediaMetadata& m) { m.externalIDs.tmdb = "949"; });
    auto* tmdb = row("fanart")->findChild<QAbstractButton*>("tmdbButton");
    EXPECT_FALSE(tmdb->isHidden());
    EXPECT_FALSE(tmdb->isEnabled());
    EXPECT_EQ(tmdb->accessibleName(), QStringLiteral("Choose Backdrop from TMDB"));
    // QAbstractButton::click() does nothing on a disabled button, so without this the picker would
    // never be asked for.
    tmdb->setEnabled(true); // as with a usable key
    tmdb->click();
    EXPECT_EQ(sheets->pickerTabs, std::vector<std::string>{"fanart"});
}

TEST_F(MediaArtworkCard, TheNewestChoiceOfASlotWinsAndAFifoIsRefusedUnread) {
    // The first needs a slow trim; the second is exact and lands first.
    EXPECT_TRUE(drop(row("poster"), {picture("slow.jpg", 3000, 4510)}));
    EXPECT_TRUE(drop(row("poster"), {picture("quick.jpg", 200, 300)}));
    // Waiting only for the slot to fill would stop at the quick picture. Going idle lets the slow
    // one end too, so a late overwrite would show in the label.
    ASSERT_TRUE(idle());
    ASSERT_TRUE(item(film).metadata.artwork.poster.has_value());
    EXPECT_EQ(item(film).metadata.artwork.poster->sourceLabel, "quick.jpg");

    const fs::path fifo = folder / "drops" / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing does
    // here. A load that tried would hang, and idle() would not succeed.
    EXPECT_TRUE(drop(row("landscape"), {fifo}));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(item(film).metadata.artwork.landscape.has_value());
}

TEST_F(MediaArtworkCard, APictureArrivingAfterItsInspectorHasGoneIsAppliedWhenItFitsAndNeverCroppedElsewhere) {
    EXPECT_TRUE(drop(row("landscape"), {picture("fits.jpg", 1280, 720)}));
    EXPECT_TRUE(drop(row("poster"), {picture("square.jpg", 800, 800)}));
    // Both drops are made before this, and the rows are not used after it, as the card was looked
    // up in the inspector that goes away here.
    pane.reset(); // the file is no longer shown
    const UUID other = addFilm("Ronin", "chapters-none.mkv");
    show(other);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(item(film).metadata.artwork.landscape.has_value());
    EXPECT_FALSE(item(other).metadata.artwork.landscape.has_value());
    // The 800 by 800 picture is far from 2:3 and would need the crop sheet. With another film now
    // shown, the request is dropped instead of opening over the wrong file.
    EXPECT_TRUE(sheets->crops.empty());
}

TEST_F(MediaArtworkCard, ASavedPosterIsTheFilesCoverAttachment) {
    // Three rows too tall for 2:3, so the 600x900 measured at the end proves that the trimmed
    // picture was saved, not the dropped one.
    EXPECT_TRUE(drop(row("poster"), {picture("poster.jpg", 600, 903)}));
    ASSERT_TRUE(waitUntil([&] { return item(film).metadata.artwork.poster.has_value(); }));
    ASSERT_TRUE(saved(film)) << item(film).errorMessage.value_or("");
    const fs::path out = folder / "extracted-cover.jpg";
    // mkvextract picks attachments by ID, so the ID is first found by file name; still empty after
    // the loop means that no cover.jpg was attached.
    std::string attachmentID;
    const auto identified = InPlaceWriteSupport::identify(item(film).url);
    for (const auto& attachment : identified["attachments"]) {
        if (attachment.value("file_name", "") == "cover.jpg") attachmentID = std::to_string(attachment.value("id", 0));
    }
    ASSERT_FALSE(attachmentID.empty());
    const auto extracted =
        ExternalTool::run("mkvextract", {item(film).url.string(), "attachments", attachmentID + ":" + out.string()});
    ASSERT_EQ(extracted.exitStatus, 0) << extracted.errors;
    EXPECT_EQ(djpegSize(out), "600x900");
}

// The two columns share the card's width equally whatever their slots say: a long
// size line is cut short on its one line rather than widening its column.
TEST_F(MediaArtworkCard, TheTwoColumnsStayEqualWhateverTheirTextsHold) {
    const std::string longLabel = "a picture exported from the premiere night's camera roll, named at length.jpg";
    // Encodes a picture a tenth of the stated size, such as 100 by 150 for 1000 by 1500, which
    // keeps it cheap while the stated fields hold the full numbers.
    const auto asset = [](std::string label, std::int64_t width, std::int64_t height) {
        return ArtworkAsset{.data = TestPictures::make(static_cast<int>(width / 10), static_cast<int>(height / 10), ".jpg"),
                            .mimeType = "image/jpeg", .width = width, .height = height,
                            .sourceLabel = std::move(label)};
    };
    struct Case {
        const char* name;
        std::string posterLabel;
        std::string landscapeLabel;
    };
    const std::vector<Case> cases{
        {"long line on the left", longLabel, "still.jpg"},
        {"long line on the right", "poster.jpg", longLabel},
        {"both short", "poster.jpg", "still.jpg"},
    };
    for (const Case& each : cases) {
        model->updateMetadata(film, std::nullopt, [&](MediaMetadata& m) {
            m.artwork.poster = asset(each.posterLabel, 1000, 1500);
            m.artwork.landscape = asset(each.landscapeLabel, 1920, 1080);
        });
        // From the main window's narrowest inspector (1020 less the 316 of the file list) to a wide one.
        for (const int paneWidth : {704, 900, 1600}) {
            SCOPED_TRACE(std::string(each.name) + ", pane " + std::to_string(paneWidth));
            pane->resize(paneWidth, 1400);
            // Widths mean nothing until the resize and the new texts have gone through layout, so
            // this comes before the rows are measured.
            ASSERT_TRUE(testing::windowSettled(*pane, model.get()));
            ArtworkSlotRow* left = row("poster");
            ArtworkSlotRow* right = row("landscape");
            // One pixel is allowed because an odd width cannot be halved: 701 splits into 350 and
            // 351.
            EXPECT_LE(std::abs(left->width() - right->width()), 1) << left->width() << " and " << right->width();
            for (ArtworkSlotRow* slot : {left, right}) {
                // Equal columns alone could be had by crushing both rows, so each must also keep
                // its minimum width.
                EXPECT_GE(slot->width(), slot->minimumSizeHint().width()) << "a row squeezed below what it needs";
                const auto* line = slot->findChild<ArtworkLineLabel*>("secondLine");
                EXPECT_TRUE(line->isOneLine());
                // text() holds the whole line and shownText() what is left after cutting; the
                // latter must fit the label's contents.
                EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->contentsRect().width());
                // The cut is demanded only at the narrowest width, since a wider pane may have
                // room for the whole line. The character looked for is the ellipsis.
                if (paneWidth == 704 && line->text().contains(QString::fromStdString(longLabel))) {
                    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace tessary
