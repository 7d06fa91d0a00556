// Shared main of the GoogleTest programs: a QApplication on the offscreen platform (unless the
// environment chooses another), test-mode standard paths, and a private data folder.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("K9_DATA_DIR")) qputenv("K9_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
