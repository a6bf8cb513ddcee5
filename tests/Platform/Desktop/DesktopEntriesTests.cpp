#include <gtest/gtest.h>

#include <chrono>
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

TEST(DesktopEntries, ReadsTheEntriesOnceUntilAFolderChanges) {
    brimlatch::testing::TempFolder folder;
    auto applications = folder / "applications";
    writeEntry(applications / "term.desktop", "[Desktop Entry]\nName=Term\n");
    const std::vector<std::filesystem::path> folders{applications};
    // A folder that changed long enough ago to be trusted as read.
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::filesystem::last_write_time(applications, settled);
    EXPECT_EQ(DesktopEntries::applicationName("term", folders), "Term");

    // Rewritten in place, as nothing but a careless editor does: the folder
    // says nothing changed, and the index is not read again.
    writeEntry(applications / "term.desktop", "[Desktop Entry]\nName=Renamed\n");
    std::filesystem::last_write_time(applications, settled);
    EXPECT_EQ(DesktopEntries::applicationName("term", folders), "Term");

    // Entries added, replaced or removed change their folder.
    writeEntry(applications / "zed.desktop", "[Desktop Entry]\nName=Zed\nStartupWMClass=dev.zed\n");
    EXPECT_EQ(DesktopEntries::applicationName("dev.zed", folders), "Zed");
    EXPECT_EQ(DesktopEntries::applicationName("term", folders), "Renamed");
    std::filesystem::remove(applications / "zed.desktop");
    EXPECT_EQ(DesktopEntries::applicationName("dev.zed", folders), std::nullopt);
}

}  // namespace
