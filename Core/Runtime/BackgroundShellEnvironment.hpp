// The application's way of asking the login shell for a value without
// waiting: the shell runs on the background workers, so the main thread never
// blocks on a slow start-up file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Shared/Paths/ShellEnvironment.hpp"

namespace brimlatch::ShellEnvironment {

/// The process environment's non-empty value or the login shell's cached one;
/// otherwise nothing, and the login shell is asked on the installed
/// BackgroundWork (once per name at a time) so that a later call can answer.
/// Any thread.
std::optional<std::string> valueWithoutWaiting(std::string_view name);

}  // namespace brimlatch::ShellEnvironment
