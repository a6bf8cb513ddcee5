/*
 * Checks how a list of tool calls becomes one summary sentence, and which kind of call stands for
 * a whole run of steps. Both tests build their calls through the same small factory and compare
 * the result with a fixed expectation.
 */
#include "Conversation/Model/WorkTally.hpp"

#include <gtest/gtest.h>

#include "Conversation/Model/WorkRun.hpp"

namespace brimlatch::testing {
namespace {

using Kind = ToolCall::Kind;

// Leaves the other fields of ToolCall at their defaults; without a full target the call is known
// by its short target alone.
ToolCall call(Kind kind, std::string target, std::optional<std::string> fullTarget = std::nullopt) {
    ToolCall made;
    made.kind = kind;
    made.target = std::move(target);
    made.fullTarget = std::move(fullTarget);
    return made;
}

TEST(WorkTally, Sentences) {
    struct Case {
        const char* what;
        std::vector<ToolCall> calls;
        std::optional<std::string> sentence;
    };
    // Files are told apart by full target: /x/a.c twice, /y/a.c and b.c make 3. Commands are
    // counted per call instead, so the same make three times gives 3. Helpers and plans add
    // nothing, and a list of only these has no sentence at all. Mcp and other calls share the
    // count of tools used.
    const std::vector<Case> cases{
        {"nothing", {}, std::nullopt},
        {"only helpers and plans", {call(Kind::helper, "h"), call(Kind::plan, "p")}, std::nullopt},
        {"a file read three times counts once",
         {call(Kind::read, "a.c", "/x/a.c"), call(Kind::read, "a.c", "/x/a.c"),
          call(Kind::read, "a.c", "/y/a.c"), call(Kind::read, "b.c")},
         "read 3 files"},
        {"commands count every call",
         {call(Kind::run, "make"), call(Kind::run, "make"), call(Kind::run, "make")},
         "ran 3 commands"},
        {"searches and listings are patterns",
         {call(Kind::list, "*.c"), call(Kind::search, "foo")},
         "searched 2 patterns"},
        {"in the fixed order",
         {call(Kind::mcp, "x"), call(Kind::web, "w"), call(Kind::edit, "e"),
          call(Kind::search, "s"), call(Kind::write, "n"), call(Kind::image, "i"),
          call(Kind::ask, "q"), call(Kind::other, "o")},
         "searched 1 pattern, edited 1 file, wrote 1 file, fetched 1 page, viewed 1 image, asked 1 "
         "question, used 2 tools"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkTally(c.calls).sentence(false), c.sentence) << c.what;
    }
    // The argument true asks for a capital at the start of the sentence.
    EXPECT_EQ(WorkTally({call(Kind::search, "a"), call(Kind::search, "b"), call(Kind::run, "c")})
                  .sentence(true),
              "Searched 2 patterns, ran 1 command");
}

TEST(WorkRun, LeadingKind) {
    const auto run = [](std::vector<Kind> kinds) {
        WorkRun made;
        // Each run starts with a thinking step, which must neither lead the run nor show up among
        // its calls.
        made.steps.emplace_back(WorkRun::Thinking{1.0, "first"});
        for (Kind kind : kinds) {
            made.steps.emplace_back(WorkRun::Call{call(kind, "t"), std::nullopt});
        }
        return made;
    };
    EXPECT_EQ(run({}).leadingKind(), Kind::other);
    EXPECT_EQ(run({Kind::read, Kind::run}).leadingKind(), Kind::run);
    // A write is reported as an edit and outranks the run before it, just as a listing is reported
    // as a search below.
    EXPECT_EQ(run({Kind::read, Kind::run, Kind::write}).leadingKind(), Kind::edit);
    EXPECT_EQ(run({Kind::read, Kind::list}).leadingKind(), Kind::search);
    EXPECT_EQ(run({Kind::ask, Kind::read}).leadingKind(), Kind::ask);
    EXPECT_EQ(run({Kind::ask, Kind::read}).calls().size(), 2u);
}

}  // namespace
}  // namespace brimlatch::testing
