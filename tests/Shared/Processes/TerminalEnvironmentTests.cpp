/*
 * Checks the filter that picks the terminal-related variables out of an environment. Small
 * hand-made maps show that names must match exactly and that values pass through unchanged. A
 * second test feeds it every listed name at once, which ties the result to the list itself.
 */
#include "Shared/Processes/TerminalEnvironment.hpp"

#include <gtest/gtest.h>

#include <set>

namespace brimlatch {
namespace {

using Environment = std::map<std::string, std::string>;

TEST(TerminalEnvironment, capturesExactlyTheListedNames) {
    struct Case {
        const char* name;
        Environment environment;
        Environment expected;
    };
    const Case cases[] = {
        {"none of the names", {{"PATH", "/bin"}, {"HOME", "/h"}}, {}},
        {"empty values are kept",
         {{"TERM_PROGRAM", ""}, {"TMUX", "/tmp/tmux-0/default,1,0"}, {"SHELL", "/bin/sh"}},
         {{"TERM_PROGRAM", ""}, {"TMUX", "/tmp/tmux-0/default,1,0"}}},
        {"names compare with case",
         {{"tmux_pane", "%1"}, {"Tmux", "x"}, {"TMUX_PANE", "%2"}},
         {{"TMUX_PANE", "%2"}}},
        {"values are not trimmed", {{"KITTY_WINDOW_ID", " 3 \n"}}, {{"KITTY_WINDOW_ID", " 3 \n"}}},
        {"near names are not copied",
         {{"TMUX_PANES", "x"}, {"HERDR", "y"}, {"CLAUDE_CODE", "z"}},
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalEnvironment::capture(c.environment), c.expected) << c.name;
    }
}

// The map holds all the listed names plus PATH, so a result of 25 without PATH means that nothing
// was lost and nothing extra got in.
TEST(TerminalEnvironment, everyListedNameIsCaptured) {
    Environment all;
    for (auto key : TerminalEnvironment::keys) {
        all.emplace(std::string(key), "v");
    }
    all.emplace("PATH", "/bin");
    auto captured = TerminalEnvironment::capture(all);
    EXPECT_EQ(captured.size(), 25u);
    EXPECT_EQ(captured.count("PATH"), 0u);
    // A set drops duplicates, so its size equals 25 only if no name is listed twice.
    EXPECT_EQ(std::set<std::string_view>(TerminalEnvironment::keys.begin(),
                                         TerminalEnvironment::keys.end())
                  .size(),
              25u);
    // The two ends pin the order of the list; a change to the list has to be matched by the counts
    // and names here.
    EXPECT_EQ(TerminalEnvironment::keys.front(), "ITERM_SESSION_ID");
    EXPECT_EQ(TerminalEnvironment::keys.back(), "CLAUDE_CODE_SESSION_KIND");
}

}  // namespace
}  // namespace brimlatch
