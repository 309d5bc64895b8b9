// The windows are tested offscreen inside a QApplication, so that widgets paint,
// take focus and receive synthesized events, and queued model calls arrive.
#include "widgets/design/Palette.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The look of the program: Fusion, Inter, the palette of the light appearance.
    tessary::design::installDesign();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
