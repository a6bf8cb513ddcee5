// A temporary home folder for one test: BRIMLATCH_TEST_HOME points at it (so
// homeDirectory() and every program the test starts use it) and it is removed,
// with everything in it, when the test ends. The XDG folder variables are
// unset and the per-user runtime folders are looked for in a missing folder,
// so our own folders all sit in the temporary home: the data folder
// ~/.local/share/Brimlatch also holds the socket and the instance lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/Support/ScopedEnvironment.hpp"

namespace brimlatch::testing {

class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// `relative` inside the home.
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

  private:
    std::filesystem::path path_;
    ScopedEnvironment environment_;
};

/// A fresh empty folder under the system's temporary folder, removed on destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace brimlatch::testing
