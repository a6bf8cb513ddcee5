// Telling a terminal application which of its tabs, panes or windows shows a
// session, through the application's own remote control. A strategy answers
// true only when it brought exactly the session's surface forward; false
// sends the landing on to its later, more general steps. Strategies never
// guess between several candidates.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/DesktopWorkspace.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

/// What the strategies reach outside: where terminals' command-line tools are
/// looked for (fixed folders, never PATH), how an application is brought to
/// the front and how a URL is opened.
struct TerminalFocusTools {
    std::vector<std::filesystem::path> folders;
    std::function<void(const RunningApplication&)> activate;
    std::shared_ptr<DesktopWorkspace> workspace;

    /// /usr/bin, /usr/local/bin and ~/.local/kitty.app/bin; activation
    /// through the desktop's window manager; the desktop's opener.
    static TerminalFocusTools live();
    /// The first of `names` found as an executable file, folder by folder
    /// for each name in turn.
    std::optional<std::filesystem::path> executable(const std::vector<std::string>& names) const;
};

class TerminalFocusStrategy {
  public:
    /// Every command line a strategy runs ends within this time or counts
    /// as not run.
    static constexpr std::chrono::seconds commandLimit{5};

    explicit TerminalFocusStrategy(std::vector<std::string> bundleIDs)
        : bundleIDs_(std::move(bundleIDs)) {}
    virtual ~TerminalFocusStrategy() = default;

    const std::vector<std::string>& bundleIDs() const { return bundleIDs_; }
    /// Whether the session's own surface was brought forward. The strategy
    /// and `tools` must outlive the task.
    virtual MainTask<bool> focus(Session session, RunningApplication app,
                                 const TerminalFocusTools& tools) const = 0;

  private:
    std::vector<std::string> bundleIDs_;
};

/// AppleScript does not exist here: never lands, so the landing goes on.
class ITermStrategy : public TerminalFocusStrategy {
  public:
    ITermStrategy() : TerminalFocusStrategy({"com.googlecode.iterm2"}) {}
    MainTask<bool> focus(Session session, RunningApplication app,
                         const TerminalFocusTools& tools) const override;
};

/// `wezterm cli`: the pane on the session's terminal device, else the one
/// pane in its folder.
class WezTermStrategy : public TerminalFocusStrategy {
  public:
    WezTermStrategy()
        : TerminalFocusStrategy({"com.github.wez.wezterm", "org.wezfurlong.wezterm"}) {}
    MainTask<bool> focus(Session session, RunningApplication app,
                         const TerminalFocusTools& tools) const override;
    /// The pane to activate from `wezterm cli list --format json`.
    static std::optional<long long> choosePane(const std::string& listJSON,
                                               const std::optional<std::string>& tty,
                                               const std::string& cwd);
};

/// kitty's remote control on the session's listening address: the window
/// kitty itself named in the session's variables; without one, the window
/// of the owner process, else the one window in the session's folder.
class KittyStrategy : public TerminalFocusStrategy {
  public:
    KittyStrategy() : TerminalFocusStrategy({"net.kovidgoyal.kitty", "kitty"}) {}
    MainTask<bool> focus(Session session, RunningApplication app,
                         const TerminalFocusTools& tools) const override;
    /// "KITTY_WINDOW_ID" when it is a window number (digits only).
    static std::optional<std::string> windowID(
        const std::map<std::string, std::string>& environment);
    /// The id of the one window of `kitty @ ls` whose folder is `cwd`.
    static std::optional<long long> chooseWindow(const std::string& lsJSON, const std::string& cwd);
};

/// Raises the one window whose title names the session's folder, and
/// confirms that it took the focus.
class AlacrittyStrategy : public TerminalFocusStrategy {
  public:
    static constexpr std::chrono::milliseconds settle{200};
    AlacrittyStrategy() : TerminalFocusStrategy({"org.alacritty", "Alacritty"}) {}
    MainTask<bool> focus(Session session, RunningApplication app,
                         const TerminalFocusTools& tools) const override;
};

/// Opens the focus URL Warp put in the session's environment, when it is
/// one of Warp's own.
class WarpStrategy : public TerminalFocusStrategy {
  public:
    WarpStrategy() : TerminalFocusStrategy({"dev.warp.Warp-Stable", "dev.warp.Warp"}) {}
    MainTask<bool> focus(Session session, RunningApplication app,
                         const TerminalFocusTools& tools) const override;
};

namespace TerminalFocusRegistry {
/// iTerm2, WezTerm, kitty, Alacritty, Warp; made once.
const std::vector<std::unique_ptr<TerminalFocusStrategy>>& strategies();
/// The first strategy serving exactly that bundle identifier.
const TerminalFocusStrategy* strategy(const std::optional<std::string>& bundleID);
}  // namespace TerminalFocusRegistry

}  // namespace brimlatch
