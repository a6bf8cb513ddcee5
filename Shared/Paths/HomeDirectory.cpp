#include "Shared/Paths/HomeDirectory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brimlatch {

std::filesystem::path homeDirectory() {
#ifdef BRIMLATCH_TESTING
    if (const char* testHome = std::getenv("BRIMLATCH_TEST_HOME"); testHome && *testHome) {
        return testHome;
    }
#endif
    // "HOME" first, as every program of the desktop does: a user who points
    // it elsewhere expects our files, and the agents' folders, there too.
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace brimlatch
