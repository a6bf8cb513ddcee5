// Changing this process's environment variables for one test only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brimlatch::testing {

/// Sets or unsets variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

  private:
    void remember(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// The environment the whole application runs in under a test's own home:
/// every agent folder named outright (no login shell is asked), no settings
/// folder or session bus of the test's caller, and no leak report for Qt's
/// caches at exit.
inline void useAppHome(ScopedEnvironment& environment, const std::filesystem::path& home) {
    environment.set("CLAUDE_CONFIG_DIR", (home / ".claude").string());
    environment.set("CODEX_HOME", (home / ".codex").string());
    environment.set("QWEN_HOME", (home / ".qwen").string());
    environment.set("GEMINI_CLI_HOME", home.string());
    environment.unset("XDG_CONFIG_HOME");
    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    environment.set("ASAN_OPTIONS", "detect_leaks=0");
}

}  // namespace brimlatch::testing
