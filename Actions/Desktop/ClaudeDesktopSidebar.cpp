/*
 * Turns a copied Accessibility tree into session rows and decides which row or window to use.
 * `rows` walks the copy depth first; at each element described as a row's menu it looks back
 * through the ancestors, first for the row's button, then for a project header.
 * `ClaudeDesktopRowChoice::pick` matches those rows against a session's titles and folder, and
 * `shows` compares a row with what the main pane displays. The code here works on copied values
 * and makes no calls to the live app.
 */
#include "Actions/Desktop/ClaudeDesktopSidebar.hpp"

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return unicode::lowercased(text).find(unicode::lowercased(part)) != std::string::npos;
}

// On entry `ancestors` runs from the root to the node's parent, and path[k] is the child position
// taken below ancestors[k]. Both therefore have the same length, and path[level - 1] is where
// ancestors[level] sits in its own parent. The pointers refer into the caller's tree, which must
// stay unchanged during the walk.
void walk(const ClaudeDesktopAXNode& node, std::vector<const ClaudeDesktopAXNode*>& ancestors,
          std::vector<int>& path,
          std::vector<std::pair<ClaudeDesktopSidebarRow, ClaudeDesktopAXNode>>& found) {
    using namespace ClaudeDesktopSidebarLayout;
    // The prefix alone is skipped: an empty title would be contained in the title of every button.
    if (node.description.starts_with(rowMenuPrefix) &&
        node.description.size() > rowMenuPrefix.size()) {
        std::string title = node.description.substr(rowMenuPrefix.size());
        if (auto button = row(title, ancestors)) {
            auto [holder, index] = *button;
            std::optional<std::string> project;
            int level = holder;
            int position = index;
            // Climbs from the button's holder, taking each ancestor's first child as a possible
            // header. At position 0 that first child is the row's own branch, so it is passed
            // over. Take a list holding a heading "api" and two row groups, with the button first
            // in the second group: the group is skipped at position 0, then the list is tried at
            // position 2 and gives "api".
            for (int examined = 0; examined < headerLevels; ++examined) {
                const ClaudeDesktopAXNode& ancestor = *ancestors[static_cast<std::size_t>(level)];
                if (position != 0 && !ancestor.children.empty()) {
                    project = headerTitle(ancestor.children.front(), 0);
                    if (project) {
                        break;
                    }
                }
                if (level == 0) {
                    break;
                }
                position = path[static_cast<std::size_t>(level - 1)];
                --level;
            }
            const ClaudeDesktopAXNode& holderNode = *ancestors[static_cast<std::size_t>(holder)];
            // The button's node is copied with its live element, so the result outlives the tree
            // it came from.
            found.emplace_back(ClaudeDesktopSidebarRow{title, project},
                               holderNode.children[static_cast<std::size_t>(index)]);
        }
    }
    // The node joins its ancestors only after its own check, and each push is undone on the way
    // out to keep both stacks in step.
    ancestors.push_back(&node);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        path.push_back(static_cast<int>(i));
        walk(node.children[i], ancestors, path, found);
        path.pop_back();
    }
    ancestors.pop_back();
}

}  // namespace

namespace ClaudeDesktopSidebarLayout {

std::vector<std::pair<ClaudeDesktopSidebarRow, ClaudeDesktopAXNode>> rows(
    const ClaudeDesktopAXNode& root) {
    std::vector<std::pair<ClaudeDesktopSidebarRow, ClaudeDesktopAXNode>> found;
    std::vector<const ClaudeDesktopAXNode*> ancestors;
    std::vector<int> path;
    walk(root, ancestors, path, found);
    return found;
}

std::optional<std::pair<int, int>> row(const std::string& title,
                                       const std::vector<const ClaudeDesktopAXNode*>& ancestors) {
    int last = static_cast<int>(ancestors.size()) - 1;
    // The nearest ancestor is tried first, so a row's own button wins over a similar one further
    // out. With seven ancestors, levels 6 down to 2 are searched. Containment lets a button's
    // title carry more text than the row's title.
    for (int level = last; level >= 0 && level > last - rowButtonAncestors; --level) {
        const auto& children = ancestors[static_cast<std::size_t>(level)]->children;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const ClaudeDesktopAXNode& child = children[i];
            if ((child.role == "AXButton" || child.role == "AXLink") &&
                containsIgnoringCase(child.title, title)) {
                return std::make_pair(level, static_cast<int>(i));
            }
        }
    }
    return std::nullopt;
}

// Follows first children only. Groups are passed through at depth 0 and 1, while an untitled
// heading hands on to its first child at any depth; any other role ends the search.
std::optional<std::string> headerTitle(const ClaudeDesktopAXNode& node, int depth) {
    if (node.role == "AXButton") {
        return node.title.empty() ? std::nullopt : std::optional<std::string>(node.title);
    }
    if (node.role == "AXHeading") {
        if (!node.title.empty()) {
            return node.title;
        }
        return node.children.empty() ? std::nullopt : headerTitle(node.children.front(), depth + 1);
    }
    if (node.role == "AXGroup" && depth <= 1) {
        return node.children.empty() ? std::nullopt : headerTitle(node.children.front(), depth + 1);
    }
    return std::nullopt;
}

}  // namespace ClaudeDesktopSidebarLayout

ClaudeDesktopRowChoice ClaudeDesktopRowChoice::match(
    const std::vector<std::optional<std::string>>& candidates,
    const std::optional<std::string>& key, bool exactOnly) {
    if (!key) {
        return notFound();
    }
    std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*key);
    // Very short keys are refused even for exact matches, because containment would find something
    // like "ab" in unrelated titles.
    if (graphemes::count(trimmed) < 3) {
        return notFound();
    }
    std::string wanted = unicode::lowercased(trimmed);
    // Absent candidates are skipped but still counted, so the collected positions remain valid row
    // indexes.
    auto collect = [&](auto fits) {
        std::vector<int> found;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i] && fits(*candidates[i])) {
                found.push_back(static_cast<int>(i));
            }
        }
        return found;
    };
    auto exact =
        collect([&](const std::string& text) { return unicode::lowercased(text) == wanted; });
    // An exact match settles it before containment is tried: "fix login" picks "Fix login" even
    // when "Fix login page" is also listed. Two exact matches are ambiguous at once, since
    // containment could only find more.
    if (exact.size() == 1) {
        return row(exact.front());
    }
    if (exact.size() > 1) {
        return ambiguous();
    }
    // Keeps a folder named "api" from matching a project named "api-docs".
    if (exactOnly) {
        return notFound();
    }
    auto containing = collect([&](const std::string& text) {
        return unicode::lowercased(text).find(wanted) != std::string::npos;
    });
    if (containing.size() == 1) {
        return row(containing.front());
    }
    return containing.empty() ? notFound() : ambiguous();
}

ClaudeDesktopRowChoice ClaudeDesktopRowChoice::pick(
    const std::vector<ClaudeDesktopSidebarRow>& rows, const std::optional<std::string>& aiTitle,
    const std::optional<std::string>& recordTitle, const std::optional<std::string>& folderName) {
    std::vector<std::optional<std::string>> titles, projects;
    for (const auto& row : rows) {
        titles.emplace_back(row.title);
        projects.push_back(row.project);
    }
    bool metAmbiguity = false;
    // An ambiguous title does not end the search, because the next key may still single out one
    // row.
    for (const auto* key : {&aiTitle, &recordTitle}) {
        auto choice = match(titles, *key, false);
        if (choice.kind == Kind::row) {
            return choice;
        }
        metAmbiguity = metAmbiguity || choice.kind == Kind::ambiguous;
    }
    auto byFolder = match(projects, folderName, true);
    // Reports the earlier ambiguity rather than notFound, so the result still tells that
    // candidates existed.
    if (byFolder.kind == Kind::notFound && metAmbiguity) {
        return ambiguous();
    }
    return byFolder;
}

bool ClaudeDesktopOpenConversation::shows(const ClaudeDesktopSidebarRow& row,
                                          bool projectNamesOneRow) const {
    // Without a title the pane counts as unread, and a matching project is not enough.
    if (!title) {
        return false;
    }
    if (*title == row.title) {
        return true;
    }
    return projectNamesOneRow && project && row.project && *project == *row.project;
}

namespace ClaudeDesktopWindowChoice {

// A sidebar outranks being main: given a main window without a sidebar and then a plain one with
// it, the result is 1.
std::optional<int> pick(const std::vector<ClaudeDesktopWindowFacts>& windows) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].hasSidebar) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].isMain) {
            return static_cast<int>(i);
        }
    }
    return windows.empty() ? std::nullopt : std::optional<int>(0);
}

}  // namespace ClaudeDesktopWindowChoice

}  // namespace brimlatch
