#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Registry.h"
#include "runtime/LibStrs.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

std::string LogText(const fs::path& home) {
    std::string all;
    if (!fs::exists(home / "Log")) return all;
    for (const auto& entry : fs::directory_iterator(home / "Log")) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// The folder of the alert files is not read from the registry per line, yet an edited registry
// moves the next line to the new installation folder.
TEST(AlertLogHomeTest, FollowsTheRegistryFromOneLineToTheNext) {
    const fs::path dir = fs::temp_directory_path() / ("alerthome_" + std::to_string(::getpid()));
    const fs::path registry = dir / "registry.reg";
    fs::create_directories(dir);
    SetRegistryFilePath(registry.string());
    auto installAt = [&](const char* home) {  // same length each time: only the content changes
        std::ofstream(registry, std::ios::binary)
            << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n\"ClientPath\"=\""
            << (dir / home).string() << "\"\r\n";
    };
    installAt("homeA");
    ASSERT_TRUE(WriteAlertLog("unit", "line one", "D"));
    ASSERT_TRUE(WriteAlertLog("unit", "line two", "D"));
    installAt("homeB");
    ASSERT_TRUE(WriteAlertLog("unit", "line three", "D"));
    fs::remove(registry);
    SetRegistryFilePath("");

    std::string a = LogText(dir / "homeA");
    std::string b = LogText(dir / "homeB");
    EXPECT_NE(a.find("line one"), std::string::npos);
    EXPECT_NE(a.find("line two"), std::string::npos);
    EXPECT_EQ(a.find("line three"), std::string::npos);
    EXPECT_NE(b.find("line three"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace krv
