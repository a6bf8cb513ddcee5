#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Desktop/DesktopEntries.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;

namespace {

void writeEntry(const std::filesystem::path& file, const std::string& body) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << body;
}

TEST(DesktopEntries, NamesAnApplicationByTheEntryClaimingItsWindowClass) {
    brimlatch::testing::TempFolder folder;
    auto local = folder / "local";
    auto system = folder / "system";
    writeEntry(
        system / "org.gnome.Terminal.desktop",
        "[Desktop Entry]\nName=Terminal\nName[de]=Terminal DE\nStartupWMClass=Gnome-terminal\n");
    writeEntry(system / "xterm.desktop", "[Desktop Entry]\nName=XTerm\n");
    writeEntry(system / "kitty.desktop", "[Desktop Entry]\nName=kitty\n");
    writeEntry(local / "my-kitty.desktop",
               "[Desktop Entry]\nName=My Kitty\nStartupWMClass=kitty\n");
    writeEntry(system / "other.desktop",
               "[Desktop Action new]\nName=Other\nStartupWMClass=Other\n");

    const std::vector<std::filesystem::path> folders{local, system};
    struct Case {
        const char* wmClass;
        std::optional<std::string> name;
    } cases[] = {
        {"Gnome-terminal", "Terminal"},
        {"gnome-terminal", "Terminal"},
        {"XTerm", "XTerm"},       // by the file name
        {"kitty", "My Kitty"},    // the window class beats a file name
        {"Other", std::nullopt},  // only the main group counts
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntries::applicationName(c.wmClass, folders), c.name) << c.wmClass;
}

}  // namespace
