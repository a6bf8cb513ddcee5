// The layout of an agent's "hooks" member, which decides how hook entries are
// written into its configuration file.
#pragma once

namespace brimlatch {

enum class HookInstallStyle {
    /// Event name to a list of groups, each group an object whose "hooks" list
    /// holds the handlers (Claude Code, Codex, Gemini CLI, Qwen Code and the
    /// catalogue agents).
    claudeStyle,
    /// Event name to a flat list of handlers, beside a top-level "version": 1
    /// (Cursor).
    cursorStyle,
};

}  // namespace brimlatch
