/*
 * Replaces, copies and reads whole files through POSIX calls. A replacement is staged by the
 * PendingReplacement constructor, which picks the target and the mode, fills a temporary file in
 * the same folder and flushes it; commit() then renames it over the target and flushes the folder.
 * The two write functions do both steps at once. errno carries the cause of a failure up to the
 * throw, so cleanup code saves it and puts it back. The reading side checks the opened descriptor,
 * not the path, before it takes any bytes.
 */
#include "Shared/Files/AtomicWrite.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace brimlatch {

namespace {

// Reads errno at the moment of the call, so nothing that may change it can come between the failed
// system call and this one.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::filesystem::path resolvedTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        return path;
    }
    // Dotfile managers keep agents' settings behind links; replacing the link
    // with a plain file would silently detach the user's setup.
    auto target = std::filesystem::weakly_canonical(path, error);
    // If the link cannot be resolved, the link's own path becomes the target.
    return error ? path : target;
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round offers the other
// 6. An interrupted call is repeated; other errors leave errno set for the caller.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

/// Creates a new, empty temporary file beside `target` with `mode` (the umask
/// applies, as for any new file). Answers its descriptor and path.
int createTemporary(const std::filesystem::path& target, mode_t mode, std::string& temp) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // For settings.json the name is ".settings.json." plus eight random characters. Sharing the
    // target's folder keeps both on one file system, which rename needs.
    const std::string stem =
        (target.parent_path() / ("." + target.filename().string() + ".")).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        // Weaker numbers are good enough as a substitute, since O_EXCL below detects a name that
        // is already taken.
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (auto& byte : random) {
                byte = static_cast<unsigned char>(std::rand());
            }
        }
        temp = stem;
        for (unsigned char byte : random) {
            // The array's size counts its closing null, so the divisor is 62. A byte of 200 leaves
            // 14, which picks 'o'.
            temp += letters[byte % (sizeof letters - 1)];
        }
        // O_EXCL makes the open fail on an existing file or link instead of writing into it.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name clash is worth another try; other errors go back to the caller with errno
        // intact.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

/// `fd` holds `data` and is flushed; on any failure the temporary file goes.
void finishTemporary(int fd, const std::string& temp, std::string_view data,
                     std::optional<mode_t> exactMode) {
    auto discard = [&](const std::string& what) {
        // close and unlink may overwrite errno, which still has to name the original failure.
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        fail(what);
    };
    // Done on the empty file, so the data never sits under the wrong mode. It also restores bits
    // that the umask or the creation mask took away.
    if (exactMode && ::fchmod(fd, *exactMode) != 0) {
        discard("cannot set permissions on " + temp);
    }
    if (!writeAll(fd, data)) {
        discard("cannot write " + temp);
    }
    // The data must reach the disk before the rename does; otherwise a power loss could leave the
    // new name on a file without its contents.
    if (::fsync(fd) != 0) {
        discard("cannot flush " + temp);
    }
    // close can report a late write error. The descriptor is not closed a second time after that.
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("cannot close " + temp);
    }
}

}  // namespace

PendingReplacement::PendingReplacement(const std::filesystem::path& path, std::string_view data,
                                       std::optional<mode_t> newFileMode, bool forceMode)
    : target_(resolvedTarget(path)) {
    std::optional<mode_t> exactMode = newFileMode;
    struct stat existing {};
    // Without forceMode an existing file's bits win: 0640 on disk beats a newFileMode of 0600.
    // With it the file's own mode is never looked at.
    if (!forceMode && ::stat(target_.c_str(), &existing) == 0) {
        exactMode = existing.st_mode & 07777;
    }
    // Execute and special bits are left to fchmod: for 0755 the file is created with at most 0644
    // and then set to 0755. With no mode chosen, the umask alone decides.
    int fd = createTemporary(target_, exactMode ? (*exactMode & 0666) : 0666, temporary_);
    if (fd < 0) {
        temporary_.clear();
        fail("cannot create a temporary file beside " + target_.string());
    }
    try {
        // An object whose constructor throws gets no destructor call, so finishTemporary() has to
        // remove the file itself on failure.
        finishTemporary(fd, temporary_, data, exactMode);
    } catch (...) {
        temporary_.clear();  // already removed
        throw;
    }
}

// The exchange leaves the source's name empty, which a plain string move does not promise.
// Otherwise its destructor could delete the file this object now owns.
PendingReplacement::PendingReplacement(PendingReplacement&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})) {}

PendingReplacement::~PendingReplacement() {
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void PendingReplacement::commit() {
    if (temporary_.empty()) {
        // No system call has failed here, so errno is set by hand for fail() to report.
        errno = EINVAL;
        fail("nothing to replace " + target_.string() + " with");
    }
    // The name is given up before the rename, so the destructor finds nothing to remove and a
    // second commit() is refused, whatever the outcome.
    const std::string temporary = std::exchange(temporary_, {});
    if (::rename(temporary.c_str(), target_.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail("cannot replace " + target_.string());
    }
    syncFolder(target_.parent_path());
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::optional<mode_t> newFileMode) {
    PendingReplacement(path, data, newFileMode).commit();
}

void writeFileAtomicallyWithMode(const std::filesystem::path& path, std::string_view data,
                                 mode_t mode) {
    PendingReplacement(path, data, mode, true).commit();
}

void copyFileDurably(const std::filesystem::path& source,
                     const std::filesystem::path& destination) {
    // Failures name the paths, as the file system's own errors do.
    auto fail = [&](const std::string& what, const std::filesystem::path& path) {
        throw std::filesystem::filesystem_error(what, path,
                                                std::error_code(errno, std::generic_category()));
    };
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
    // below then turns it away.
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        fail("cannot open the file to copy", source);
    }
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        int saved = errno;
        ::close(in);
        errno = S_ISREG(info.st_mode) ? saved : EINVAL;
        fail("not a regular file", source);
    }
    const mode_t mode = info.st_mode & 07777;
    // Only the owner's bits apply while the copy is incomplete: a 0644 source is written as 0600
    // and becomes 0644 at the end. When this open fails nothing is unlinked, since the destination
    // may be somebody's existing file.
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0700);
    if (out < 0) {
        int saved = errno;
        ::close(in);
        errno = saved;
        fail("cannot create the copy", destination);
    }
    auto discard = [&](const std::string& what) {
        int saved = errno;
        ::close(in);
        ::close(out);
        ::unlink(destination.c_str());
        errno = saved;
        fail(what, destination);
    };
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            discard("cannot read the file to copy");
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(out, std::string_view(buffer, static_cast<size_t>(got)))) {
            discard("cannot write the copy");
        }
    }
    if (::fchmod(out, mode) != 0) {
        discard("cannot set the copy's permissions");
    }
    // Flushing after fchmod covers the mode as well as the data.
    if (::fsync(out) != 0) {
        discard("cannot flush the copy");
    }
    ::close(in);
    if (::close(out) != 0) {
        int saved = errno;
        ::unlink(destination.c_str());
        errno = saved;
        fail("cannot close the copy", destination);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd);
    ::close(fd);
}

void createPrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    if (folder.empty()) {
        return;
    }
    std::filesystem::path current;
    for (const auto& part : folder.lexically_normal()) {
        current /= part;
        if (part == "/" || part.empty()) {
            continue;
        }
        // EEXIST is the normal case for the upper folders. It also comes back when a plain file
        // has the name, which the check after the loop catches for the last part.
        if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        error = std::error_code(errno, std::generic_category());
        return;
    }
    struct stat info {};
    // stat follows links, so a link to a folder is accepted.
    if (::stat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return readFile(path, ignored);
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    struct stat info {};
    // Asking the descriptor means the file checked is the very file read, even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::error_code(errno, std::generic_category());
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        contents.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // An empty file gives an empty string, which differs from nothing.
    return contents;
}

}  // namespace brimlatch
