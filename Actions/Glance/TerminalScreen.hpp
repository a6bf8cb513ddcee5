// Which multiplexer pane a terminal window shows, told by its text: the rows
// the frontmost terminal's focused text area shows now, and whether they
// hold a pane's visible text. The window title and the terminal's own tabs
// say nothing about the pane in front once a multiplexer runs inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::TerminalScreen {

/// A pane must hold this many non-empty lines, and this many non-blank
/// characters in all, to be compared at all.
inline constexpr int fewestLines = 3;
inline constexpr std::size_t fewestCharacters = 40;

/// The visible text of the application's focused text area, rows joined by
/// "\n"; nothing when it cannot be read, when the focused element is no
/// text area, or while the application is being left alone. Main actor.
std::optional<std::string> focusedText(const RunningApplication& app);

/// Whether `screen` shows `pane`: its lines, blind to blanks, each inside
/// the screen line at the same distance from the first; a blank pane line
/// stands for any screen line. Nothing when the pane says too little to
/// tell.
std::optional<bool> shows(std::string_view screen, std::string_view pane);

}  // namespace brimlatch::TerminalScreen
