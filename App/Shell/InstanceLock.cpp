/*
 * Holds a flock on an open descriptor for as long as the object lives, and lets the holder leave a
 * short text in the locked file. acquire opens and locks the file and wraps the descriptor on
 * success; note rewrites the content through that descriptor; noted reads it by path without
 * taking the lock, so it works while another process holds it.
 */
#include "App/Shell/InstanceLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

namespace {
std::string reason(const char* what, const std::filesystem::path& path, int code) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(code);
}
}  // namespace

std::filesystem::path InstanceLock::defaultFile() {
    return AppPaths::runtimeDirectory() / "instance.lock";
}

std::filesystem::path InstanceLock::dataFile() {
    return AppPaths::appSupport() / "data.lock";
}

InstanceLock::Attempt InstanceLock::acquire(const std::filesystem::path& file) {
    Attempt attempt;
    std::error_code folderError;
    createPrivateFolders(file.parent_path(), folderError);
    if (folderError) {
        attempt.failure = reason("cannot create", file.parent_path(), folderError.value());
        return attempt;
    }
    // Close-on-exec keeps a program started from here from inheriting the descriptor, which would
    // hold the lock after this process ends.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        attempt.failure = reason("cannot open", file, errno);
        return attempt;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first because close may change errno.
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            attempt.heldElsewhere = true;
        } else {
            attempt.failure = reason("cannot lock", file, code);
        }
        return attempt;
    }
    attempt.lock.reset(new InstanceLock(fd));
    return attempt;
}

bool InstanceLock::note(const std::string& text) {
    // Emptying first keeps a shorter text from leaving the tail of a longer one; a reader that
    // comes in between sees nothing or a part.
    if (::ftruncate(fd_, 0) != 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = ::pwrite(fd_, text.data() + written, text.size() - written,
                                      static_cast<off_t>(written));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    return true;
}

std::string InstanceLock::noted(const std::filesystem::path& file) {
    constexpr std::size_t limit = 4096;
    // A symbolic link as the last path component makes the open fail, which reads as an empty
    // note.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t step = ::read(fd, text.data() + got, limit - got);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    ::close(fd);
    // Cuts the zero filling: 30 bytes read leave a text of 30, not 4096.
    text.resize(got);
    return text;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace brimlatch
