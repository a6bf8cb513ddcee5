// A fake login shell that the code under test runs instead of the account's
// shell.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shared/Paths/ShellEnvironment.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

/// A shell script standing in for the user's login shell. It is run as
/// `shell -lic COMMAND`, prints a greeting before and after (as chatty
/// start-up files do), records each start, and runs the command with the
/// variables that exported() names. Installed through BRIMLATCH_TEST_SHELL,
/// with the shell cache emptied, for the object's lifetime.
class FakeLoginShell {
  public:
    using Exports = std::map<std::string, std::string>;
    explicit FakeLoginShell(Exports exported = {}, const std::string& startupDelay = "0") {
        std::string script = "#!/bin/sh\necho start >> '" + (folder_ / "starts").string() + "'\n";
        script += "sleep " + startupDelay + "\n";
        script += "printf 'Welcome back!\\n'\n";
        for (const auto& [name, value] : exported) {
            script += name + "='" + value + "'; export " + name + "\n";
        }
        script += "[ \"$1\" = -lic ] || exit 64\neval \"$2\"\nstatus=$?\nprintf 'Goodbye.\\n'\n";
        script += "exit $status\n";
        writeExecutable(path(), script);
        environment_.set("BRIMLATCH_TEST_SHELL", path().string());
        ShellEnvironment::resetForTesting();
    }
    ~FakeLoginShell() { ShellEnvironment::resetForTesting(); }

    std::filesystem::path path() const { return folder_ / "shell"; }
    /// How many times the shell has been started.
    int starts() const {
        std::error_code error;
        if (!std::filesystem::exists(folder_ / "starts", error)) {
            return 0;
        }
        auto text = readFixture(folder_ / "starts");
        int count = 0;
        for (char c : text) {
            count += c == '\n';
        }
        return count;
    }

  private:
    TempFolder folder_;
    ScopedEnvironment environment_;
};

}  // namespace brimlatch::testing
