#include "widgets/crop/CropArea.hpp"
#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/design/DSButton.hpp"

#include "presenters/crop/CropSheetView.hpp"

#include "Artwork/ArtworkProcessor.hpp"

#include "app/widgets/support/Settling.hpp"
#include "support/TabChain.hpp"
#include "support/TestPictures.hpp"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Geometry needs no pixels: a picture that does not decode still has its size.
PendingCropArtwork sized(std::int64_t width, std::int64_t height, ArtworkSlotKind slot, Bytes data = {}) {
    return {.data = std::move(data),
            .imageWidth = width,
            .imageHeight = height,
            .mimeType = "image/jpeg",
            .slot = slot,
            .slotTitle = "Poster",
            .shape = *ArtworkShape::forSlot(slot)};
}

void send(QWidget& widget, QEvent::Type type, QPointF point) {
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press, moves in steps to from + by, and a release.
void drag(CropArea& area, QPointF from, QPointF by) {
    send(area, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step) {
        send(area, QEvent::MouseMove, from + by * (step / 4.0));
    }
    send(area, QEvent::MouseButtonRelease, from + by);
}

QPointF corner(const CropArea& area, CropCorner which) {
    const auto r = area.displayRect();
    switch (which) {
    case CropCorner::topLeft: return {r.minX(), r.minY()};
    case CropCorner::topRight: return {r.maxX(), r.minY()};
    case CropCorner::bottomLeft: return {r.minX(), r.maxY()};
    case CropCorner::bottomRight: return {r.maxX(), r.maxY()};
    }
    return {};
}

QPointF centre(const CropArea& area) {
    const auto r = area.displayRect();
    return {r.midX(), r.midY()};
}

TEST(CropSheetArea, MovesAndResizesStopAtTheEdgesAndTheMinimumSize) {
    struct Case {
        const char* name;
        PendingCropArtwork pending;
        std::optional<PixelCropRect> start;
        std::optional<CropCorner> grip; // absent: a move from the centre
        QPointF by;
        PixelCropRect expected;
    };
    const Case cases[] = {
        {"move past the right edge stops flush", sized(1920, 1080, ArtworkSlotKind::poster), {}, {}, {2000, 300},
         {1200, 0, 720, 1080}},
        {"2:3 inwards", sized(1920, 1080, ArtworkSlotKind::poster), {}, CropCorner::bottomRight, {-900, -900},
         {600, 0, 64, 96}},
        {"16:9 inwards, bottom right fixed", sized(1000, 1500, ArtworkSlotKind::fanart), {}, CropCorner::topLeft,
         {900, 900}, {868, 957, 128, 72}},
        {"1:1 inwards", sized(1000, 1500, ArtworkSlotKind::square), {}, CropCorner::topRight, {-900, 900},
         {0, 1186, 64, 64}},
        {"near an edge, inwards: the largest size that fits", sized(1000, 1500, ArtworkSlotKind::square),
         PixelCropRect{970, 1470, 30, 30}, CropCorner::bottomRight, {-5, -5}, {970, 1470, 30, 30}},
        {"near an edge, outwards: no further than the edge", sized(1000, 1500, ArtworkSlotKind::square),
         PixelCropRect{900, 1400, 60, 60}, CropCorner::bottomRight, {400, 400}, {900, 1400, 100, 100}},
    };
    for (const auto& c : cases) {
        CropArea area(c.pending);
        area.resize(720, 420);
        if (c.start) {
            area.setCropRect(*c.start);
        }
        drag(area, c.grip ? corner(area, *c.grip) : centre(area), c.by);
        EXPECT_EQ(area.cropRect(), c.expected) << c.name;
    }
}

TEST(CropSheetArea, PointsBecomeWholePixelsOfThePictureAndAHandleWinsOverTheFrame) {
    // 3000 pixels shown 500 points wide: 6 pixels a point, 1.5 rounds away from zero.
    const auto pending = sized(3000, 2000, ArtworkSlotKind::square);
    CropArea area(pending);
    area.resize(540, 540);
    ASSERT_DOUBLE_EQ(area.imageFrame().width, 500);
    const auto start = area.cropRect();
    ASSERT_EQ(start, (PixelCropRect{500, 0, 2000, 2000}));
    drag(area, centre(area), {10, 0});
    EXPECT_EQ(area.cropRect().x, 560);
    area.setCropRect(start);
    drag(area, centre(area), {-0.25, 0});
    EXPECT_EQ(area.cropRect().x, 498);

    // A small frame: a press inside it near a corner grabs the handle.
    area.setCropRect({600, 600, 120, 120}); // 20 points square
    const QPointF inside = corner(area, CropCorner::bottomRight) - QPointF(8, 8);
    drag(area, inside, {10, 10});
    EXPECT_EQ(area.cropRect(), (PixelCropRect{600, 600, 180, 180}));
    // Outside every handle's square and the frame nothing happens.
    drag(area, {5, 5}, {100, 100});
    EXPECT_EQ(area.cropRect(), (PixelCropRect{600, 600, 180, 180}));
}

class CropSheet : public ::testing::Test {
protected:
    CropSheetDialog& show(PendingCropArtwork pending) {
        sheet = std::make_unique<CropSheetDialog>(nullptr, std::move(pending),
                                                  [this](const ArtworkAsset& asset) { results.push_back(asset); });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get(), ModelTestSupport::hangBoundMs));
        return *sheet;
    }
    template <class W> W* child(const char* name) const { return sheet->findChild<W*>(name); }

    std::unique_ptr<CropSheetDialog> sheet;
    std::vector<ArtworkAsset> results;
};

TEST_F(CropSheet, ResetEscapeAndReturn) {
    auto& dialog = show(sized(1920, 1080, ArtworkSlotKind::poster, TestPictures::make(1920, 1080, ".jpg")));
    auto* reset = child<design::DSButton>("reset");
    EXPECT_TRUE(dialog.area().hasPreview());
    EXPECT_TRUE(reset->isHidden());
    EXPECT_TRUE(child<QWidget>("sizeWarning")->isHidden());
    drag(dialog.area(), corner(dialog.area(), CropCorner::bottomRight), {-200, -200});
    EXPECT_TRUE(reset->isVisible());
    EXPECT_TRUE(child<QWidget>("sizeWarning")->isVisible());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(dialog.area().cropRect(), (PixelCropRect{600, 0, 720, 1080}));
    EXPECT_TRUE(reset->isHidden());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(results.empty());
    // Ctrl+W is the sheet's Escape; Tab goes through the crop area and the footer.
    auto& closing = show(sized(1920, 1080, ArtworkSlotKind::poster, TestPictures::make(1920, 1080, ".jpg")));
    EXPECT_EQ(testing::spokenNames(testing::tabChain(&closing, child<QWidget>("cancel"))).join(" | ").toStdString(),
              "Cancel | Crop");
    QTest::keyClick(&closing, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closing.result(), QDialog::Rejected);
    EXPECT_FALSE(closing.isVisible());
    EXPECT_TRUE(results.empty());

    auto& again = show(sized(1920, 1080, ArtworkSlotKind::poster, TestPictures::make(1920, 1080, ".jpg")));
    QTest::keyClick(&again, Qt::Key_Return);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(results[0].width, 720);
    EXPECT_EQ(results[0].height, 1080);
    EXPECT_EQ(results[0].sourceLabel, "Cropped image");
}

TEST_F(CropSheet, AFailedCropShowsItsMessageUntilTheSheetCloses) {
    auto& dialog = show(sized(1920, 1080, ArtworkSlotKind::poster, Bytes{'n', 'o'}));
    EXPECT_FALSE(dialog.area().hasPreview());
    const int areaHeight = dialog.area().height();
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_TRUE(testing::windowSettled(dialog));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.errorMessage(), "Tessary couldn't crop this image.");
    EXPECT_TRUE(child<QWidget>("cropError")->isVisible());
    EXPECT_LT(dialog.area().height(), areaHeight);
    drag(dialog.area(), centre(dialog.area()), {50, 0}); // moving keeps the message
    EXPECT_TRUE(child<QWidget>("cropError")->isVisible());
}

// The painted lines are read as text, each by what it shows now: a screen
// reader passes over a bare widget, even a named one.
TEST_F(CropSheet, ItsLinesAreReadAsText) {
    auto& dialog = show(sized(1920, 1080, ArtworkSlotKind::poster, Bytes{'n', 'o'}));
    drag(dialog.area(), corner(dialog.area(), CropCorner::bottomRight), {-200, -200});
    QTest::keyClick(&dialog, Qt::Key_Return); // fails: the bytes are no picture
    const std::string size = CropSheetView::sizeText(dialog.area().cropRect());
    ASSERT_NE(size, "720 \u00D7 1080");
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"cropHeading", "Crop Poster"},
        {"cropInstruction", "Drag inside the frame to move it, or drag any corner to resize."},
        {"cropSize", size},
        {"cropSource", "(2:3 from 1920 \u00D7 1080)"},
        {"sizeWarningText", "This is smaller than 600 \u00D7 900, so it may look soft"},
        {"cropErrorText", "Tessary couldn't crop this image."},
    };
    for (const auto& [name, text] : lines) {
        auto* line = child<QWidget>(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_TRUE(line->isVisible()) << name;
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(line);
        EXPECT_EQ(spoken->role(), QAccessible::StaticText) << name;
        EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), text) << name;
    }
}

TEST_F(CropSheet, ASidewaysPhotoPreviewsUprightAndCutsWhatTheFrameShows) {
    // Stored 300 × 200 with orientation 6: upright it is 200 × 300.
    const auto stored = TestPictures::make(300, 200, ".jpg", {.orientation = 6});
    const auto upright = ArtworkProcessor::normalised(stored);
    ASSERT_TRUE(upright);
    ASSERT_EQ(upright->width, 200);
    auto& dialog = show(sized(upright->width, upright->height, ArtworkSlotKind::square, upright->data));
    EXPECT_EQ(dialog.area().previewSize(), QSize(200, 300));
    EXPECT_EQ(dialog.area().cropRect(), (PixelCropRect{0, 50, 200, 200}));
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(results.size(), 1U);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{150, 190}}) {
        const auto cut = TestPictures::pixel(results[0].data, x, y);
        const auto shown = TestPictures::pixel(upright->data, x, y + 50);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(cut[channel], shown[channel], 6) << x << "," << y;
        }
    }
}

} // namespace
} // namespace tessary
