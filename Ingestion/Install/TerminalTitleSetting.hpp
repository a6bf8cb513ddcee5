// Claude Code's "CLAUDE_CODE_DISABLE_TERMINAL_TITLE" setting: with it on,
// Claude Code stops naming its terminal tab, and jumping to the exact tab of
// a session falls back to guessing by folder. Reads it and removes it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace brimlatch::TerminalTitleSetting {

/// The settings file is not plain JSON, so it was left untouched.
class ParseFailure : public std::runtime_error {
  public:
    explicit ParseFailure(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

/// A Boolean is itself, an integer is true unless 0, a string is true when
/// it is "1", "true" or "yes" in any case; anything else is false.
bool isTruthy(const nlohmann::json& value);

/// Whether the file's "env" object holds the setting with a true value. Any
/// problem with the file reads as not disabled.
bool isDisabled(const std::filesystem::path& at);

/// Removes the setting (and "env" when it empties) and writes the whole
/// file back as sorted pretty JSON, atomically, through symbolic links and
/// keeping its permissions. Answers false when the file is missing,
/// unreadable, not an object or without the setting. Throws ParseFailure for
/// a file that is not plain JSON, and the write's failure.
bool enableTitles(const std::filesystem::path& at);

}  // namespace brimlatch::TerminalTitleSetting
