// Claude's desktop sidebar read from recorded trees: where a row's button and
// project header are found and where not, which row is a session's, and
// which window is worked in.
#include "Actions/Desktop/ClaudeDesktopSidebar.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

using Node = ClaudeDesktopAXNode;
using Row = ClaudeDesktopSidebarRow;
using Choice = ClaudeDesktopRowChoice;

Node node(std::string role, std::string title = {}, std::string description = {},
          std::vector<Node> children = {}) {
    return {std::move(role), std::move(title), std::move(description), std::move(children), {}};
}

/// `inner` wrapped in `levels` groups, each its parent's only child.
Node wrapped(Node inner, int levels) {
    for (int i = 0; i < levels; ++i) {
        inner = node("AXGroup", {}, {}, {std::move(inner)});
    }
    return inner;
}

/// A project "api" whose header sits `headerLevels` groups above the row
/// group, whose row menu button sits `menuLevels` groups below it.
Node sidebar(int menuLevels, int headerLevels) {
    Node rowGroup =
        node("AXGroup", {}, {},
             {node("AXButton", "Fix the login bug  2h"),
              wrapped(node("AXButton", {}, "More options for Fix the login bug"), menuLevels)});
    Node project = node("AXGroup", {}, {},
                        {node("AXButton", "api"), wrapped(std::move(rowGroup), headerLevels)});
    return node("AXGroup", {}, "Sidebar", {std::move(project)});
}

TEST(ClaudeDesktopSidebarLayout, rowButtonsFiveAncestorsUpAndHeadersSixLevelsUp) {
    struct Case {
        int menuLevels, headerLevels;
        std::optional<Row> row;
    };
    std::vector<Case> cases = {
        {0, 0, Row{"Fix the login bug", "api"}},
        {4, 0, Row{"Fix the login bug", "api"}},         // the button's holder five ancestors up
        {5, 0, std::nullopt},                            // six up: no row
        {0, 4, Row{"Fix the login bug", "api"}},         // the header's holder at the sixth level
        {0, 5, Row{"Fix the login bug", std::nullopt}},  // at the seventh: no project
    };
    for (const Case& c : cases) {
        auto rows = ClaudeDesktopSidebarLayout::rows(sidebar(c.menuLevels, c.headerLevels));
        SCOPED_TRACE(std::to_string(c.menuLevels) + "/" + std::to_string(c.headerLevels));
        if (!c.row) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().first, *c.row);
        EXPECT_EQ(rows.front().second.title, "Fix the login bug  2h")
            << "the row button is pressed";
    }
}

TEST(ClaudeDesktopSidebarLayout, headersAndEmptyRows) {
    // A heading without a title gives its first child's; a row that is the
    // first child of its group looks one level up.
    Node tree = node("AXGroup", {}, "Sidebar",
                     {node("AXHeading", {}, {}, {node("AXButton", "web")}),
                      node("AXGroup", {}, {},
                           {node("AXLink", "Polish the header"),
                            node("AXButton", {}, "More options for Polish the header")}),
                      node("AXButton", {}, "More options for ")});
    auto rows = ClaudeDesktopSidebarLayout::rows(tree);
    ASSERT_EQ(rows.size(), 1u) << "a menu with no title after the marker is no row";
    EXPECT_EQ(rows.front().first, (Row{"Polish the header", "web"}));

    EXPECT_EQ(
        ClaudeDesktopSidebarLayout::headerTitle(
            node("AXGroup", {}, {}, {node("AXGroup", {}, {}, {node("AXButton", "deep")})}), 0),
        "deep");
    EXPECT_EQ(
        ClaudeDesktopSidebarLayout::headerTitle(
            node("AXGroup", {}, {},
                 {node("AXGroup", {}, {}, {node("AXGroup", {}, {}, {node("AXButton", "x")})})}),
            0),
        std::nullopt)
        << "groups are looked into only twice";
    EXPECT_EQ(ClaudeDesktopSidebarLayout::headerTitle(node("AXStaticText", "api"), 0),
              std::nullopt);
}

TEST(ClaudeDesktopRowChoice, pickingTheSessionsRow) {
    std::vector<Row> rows = {
        {"Fix bug", "api"}, {"fix bug", "web"}, {"Deploy the site", "web"}, {"Write docs", "docs"}};
    struct Case {
        std::string name;
        std::optional<std::string> aiTitle, recordTitle, folder;
        Choice choice;
    };
    std::vector<Case> cases = {
        {"exact title", "Write docs", {}, {}, Choice::row(3)},
        {"case-only twins, then the record title",
         "FIX BUG",
         "Deploy the site",
         {},
         Choice::row(2)},
        {"twins, no record: the whole folder name", "Fix bug", {}, "API", Choice::row(0)},
        {"twins, the folder names no project", "Fix bug", {}, "mobile", Choice::ambiguous()},
        {"twins, the folder names two projects", "Fix bug", {}, "web", Choice::ambiguous()},
        {"one row contains the title", "deploy", {}, {}, Choice::row(2)},
        {"two rows contain it", "bug", {}, {}, Choice::ambiguous()},
        {"two characters never match", "Fi", "Write docs", {}, Choice::row(3)},
        {"a folder matches only whole", {}, {}, "do", Choice::notFound()},
        {"nothing to go by", {}, {}, {}, Choice::notFound()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Choice::pick(rows, c.aiTitle, c.recordTitle, c.folder), c.choice) << c.name;
    }
}

TEST(ClaudeDesktopOpenConversation, showsARowByTitleOrItsOnlyProject) {
    ClaudeDesktopOpenConversation pane{"Fix bug", "api"};
    EXPECT_TRUE(pane.shows({"Fix bug", "web"}, false));
    EXPECT_TRUE(pane.shows({"Other", "api"}, true));
    EXPECT_FALSE(pane.shows({"Other", "api"}, false));
    EXPECT_FALSE(ClaudeDesktopOpenConversation{}.shows({"Fix bug", "api"}, true));
}

TEST(ClaudeDesktopWindowChoice, sidebarThenMainThenFirst) {
    using Facts = ClaudeDesktopWindowFacts;
    EXPECT_EQ(ClaudeDesktopWindowChoice::pick({{false, true}, {true, false}}), 1);
    EXPECT_EQ(ClaudeDesktopWindowChoice::pick({Facts{}, {false, true}}), 1);
    EXPECT_EQ(ClaudeDesktopWindowChoice::pick({Facts{}, Facts{}}), 0);
    EXPECT_EQ(ClaudeDesktopWindowChoice::pick({}), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
