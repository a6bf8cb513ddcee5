#include "Core/Payload/RiskNotes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Text/LineCount.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::RiskNotes {

namespace {

constexpr std::string_view kPrefix = "Overwrites an existing ";
// Agents name few distinct files; the bound only keeps a runaway session
// from growing the cache without end.
constexpr std::size_t kMaxCachedFiles = 512;

std::string shortNote() {
    return std::string(kPrefix) + "file";
}

std::string countedNote(std::int64_t lines) {
    return std::string(kPrefix) + std::to_string(lines) + " line file";
}

// What identifies one version of a file.
struct Version {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modifiedNanoseconds;
    mode_t mode;
    friend bool operator==(const Version&, const Version&) = default;
};

Version versionOf(const struct stat& info) {
    return Version{
        info.st_dev, info.st_ino, info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        info.st_mode};
}

// Line count of the file, or nothing when it is not a readable UTF-8 text
// file of a bounded size. Opening never waits on a FIFO or device.
std::optional<std::int64_t> countLines(const std::string& path, const Version& expected) {
    if (!S_ISREG(expected.mode) || expected.size > static_cast<off_t>(maxCountedFileSize)) {
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::int64_t> result;
    // The file may have been swapped since it was looked at: check again on
    // the open descriptor.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= static_cast<off_t>(maxCountedFileSize)) {
        std::string text;
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        bool failed = false;
        while (filled < text.size()) {
            ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        text.resize(filled);
        if (!failed && unicode::isValidUTF8(text))
            result = lineCount(text);
    }
    ::close(fd);
    return result;
}

// What the last look-up of a path found: nothing there (no version), or
// a file of that version whose lines were counted when it could be read.
struct Finding {
    std::optional<Version> version;
    std::optional<std::int64_t> lines;
};

std::optional<std::string> noteFor(const Finding& finding) {
    if (!finding.version)
        return std::nullopt;
    return finding.lines ? countedNote(*finding.lines) : shortNote();
}

struct Cache {
    std::mutex lock;
    std::map<std::string, Finding> findings;  // guarded
    std::set<std::string> lookingUp;          // guarded

    std::optional<Finding> found(const std::string& path) {
        std::lock_guard guard(lock);
        auto hit = findings.find(path);
        return hit == findings.end() ? std::nullopt : std::optional<Finding>(hit->second);
    }

    void store(const std::string& path, const Finding& finding) {
        std::lock_guard guard(lock);
        if (findings.size() >= kMaxCachedFiles && !findings.contains(path))
            findings.clear();
        findings[path] = finding;
    }
};

Cache& cache() {
    static Cache* instance = new Cache;  // outlives every worker
    return *instance;
}

// The whole look-up, which may block on the file system: whether something
// is there, and its line count unless the cache already has this version's.
Finding lookUp(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return Finding{};
    Version version = versionOf(info);
    if (auto known = cache().found(path); known && known->version == version)
        return *known;
    return Finding{version, countLines(path, version)};
}

// Looks the path up again on a worker, at most once at a time per path, and
// tells observers when the note it gives has changed.
void lookUpInBackground(const std::string& path) {
    {
        Cache& c = cache();
        std::lock_guard guard(c.lock);
        if (!c.lookingUp.insert(path).second)
            return;
    }
    BackgroundWork::current().run([path] {
        Cache& c = cache();
        auto before = c.found(path);
        Finding finding = lookUp(path);
        c.store(path, finding);
        {
            std::lock_guard guard(c.lock);
            c.lookingUp.erase(path);
        }
        if (noteFor(before.value_or(Finding{})) != noteFor(finding)) {
            MainThread::postIfPresent([] { changed().emit(); });
        }
    });
}

}  // namespace

std::optional<std::string> forCommand(std::string_view command) {
    std::string lower = unicode::lowercased(command);
    auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    if (has("rm -rf") || has("rm -fr"))
        return "Deletes files recursively";
    if (has("sudo "))
        return "Runs as root";
    if (has("--force") || has(" -f "))
        return "Forces past safety checks";
    if (has("curl ") && has("| sh"))
        return "Pipes a download into a shell";
    if (has(" > "))
        return "Overwrites a file by redirection";
    return std::nullopt;
}

std::optional<std::string> forOverwrite(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    if (MainThread::isOnMainThread()) {
        auto known = cache().found(path);
        lookUpInBackground(path);
        return known ? noteFor(*known) : std::nullopt;
    }
    Finding finding = lookUp(path);
    cache().store(path, finding);
    return noteFor(finding);
}

Signal<>& changed() {
    static Signal<>* signal = new Signal<>;
    return *signal;
}

}  // namespace brimlatch::RiskNotes
