/*
 * Checks how subagent runs are named, numbered and summed up for display. A label is the run's
 * trimmed job text if there is any, and otherwise a friendly form of its type with a number where
 * one is needed. Numbers are worked out from the other runs whose type matches exactly, and the
 * summary line is built from plain counts.
 */
#include "Core/Session/SubagentDisplay.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace brimlatch {
namespace {

SubagentRun run(std::string id, std::string name, std::optional<std::int64_t> number,
                std::optional<std::string> job = std::nullopt) {
    return SubagentRun{std::move(id), std::move(name), std::nullopt,
                       Date{0},       number,          std::move(job)};
}

TEST(SubagentDisplay, FriendlyNames) {
    struct Case {
        const char* type;
        const char* name;
    };
    // Known types match in any letter case. Other names get spaces for hyphens and underscores and
    // a capital first letter, with the rest unchanged, so "db_Migrator" keeps its M. The accented
    // case needs more than ASCII upper-casing.
    for (const auto& c :
         {Case{"general-purpose", "Helper"}, Case{"General", "Helper"}, Case{"subagent", "Helper"},
          Case{"AGENT", "Helper"}, Case{"", "Helper"}, Case{"Explore", "Explorer"},
          Case{"explorer", "Explorer"}, Case{"Plan", "Planner"}, Case{"planner", "Planner"},
          Case{"statusline-setup", "Status line setup"}, Case{"code-reviewer", "Code reviewer"},
          Case{"db_Migrator", "Db Migrator"}, Case{" spaced ", " spaced "},
          Case{"\u00e9clair", "\u00c9clair"}}) {
        EXPECT_EQ(SubagentDisplay::friendlyName(c.type), c.name) << c.type;
    }
}

TEST(SubagentDisplay, NumbersAndLabels) {
    auto first = run("1", "Explore", 1);
    auto second = run("2", "Explore", 2);
    std::vector<SubagentRun> both{first, second};
    EXPECT_EQ(SubagentDisplay::label(first, both), "Explorer 1");
    EXPECT_EQ(SubagentDisplay::label(second, both), "Explorer 2");
    // A number above one is shown even without siblings, while a lone number one is dropped.
    EXPECT_EQ(SubagentDisplay::label(second, {second}), "Explorer 2");
    EXPECT_EQ(SubagentDisplay::label(first, {first}), "Explorer");
    EXPECT_EQ(SubagentDisplay::number(run("3", "Explore", std::nullopt), both), std::nullopt);
    // A sibling with another letter case is another type.
    EXPECT_EQ(SubagentDisplay::number(first, {first, run("4", "explore", 1)}), std::nullopt);

    EXPECT_EQ(SubagentDisplay::label(run("5", "x", 1, "  Review the diff\n"), {}),
              "Review the diff");
    // A job of blanks counts as no job, so the type and number are used.
    EXPECT_EQ(SubagentDisplay::label(run("5", "plan", 3, "   "), {}), "Planner 3");
}

TEST(SubagentDisplay, NextNumberComparesTypesExactly) {
    std::vector<SubagentRun> runs{run("1", "Plan", 4), run("2", "plan", 1),
                                  run("3", "plan", std::nullopt)};
    // Only the exact "plan" runs count: the highest number is 1 and the unnumbered run adds
    // nothing, giving 2.
    EXPECT_EQ(SubagentDisplay::nextNumber("plan", runs), 2);
    EXPECT_EQ(SubagentDisplay::nextNumber("Plan", runs), 5);
    EXPECT_EQ(SubagentDisplay::nextNumber("Explore", runs), 1);
}

TEST(SubagentDisplay, NextNumberStopsAtTheLargestCount) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    // Adding one would overflow, so the largest value is returned again.
    EXPECT_EQ(SubagentDisplay::nextNumber("plan", {run("1", "plan", most)}), most);
}

TEST(SubagentDisplay, Summaries) {
    struct Case {
        std::int64_t running, done;
        std::optional<std::string> line;
    };
    // The first three running helpers need no mention, and the total is running plus done: 5 and 2
    // give "+2 more" and "2 of 7". A negative count yields no line.
    const Case cases[] = {
        {0, 0, std::nullopt},  {3, 0, std::nullopt},    {4, 0, "+1 more"},
        {5, 0, "+2 more"},     {0, 1, "1 helper done"}, {0, 3, "3 helpers done"},
        {1, 1, "1 of 2 done"}, {2, 2, "2 of 4 done"},   {5, 2, "+2 more · 2 of 7 done"},
        {-1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubagentDisplay::summary(c.running, c.done), c.line)
            << c.running << " running, " << c.done << " done";
    }
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    // The total stays at the maximum instead of overflowing.
    EXPECT_EQ(SubagentDisplay::summary(1, most),
              std::to_string(most) + " of " + std::to_string(most) + " done");
}

}  // namespace
}  // namespace brimlatch
