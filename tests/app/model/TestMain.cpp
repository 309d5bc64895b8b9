// The model lives on a Qt main thread: the tests run inside a QCoreApplication,
// so queued calls and socket notifiers work.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
