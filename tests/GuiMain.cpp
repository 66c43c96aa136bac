// The test program of the windows: one application object for all tests.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "platform/Application.h"
#include "platform/Fonts.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::FontsWithoutAScreen();
    platform::Application app(argc, argv);
    // Settings the tests make go to a folder of their own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Velmora");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
