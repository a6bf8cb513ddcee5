#include "App/Shell/InstanceLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

std::filesystem::path InstanceLock::defaultFile() {
    return AppPaths::appSupport() / "instance.lock";
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
    std::error_code ignored;
    createPrivateFolders(file.parent_path(), ignored);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unique_ptr<InstanceLock>(new InstanceLock(-1));
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace brimlatch
