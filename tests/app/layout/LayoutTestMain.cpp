// The layout check runs offscreen inside a QApplication set up as the screenshot
// program's: the same fonts, locale, pixel density and design.
#include "Screenshots.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tessary::screenshots::prepareSceneEnvironment();
    QApplication application(argc, argv);
    tessary::screenshots::prepareSceneApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
