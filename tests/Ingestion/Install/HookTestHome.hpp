// A temporary home for hook-installation tests: every agent folder variable
// points inside it (so no login shell is asked), and the standard user
// defaults are an in-memory store for the test's lifetime.
#pragma once

#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

class HookTestHome {
  public:
    HookTestHome() {
        environment_.set("CLAUDE_CONFIG_DIR", (home_ / ".claude").string());
        environment_.set("CODEX_HOME", (home_ / ".codex").string());
        environment_.set("QWEN_HOME", (home_ / ".qwen").string());
        environment_.set("GEMINI_CLI_HOME", home_.path().string());
        UserDefaults::installStandard(&defaults_);
    }
    ~HookTestHome() { UserDefaults::installStandard(nullptr); }
    HookTestHome(const HookTestHome&) = delete;
    HookTestHome& operator=(const HookTestHome&) = delete;

    const std::filesystem::path& path() const { return home_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return home_ / relative;
    }
    UserDefaults& defaults() { return defaults_; }
    ScopedEnvironment& environment() { return environment_; }

  private:
    TempHome home_;
    ScopedEnvironment environment_;
    UserDefaults defaults_;
};

}  // namespace brimlatch::testing
