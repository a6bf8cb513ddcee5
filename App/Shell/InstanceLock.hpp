// One running copy of the application per user and per data folder: an
// exclusive lock on a file, held for the life of the process and let go by the
// system however the process ends. The runtime folder's lock keeps the
// sockets to one copy; the data folder's keeps the saved sessions to one
// writer, since two logins of one user (a second session, su, ssh with X
// forwarding) can have different runtime folders over the same home.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace brimlatch {

class InstanceLock {
  public:
    /// "instance.lock" in the runtime folder.
    static std::filesystem::path defaultFile();
    /// "data.lock" in the data folder.
    static std::filesystem::path dataFile();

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

    /// Replaces what the locked file says with `text`, for a copy that finds
    /// the lock taken (where the holder listens); false when it failed.
    bool note(const std::string& text);
    /// What the holder of the lock on `file` noted there; empty when nothing
    /// could be read. At most a few kilobytes are read.
    static std::string noted(const std::filesystem::path& file);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace brimlatch
