#include "Core/Payload/RiskNotes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Core/Runtime/MainActor.hpp"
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

struct Cache {
    struct Entry {
        Version version;
        std::optional<std::int64_t> lines;
    };
    std::mutex lock;
    std::condition_variable idle;
    std::map<std::string, Entry> entries;
    std::set<std::string> reading;
    std::size_t running = 0;

    void store(const std::string& path, const Version& version,
               const std::optional<std::int64_t>& lines) {
        if (entries.size() >= kMaxCachedFiles && !entries.contains(path))
            entries.clear();
        entries[path] = Entry{version, lines};
    }
};

Cache& cache() {
    static Cache* instance = new Cache;  // outlives every worker
    return *instance;
}

std::string noteFor(const std::optional<std::int64_t>& lines) {
    return lines ? countedNote(*lines) : shortNote();
}

bool onMainThread() {
    return MainActor::isInstalled() && MainActor::current().isMainThread();
}

void readInBackground(const std::string& path, const Version& version) {
    Cache& c = cache();
    {
        std::lock_guard guard(c.lock);
        if (!c.reading.insert(path).second)
            return;
        ++c.running;
    }
    std::thread([path, version] {
        auto lines = countLines(path, version);
        Cache& c = cache();
        {
            std::lock_guard guard(c.lock);
            c.store(path, version, lines);
            c.reading.erase(path);
        }
        if (MainActor::isInstalled()) {
            MainActor::current().post([] { changed().emit(); });
        }
        {
            std::lock_guard guard(c.lock);
            --c.running;
        }
        c.idle.notify_all();
    }).detach();
}

}  // namespace

std::int64_t lineCount(std::string_view text) {
    std::int64_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++lines;
    }
    return lines;
}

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
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    Version version = versionOf(info);
    if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(maxCountedFileSize)) {
        return shortNote();
    }
    Cache& c = cache();
    {
        std::lock_guard guard(c.lock);
        auto found = c.entries.find(path);
        if (found != c.entries.end() && found->second.version == version) {
            return noteFor(found->second.lines);
        }
    }
    if (onMainThread()) {
        readInBackground(path, version);
        return shortNote();
    }
    auto lines = countLines(path, version);
    {
        std::lock_guard guard(c.lock);
        c.store(path, version, lines);
    }
    return noteFor(lines);
}

Signal<>& changed() {
    static Signal<>* signal = new Signal<>;
    return *signal;
}

void waitForPendingReads() {
    Cache& c = cache();
    std::unique_lock guard(c.lock);
    c.idle.wait(guard, [&] { return c.running == 0; });
}

}  // namespace brimlatch::RiskNotes
