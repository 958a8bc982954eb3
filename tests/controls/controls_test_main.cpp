#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The widget tests need a QApplication: offscreen, with a private runtime directory
// and no accessibility bridge, also when the test list is read by ctest.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NO_AT_BRIDGE", "1", 1);
    std::string runtimeTemplate =
        (std::filesystem::temp_directory_path() / "voltrace-controls-XXXXXX").string();
    const char* runtimeDir = mkdtemp(runtimeTemplate.data());
    if (runtimeDir) {
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (runtimeDir) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }
    return result;
}
