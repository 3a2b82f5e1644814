#include <gtest/gtest.h>

#include <QCoreApplication>

// The main of the core's tests: no display and no widgets.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
