#include "Platform/Desktop/DesktopEntries.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "Shared/Paths/HomeDirectory.hpp"

namespace brimlatch::DesktopEntries {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

struct Entry {
    std::optional<std::string> name;
    std::optional<std::string> wmClass;
};

/// The untranslated Name and StartupWMClass of the [Desktop Entry] group.
Entry read(const std::filesystem::path& file) {
    Entry entry;
    std::ifstream in(file);
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line.starts_with("Name=") && !entry.name)
            entry.name = line.substr(5);
        else if (line.starts_with("StartupWMClass=") && !entry.wmClass)
            entry.wmClass = line.substr(15);
    }
    return entry;
}

void addFolders(std::vector<std::filesystem::path>& folders, const std::string& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        auto part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            folders.push_back(std::filesystem::path(part) / "applications");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    folders.push_back(dataHome && *dataHome ? std::filesystem::path(dataHome) / "applications"
                                            : homeDirectory() / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    addFolders(folders, dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    return folders;
}

std::optional<std::string> applicationName(const std::string& wmClass,
                                           const std::vector<std::filesystem::path>& folders) {
    if (wmClass.empty())
        return std::nullopt;
    std::optional<std::string> byFileName;
    for (const auto& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
            if (item.path().extension() == ".desktop")
                files.push_back(item.path());
        }
        std::ranges::sort(files);
        for (const auto& file : files) {
            auto entry = read(file);
            if (!entry.name || entry.name->empty())
                continue;
            if (entry.wmClass && equalIgnoringCase(*entry.wmClass, wmClass))
                return entry.name;
            if (!byFileName && equalIgnoringCase(file.stem().string(), wmClass))
                byFileName = entry.name;
        }
    }
    return byFileName;
}

}  // namespace brimlatch::DesktopEntries
