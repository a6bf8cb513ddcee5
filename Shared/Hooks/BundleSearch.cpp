/*
 * Searches likely install places for the application and probes whether a Unix socket has a
 * listener. locateBundle takes the candidates in order and returns the first that lies outside a
 * trash folder and whose Info.plist carries the expected identifier. The socket probe is
 * independent of that search, and failures in either come back as false or nothing.
 */
#include "Shared/Hooks/BundleSearch.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Hooks/PropertyList.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view bundleNames[] = {"Brimlatch.app", "Brim Latch.app"};
constexpr size_t socketPathField = 104;

}  // namespace

// For each name the system folder comes before the user's own, and the helper's bundle comes last.
// Candidates are not checked for existence here.
std::vector<fs::path> defaultBundleCandidates(const fs::path& helperPath) {
    std::vector<fs::path> candidates;
    for (auto name : bundleNames) {
        candidates.push_back(fs::path("/Applications") / name);
        candidates.push_back(AppPaths::home("Applications") / name);
    }
    if (!helperPath.empty()) {
        std::error_code error;
        fs::path absolute = fs::absolute(helperPath, error);
        if (error) {
            absolute = helperPath;
        }
        // Three steps up lead from Brimlatch.app/Contents/MacOS/helper to Brimlatch.app. A helper
        // kept elsewhere usually ends at a folder without the .app extension, which is not added.
        fs::path bundle = absolute.parent_path().parent_path().parent_path();
        if (bundle.extension() == ".app") {
            candidates.push_back(bundle);
        }
    }
    return candidates;
}

std::vector<fs::path> spotlightBundlePaths(std::string_view) {
    // Linux keeps no system-wide index of application bundles.
    return {};
}

std::optional<std::string> bundleIdentifier(const fs::path& atBundlePath) {
    auto contents = readFile(atBundlePath / "Contents" / "Info.plist");
    if (!contents) {
        return std::nullopt;
    }
    return plistBundleIdentifier(*contents);
}

bool socketIsAnswering(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const std::string& bytes = path.native();
    // The terminating zero is copied too, so it has to fit: a path of 103 bytes passes and one of
    // 104 is refused. Without this check the copy below could run past the address field.
    if (bytes.size() + 1 > socketPathField) {
        ::close(fd);
        return false;
    }
    // A live listener whose backlog is full would otherwise hold the caller,
    // an agent's hook, for as long as the application stays stuck.
    timeval limit{0, 500000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.c_str(), bytes.size() + 1);
    // A missing socket file, a refused connection and a wait beyond the half-second limit all
    // count as not answering.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool isInTrash(const fs::path& path) {
    const std::string& text = path.native();
    auto endsWith = [&](std::string_view suffix) {
        return text.size() >= suffix.size() &&
               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (text.find("/.Trash/") != std::string::npos || endsWith("/.Trash")) {
        return true;
    }
    // The freedesktop trash: "Trash" in the data folder, and ".Trash-<uid>"
    // at the top of other volumes.
    if (text.find("/.local/share/Trash/") != std::string::npos || endsWith("/.local/share/Trash")) {
        return true;
    }
    auto volumeTrash = text.find("/.Trash-");
    while (volumeTrash != std::string::npos) {
        // Skips the eight bytes of "/.Trash-" to reach the user number. In /.Trash-1000/x the
        // digits end at a slash, so it matches; /.Trash-old has no digits, and the search goes on
        // to a later occurrence.
        size_t digits = volumeTrash + 8;
        size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end > digits && (end == text.size() || text[end] == '/')) {
            return true;
        }
        volumeTrash = text.find("/.Trash-", volumeTrash + 1);
    }
    return false;
}

std::optional<fs::path> locateBundle(const fs::path& helperPath) {
    auto matches = [](const fs::path& candidate) {
        // The trash test runs first, so a discarded copy's property list is not read. An empty
        // identifier compares unequal, which rules out a bundle without a readable one.
        return !isInTrash(candidate) && bundleIdentifier(candidate) == appBundleIdentifier;
    };
    for (const auto& candidate : defaultBundleCandidates(helperPath)) {
        if (matches(candidate)) {
            return candidate;
        }
    }
    for (const auto& candidate : spotlightBundlePaths(appBundleIdentifier)) {
        if (matches(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::HookCleanup
