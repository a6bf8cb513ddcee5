/*
 * Decides whether the installed Claude Code knows a hook event by finding an executable on disk
 * and searching its bytes for the event's name. The versions folder comes first, then a short list
 * of fixed install paths. Answers are cached in the user defaults under a key that holds the
 * version, so a new version is asked afresh. Separately, version() runs the claude command and
 * takes the first word it prints.
 */
#include "Ingestion/Install/ClaudeVersionProbe.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstring>

#include "Ingestion/Install/HookInstaller.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::ClaudeVersionProbe {

namespace fs = std::filesystem;

namespace {

// version() passes this to the path lookup and again to the run, so the two together can take
// about 20 s.
constexpr std::chrono::seconds commandTimeout{10};

fs::path versionsFolder() {
    return AppPaths::home(".local/share/claude/versions");
}

bool isReadable(const fs::path& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

/// The names in the versions folder, dot names left out; empty when it
/// cannot be listed.
std::vector<std::string> versionNames() {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable folder from throwing; the caller then
    // sees an empty list and turns to the fixed paths.
    fs::directory_iterator entries(versionsFolder(), error);
    if (error) {
        return names;
    }
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            break;
        }
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            names.push_back(std::move(name));
        }
    }
    return names;
}

/// Whether the file's bytes contain `needle`, or nothing when it cannot be read.
std::optional<bool> fileContains(const fs::path& path, std::string_view needle) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    // Anything but a regular file, such as a folder among the versions, ends here and gives no
    // answer.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    size_t size = static_cast<size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is answered here: it contains only the empty
    // needle.
    if (size == 0) {
        ::close(fd);
        return needle.empty();
    }
    // Mapping the executable (often over 100 MB) avoids copying it.
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED) {
        return std::nullopt;
    }
    bool found = ::memmem(bytes, size, needle.data(), needle.size()) != nullptr;
    ::munmap(bytes, size);
    return found;
}

// Version 2.1.3 and event Stop give claudeHookSupport.2.1.3.Stop; forgetNegativeAnswers finds
// these keys by their common prefix.
std::string cacheKey(std::string_view version, std::string_view event) {
    std::string key(keyPrefix);
    key += version;
    key += '.';
    key += event;
    return key;
}

}  // namespace

namespace detail {

// Walks both strings in step, comparing digit runs by value and other characters by byte. For
// 2.10.0 against 2.9.9 the first runs and the dots agree, then 10 beats 9 because it has more
// digits, so the answer is 1.
int numericCompare(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t runA = i;
            size_t runB = j;
            while (runA < a.size() && isDigit(a[runA])) {
                ++runA;
            }
            while (runB < b.size() && isDigit(b[runB])) {
                ++runB;
            }
            std::string_view digitsA = a.substr(i, runA - i);
            std::string_view digitsB = b.substr(j, runB - j);
            while (digitsA.size() > 1 && digitsA.front() == '0') {
                digitsA.remove_prefix(1);
            }
            while (digitsB.size() > 1 && digitsB.front() == '0') {
                digitsB.remove_prefix(1);
            }
            // With leading zeros gone, the longer run is the larger number. Comparing lengths and
            // then text needs no integer, so a long run cannot overflow.
            if (digitsA.size() != digitsB.size()) {
                return digitsA.size() < digitsB.size() ? -1 : 1;
            }
            if (int order = digitsA.compare(digitsB); order != 0) {
                return order < 0 ? -1 : 1;
            }
            i = runA;
            j = runB;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // Everything up to the shorter end agreed, so the string with text left over is greater: 2.1.0
    // sorts after 2.1.
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

std::vector<fs::path> fallbackCandidates() {
    return {AppPaths::home(".local/bin/claude"), AppPaths::home(".claude/local/claude"),
            "/opt/homebrew/bin/claude", "/usr/local/bin/claude"};
}

std::optional<Installed> fallbackFromPath(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (!isReadable(candidate)) {
            continue;
        }
        std::error_code error;
        fs::path resolved = fs::canonical(candidate, error);
        if (error) {
            resolved = candidate;
        }
        // The size stands in for a version: an update that changes it gives a new cache key. A
        // size that cannot be read gives unversioned-0.
        auto size = fs::file_size(resolved, error);
        if (error) {
            size = 0;
        }
        return Installed{"unversioned-" + std::to_string(size), resolved};
    }
    return std::nullopt;
}

}  // namespace detail

std::optional<Installed> installedVersion() {
    auto names = versionNames();
    if (names.empty()) {
        return detail::fallbackFromPath(detail::fallbackCandidates());
    }
    const std::string* greatest = &names.front();
    for (const auto& name : names) {
        if (detail::numericCompare(name, *greatest) > 0) {
            greatest = &name;
        }
    }
    fs::path executable = versionsFolder() / *greatest;
    // Only the greatest name is tried; if its file cannot be read, the fixed paths are next, not
    // the second newest version.
    if (isReadable(executable)) {
        return Installed{*greatest, executable};
    }
    return detail::fallbackFromPath(detail::fallbackCandidates());
}

bool supportsHookEvent(std::string_view event, UserDefaults& defaults) {
    auto installed = installedVersion();
    if (!installed) {
        return false;
    }
    std::string key = cacheKey(installed->version, event);
    // A stored value that is not a boolean is treated as no answer, and the search goes ahead.
    if (auto cached = defaults.value(key); cached && cached->is_boolean()) {
        return cached->get<bool>();
    }
    auto executable = installedVersion();
    if (!executable) {
        return false;
    }
    auto supported = fileContains(executable->executable, event);
    // Unreadable differs from absent: nothing is stored, so a later call tries again.
    if (!supported) {
        return false;
    }
    defaults.setBoolean(key, *supported);
    diagnostic("probe: claude " + installed->version +
               (*supported ? " supports " : " does not support ") + std::string(event));
    return *supported;
}

void forgetNegativeAnswers(UserDefaults& defaults) {
    for (const auto& key : defaults.keys()) {
        if (!key.starts_with(keyPrefix)) {
            continue;
        }
        if (auto cached = defaults.value(key);
            cached && cached->is_boolean() && !cached->get<bool>()) {
            defaults.remove(key);
        }
    }
}

std::optional<std::string> version() {
    auto path = ShellEnvironment::commandPath("claude", commandTimeout);
    if (!path) {
        return std::nullopt;
    }
    auto output = HelperProcess::run(*path, {"--version"}, std::nullopt, commandTimeout);
    if (!output) {
        return std::nullopt;
    }
    auto text = output->text();
    if (!text) {
        return std::nullopt;
    }
    // The first word: "2.1.3 (Claude Code)\n" and "2.1.3\n" both give 2.1.3,
    // never a version that carries the line break into keys and labels.
    constexpr const char* blanks = " \t\n\r\v\f";
    size_t start = text->find_first_not_of(blanks);
    // Output made only of blanks has no first word and counts as no version.
    if (start == std::string::npos) {
        return std::nullopt;
    }
    size_t end = text->find_first_of(blanks, start);
    return text->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace brimlatch::ClaudeVersionProbe
