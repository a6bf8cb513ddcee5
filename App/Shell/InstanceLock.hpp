// One running copy of the application per user: an exclusive lock on a file
// in the runtime folder, held for the life of the process and let go by the
// system however the process ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace brimlatch {

class InstanceLock {
  public:
    /// "instance.lock" in the runtime folder.
    static std::filesystem::path defaultFile();

    /// What a try for the lock gave: the lock, or why there is none.
    struct Attempt {
        std::unique_ptr<InstanceLock> lock;
        /// Another process holds the lock.
        bool heldElsewhere = false;
        /// Why the lock could not be tried at all; empty otherwise.
        std::string failure;
    };

    /// Takes the lock on `file` without waiting. A file that cannot be
    /// created, opened or locked gives no lock either: without it nothing
    /// keeps a second copy from taking the first one's socket.
    static Attempt acquire(const std::filesystem::path& file = defaultFile());

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace brimlatch
