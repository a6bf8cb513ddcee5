#include "Shared/Hooks/HookLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Shared/Hooks/InstallationMarker.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;

namespace {

/// How deep the current thread is inside withLock().
thread_local int lockDepth = 0;

}  // namespace

namespace detail {

HookLock::HookLock() {
    if (lockDepth > 0) {
        ++lockDepth;
        held_ = true;
        return;
    }
    createSupportFolder();
    // Private as every file of ours; a lock left by an older build with a
    // wider mode is narrowed.
    fd_ = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && (info.st_mode & 07777) != 0600 && info.st_uid == ::geteuid()) {
        ::fchmod(fd_, 0600);
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    held_ = true;
    outermost_ = true;
    lockDepth = 1;
}

HookLock::~HookLock() {
    if (!held_) {
        return;
    }
    --lockDepth;
    if (outermost_) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace detail

fs::path lockFile() {
    return AppPaths::appSupport() / "hooks.lock";
}

}  // namespace brimlatch::HookCleanup
