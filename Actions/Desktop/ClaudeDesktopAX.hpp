// Live reads of Claude's desktop app through its Accessibility tree: the
// window to work in, its sidebar and Code mode button, the sidebar's rows,
// and the conversation the main pane shows.
//
// Every search and copy is bounded three ways: 4000 elements, depth 40, and
// one second of Accessibility time, after which it finds nothing. Each call
// may take up to the messaging time-out, so the element bound alone could
// hold the main thread far longer than a user waits for a jump.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Desktop/ClaudeDesktopSidebar.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch::ClaudeDesktopAX {

inline constexpr int elementBudget = 4000;
inline constexpr int depthLimit = 40;
inline constexpr std::chrono::seconds timeBudget{1};

/// Asks the app to expose its whole tree, unless it is being left alone.
void enableTree(std::int32_t pid);
/// The Claude window to work in; nothing without trust or windows.
std::optional<AXElement> window(std::int32_t pid);
/// The first element, `root` included, described exactly "Sidebar".
std::optional<AXElement> sidebar(const AXElement& root);
struct CodeMode {
    AXElement button;
    bool selected = false;
};
/// The Code mode radio button below the sidebar.
std::optional<CodeMode> codeMode(const AXElement& sidebar);
struct SessionRow {
    ClaudeDesktopSidebarRow row;
    AXElement element;
};
/// The sidebar's session rows with the element to press.
std::vector<SessionRow> sessionRows(const AXElement& sidebar);
/// What the main pane of the app's window shows.
ClaudeDesktopOpenConversation openConversation(std::int32_t pid);

std::optional<std::string> string(const AXElement& element, std::string_view attribute);
std::vector<AXElement> children(const AXElement& element);
std::optional<AXElement> parent(const AXElement& element);
/// A bounded copy of the subtree; nothing when its time ran out.
std::optional<ClaudeDesktopAXNode> snapshot(const AXElement& root);
/// Bounded depth-first search; the sidebar's subtree is skipped on request.
std::optional<AXElement> firstElement(const AXElement& root, bool skippingSidebar,
                                      const std::function<bool(const AXElement&)>& test);

}  // namespace brimlatch::ClaudeDesktopAX
