/*
 * Decides whether the application is gone by looking for signs of life, then timing the absence.
 * The recorded path, a bundle found elsewhere and an answering socket are tried in turn, and each
 * sign clears the stamp. Without one, the first call only stamps the time, so a later call is
 * needed to answer true. Installation supplies these checks and effects as replaceable functions.
 */
#include "Shared/Hooks/RemovalDecision.hpp"

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Hooks/BundleSearch.hpp"
#include "Shared/Hooks/InstallationMarker.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;

namespace {

/// The helper's own path as it was started: the first command-line argument.
fs::path ownProgramPath() {
    auto cmdline = readFile("/proc/self/cmdline");
    if (!cmdline || cmdline->empty()) {
        return {};
    }
    // Arguments in cmdline are separated by NUL bytes, so c_str() ends the copy after the first
    // one.
    return fs::path(std::string(cmdline->c_str()));
}

}  // namespace

Installation::Installation()
    : fileExists([](const fs::path& path) {
          // stat() follows symbolic links, so a link whose target is gone counts as missing.
          struct stat info {};
          return ::stat(path.c_str(), &info) == 0;
      }),
      locateBundle([] { return HookCleanup::locateBundle(ownProgramPath()); }),
      socketIsAnswering([] {
          for (const auto& socket : AppPaths::hookSocketCandidates()) {
              // The qualifier is needed: the plain name would find the member being initialised,
              // not the free function.
              if (HookCleanup::socketIsAnswering(socket)) {
                  return true;
              }
          }
          return false;
      }),
      now([] { return Date::fromSystem(std::chrono::system_clock::now()); }),
      firstMissingAt([] { return readFirstMissing(); }),
      setFirstMissingAt([](std::optional<Date> date) { writeFirstMissing(date); }),
      recordPath([](const fs::path& path) { recordInstalledApp(path); }) {}

bool appIsDefinitelyGone() {
    return appIsDefinitelyGone(readRecordedPath(), Installation());
}

bool appIsDefinitelyGone(const std::optional<fs::path>& recordedPath,
                         const Installation& installation) {
    if (!recordedPath) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    if (installation.fileExists(*recordedPath)) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    // A find at the recorded path is no news, as that path was just seen missing; the socket then
    // has its say.
    if (auto found = installation.locateBundle();
        found && !found->empty() && found->native() != recordedPath->native()) {
        installation.recordPath(*found);
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    if (installation.socketIsAnswering()) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    Date now = installation.now();
    auto stamp = installation.firstMissingAt();
    if (!stamp) {
        installation.setFirstMissingAt(now);
        return false;
    }
    // With a stamp of 1000, 1599 gives false and 1600 gives true. At 900 the clock lies before the
    // stamp, and the default writer keeps the readable 1000.
    if (*stamp <= now) {
        return now.secondsSince(*stamp) >= gracePeriod;
    }
    // The clock went back: keep waiting until it passes the stamp again.
    installation.setFirstMissingAt(now);
    return false;
}

}  // namespace brimlatch::HookCleanup
