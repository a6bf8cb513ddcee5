// Running part of a test as a user without privileges, for tests about file
// permissions: root reads and writes every file whatever its mode, so such a
// test means something only for another user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace brimlatch::testing {

/// Runs `body` in a forked child: as the user "nobody" when the test runs as
/// root, else as the current user. Answers the body's result (its exit
/// status), or nothing when the privileges could not be dropped; callers skip
/// with a message then. The body must not use gtest assertions.
std::optional<int> runUnprivileged(const std::function<int()>& body);

/// Opens `folder` and every folder above it inside the system's temporary
/// folder to every user (0777), so the unprivileged child can reach and
/// change what the test prepared there.
void openToEveryone(const std::filesystem::path& folder);

/// Sets the process's umask for its lifetime.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

}  // namespace brimlatch::testing
