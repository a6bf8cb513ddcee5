// The environment variables that say where an agent runs: its terminal
// emulator and tab or pane, a multiplexer, a Herdr session or Claude Code's
// host. The hook helper and the application copy exactly these, so both sides
// speak of a session's terminal in the same terms.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace brimlatch::TerminalEnvironment {

inline constexpr std::array<std::string_view, 25> keys{
    "ITERM_SESSION_ID",
    "WEZTERM_PANE",
    "WEZTERM_UNIX_SOCKET",
    "KITTY_WINDOW_ID",
    "KITTY_LISTEN_ON",
    "WARP_FOCUS_URL",
    "WARP_TERMINAL_SESSION_UUID",
    "TMUX",
    "TMUX_PANE",
    "ZELLIJ",
    "ZELLIJ_SESSION_NAME",
    "TERM_PROGRAM",
    "HERDR_ENV",
    "HERDR_PANE_ID",
    "HERDR_TAB_ID",
    "HERDR_WORKSPACE_ID",
    "HERDR_SOCKET_PATH",
    "HERDR_SESSION",
    "HERDR_BIN_PATH",
    "HC_TERMINAL_ID",
    "HC_TERMINAL_SOCKET",
    "CLAUDE_CODE_HOST_SESSION_ID",
    "CLAUDE_CODE_ENTRYPOINT",
    "CLAUDE_CODE_SESSION_ATTENDED",
    "CLAUDE_CODE_SESSION_KIND",
};

/// The entries of `environment` whose names are in `keys` (compared exactly),
/// values unchanged, empty ones included.
std::map<std::string, std::string> capture(const std::map<std::string, std::string>& environment);

}  // namespace brimlatch::TerminalEnvironment
