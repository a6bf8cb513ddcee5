/*
 * Runs a test body in a forked child that gives up root first, and reports the result through the
 * child's exit status. Helpers prepare what such a child needs: folders open to other users and a
 * known umask. The parent process keeps its own privileges throughout.
 */
#include "tests/Support/Unprivileged.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace brimlatch::testing {

std::optional<int> runUnprivileged(const std::function<int()>& body) {
    // This status is reserved: a body that returns 200 is taken for a failed switch. Exit statuses
    // keep only the low eight bits, so results must stay within 0 to 255.
    constexpr int cannotDrop = 200;
    pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The user id goes last, because after setuid the process may no longer change its
            // groups.
            if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0) {
                ::_exit(cannotDrop);
            }
            // Keeps /proc/self readable to the sanitizers after the switch.
            ::prctl(PR_SET_DUMPABLE, 1);
        }
        // _exit: the child must not run the parent's exit handlers.
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // A child ended by a signal has no exit status, so it gives nothing as well.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == cannotDrop) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

void openToEveryone(const std::filesystem::path& folder) {
    const auto temporary = std::filesystem::temp_directory_path();
    // For /tmp/a/b this opens /tmp/a/b, then /tmp/a, and stops at /tmp. The root check ends the
    // walk for folders elsewhere, since the parent of "/" is "/" itself.
    for (auto current = folder;
         !current.empty() && current != temporary && current != current.root_path();
         current = current.parent_path()) {
        std::error_code ignored;
        std::filesystem::permissions(current, std::filesystem::perms::all, ignored);
    }
}

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    ::umask(previous_);
}

}  // namespace brimlatch::testing
