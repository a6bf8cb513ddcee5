// One running copy of the application per user: an exclusive lock on a file
// in the support folder, held for the life of the process and let go by the
// system however the process ends.
#pragma once

#include <filesystem>
#include <memory>

namespace brimlatch {

class InstanceLock {
  public:
    /// "instance.lock" in the support folder.
    static std::filesystem::path defaultFile();

    /// Takes the lock on `file` without waiting. Nothing when another process
    /// holds it. When the file cannot be opened at all the lock is taken as
    /// ours: a support folder we cannot write must not stop the application.
    static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& file = defaultFile());

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace brimlatch
