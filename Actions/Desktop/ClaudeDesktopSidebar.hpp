// What Claude's desktop app shows, read from a copy of its Accessibility
// tree: the sidebar's session rows with the project headers they sit under,
// which window to work in, which row is a session's, and whether the main
// pane shows a row. The anchors are words the app puts into its own tree:
// row menu buttons described "More options for " and the row's title.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch {

/// One element of the copied tree; an attribute that cannot be read as text
/// is the empty string.
struct ClaudeDesktopAXNode {
    std::string role;
    std::string title;
    std::string description;
    std::vector<ClaudeDesktopAXNode> children;
    /// The live element, so that a row found in the copy can be pressed.
    std::optional<AXElement> element;
};

struct ClaudeDesktopSidebarRow {
    std::string title;
    /// The title of the project header the row sits under.
    std::optional<std::string> project;
    friend bool operator==(const ClaudeDesktopSidebarRow&,
                           const ClaudeDesktopSidebarRow&) = default;
};

struct ClaudeDesktopWindowFacts {
    bool hasSidebar = false;
    bool isMain = false;
    friend bool operator==(const ClaudeDesktopWindowFacts&,
                           const ClaudeDesktopWindowFacts&) = default;
};

/// Which row is the session: one of the rows read, two or more alike, or
/// none.
struct ClaudeDesktopRowChoice {
    enum class Kind { row, ambiguous, notFound };
    Kind kind = Kind::notFound;
    int index = -1;

    static ClaudeDesktopRowChoice row(int index) { return {Kind::row, index}; }
    static ClaudeDesktopRowChoice ambiguous() { return {Kind::ambiguous, -1}; }
    static ClaudeDesktopRowChoice notFound() { return {Kind::notFound, -1}; }
    friend bool operator==(const ClaudeDesktopRowChoice&, const ClaudeDesktopRowChoice&) = default;

    /// Which row holds the session: by the AI title, then the app's own
    /// record title, then the one project named after the folder.
    static ClaudeDesktopRowChoice pick(const std::vector<ClaudeDesktopSidebarRow>& rows,
                                       const std::optional<std::string>& aiTitle,
                                       const std::optional<std::string>& recordTitle,
                                       const std::optional<std::string>& folderName);
    /// One key against candidate texts: an exact case-insensitive match
    /// first, then (unless `exactOnly`) containment.
    static ClaudeDesktopRowChoice match(const std::vector<std::optional<std::string>>& candidates,
                                        const std::optional<std::string>& key, bool exactOnly);
};

/// What the main pane shows; both absent when nothing could be read.
struct ClaudeDesktopOpenConversation {
    std::optional<std::string> title;
    std::optional<std::string> project;
    friend bool operator==(const ClaudeDesktopOpenConversation&,
                           const ClaudeDesktopOpenConversation&) = default;

    /// Whether the pane shows `row`: by its title, or by its project when
    /// that project names exactly one row.
    bool shows(const ClaudeDesktopSidebarRow& row, bool projectNamesOneRow) const;
};

namespace ClaudeDesktopSidebarLayout {

/// The marker of a row's menu button, the trailing space included.
inline constexpr std::string_view rowMenuPrefix = "More options for ";
/// Ancestors searched for a row's button, and levels for its header.
inline constexpr int rowButtonAncestors = 5;
inline constexpr int headerLevels = 6;

/// The session rows of a sidebar copy, each with the node to press.
std::vector<std::pair<ClaudeDesktopSidebarRow, ClaudeDesktopAXNode>> rows(
    const ClaudeDesktopAXNode& root);
/// The row button of a row titled `title`: the ancestor's index in
/// `ancestors` (root first) and the child's position.
std::optional<std::pair<int, int>> row(const std::string& title,
                                       const std::vector<const ClaudeDesktopAXNode*>& ancestors);
std::optional<std::string> headerTitle(const ClaudeDesktopAXNode& node, int depth);

}  // namespace ClaudeDesktopSidebarLayout

namespace ClaudeDesktopWindowChoice {
/// The first window with a sidebar, else the first main one, else the first.
std::optional<int> pick(const std::vector<ClaudeDesktopWindowFacts>& windows);
}  // namespace ClaudeDesktopWindowChoice

}  // namespace brimlatch
