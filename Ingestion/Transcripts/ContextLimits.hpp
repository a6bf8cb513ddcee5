// The size of a Claude session's context window, which transcripts do not
// state: 200,000 tokens, or 1,000,000 when the model runs on the extended
// window natively (unless the user switched that off), when the user chose an
// extended variant in Claude Code's settings, or when more than 200,000 tokens
// were already seen in use. Owned by one adapter on the main actor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

class ContextLimits {
  public:
    static constexpr std::int64_t standardWindow = 200'000;
    static constexpr std::int64_t extendedWindow = 1'000'000;

    using SettingsURL = std::function<std::filesystem::path()>;
    using ShellValue = std::function<std::optional<std::string>(std::string_view name)>;

    /// By default Claude Code's settings file and the login shell's values
    /// known at once (never waiting for the shell).
    explicit ContextLimits(SettingsURL settingsURL = {}, ShellValue shellValue = {});

    /// The window for `model`, given the largest context seen so far.
    std::int64_t limit(const std::optional<std::string>& model, std::int64_t observedMax);

    static bool runsNativelyOnExtendedWindow(std::string_view model);

  private:
    struct Settings {
        /// The lower-cased family of an extended variant chosen in the settings.
        std::optional<std::string> extendedFamily;
        /// The settings' own switch for the native extended window, as text.
        std::optional<std::string> disableExtended;
    };

    const Settings& currentSettings();
    static Settings readSettings(const std::filesystem::path& url);
    static bool isTruthy(std::string_view value);

    SettingsURL settingsURL_;
    ShellValue shellValue_;
    std::optional<Settings> cachedSettings_;
    std::optional<std::filesystem::path> cachedURL_;
    std::optional<std::int64_t> cachedMTime_;
};

}  // namespace brimlatch
