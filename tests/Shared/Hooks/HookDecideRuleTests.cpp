/*
 * Table-driven checks of three static helpers that settle whether a hook event gets a decision.
 * One turns a comma-separated flag into a set of names, one tests an event against such a set for
 * a given engine, and one strips 0x06 bytes from output. The tests share no state and build their
 * sets by hand, so a parsing failure does not spread to the event checks.
 */
#include "Shared/Hooks/HookDecideRule.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

using Names = std::set<std::string, std::less<>>;

TEST(HookDecideRuleTests, DecideEventsSplitsTrimsAndDropsEmptyPieces) {
    struct Case {
        std::string flag;
        Names expected;
    };
    const Case cases[] = {
        {"PermissionRequest", {"PermissionRequest"}},
        {" PermissionRequest , \tStop\t,,", {"PermissionRequest", "Stop"}},
        {"", {}},
        {" , ,\t", {}},
        {"__brimlatch_observe__", {"__brimlatch_observe__"}},
        {"A,A", {"A"}},
        // Only spaces and tabs are trimmed; other characters belong to the name.
        {"Stop\n", {"Stop\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookDecideRule::decideEvents(c.flag), c.expected) << "flag: " << c.flag;
    }
}

TEST(HookDecideRuleTests, IsDecideHonoursRetiredEventsPerEngine) {
    struct Case {
        std::string event;
        Names decideOn;
        std::string engine;
        bool expected;
    };
    // Being listed is necessary but not sufficient: BeforeTool is in the set both times, yet gives
    // false for gemini and true for claude.
    const Case cases[] = {
        {"PermissionRequest", {"PermissionRequest"}, "claude", true},
        {"PreToolUse", {"PermissionRequest"}, "claude", false},
        {"PermissionRequest", {"__brimlatch_observe__"}, "claude", false},
        {"PermissionRequest", {}, "claude", false},
        {"", {"PermissionRequest"}, "claude", false},
        {"PermissionDenied", {"PermissionDenied"}, "claude", false},
        {"BeforeTool", {"BeforeTool"}, "gemini", false},
        {"BeforeTool", {"BeforeTool"}, "claude", true},
        {"PreToolUse", {"PreToolUse", "PermissionRequest"}, "qwen", false},
        {"PermissionRequest", {"PreToolUse", "PermissionRequest"}, "qwen", true},
        {"PreToolUse", {"PreToolUse"}, "codex", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookDecideRule::isDecide(c.event, c.decideOn, c.engine), c.expected)
            << c.engine << " " << c.event;
    }
}

TEST(HookDecideRuleTests, DecisionRemovesEveryLeaseByte) {
    EXPECT_EQ(HookDecideRule::decision(""), "");
    EXPECT_EQ(HookDecideRule::decision("\x06\x06\x06"), "");
    // A hex escape takes in every hex digit that follows, so a lease byte placed directly before a
    // letter such as a would change value.
    EXPECT_EQ(HookDecideRule::decision("\x06{\"a\"\x06:1}\x06\x06"), "{\"a\":1}");
    // The explicit length 4 keeps the bytes after the NUL, which a plain C string conversion would
    // cut off; removing 0x06 leaves three.
    std::string withNul("x\0\x06y", 4);
    EXPECT_EQ(HookDecideRule::decision(withNul), std::string("x\0y", 3));
}

}  // namespace
}  // namespace brimlatch
