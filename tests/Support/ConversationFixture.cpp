/*
 * Builds one fixed conversation as a list of display blocks, the same on each call apart from its
 * times, which are offsets from the `now` passed in. blocks() first makes the tool calls through
 * call(), then gathers them into a work run, a plan, helpers and a nested list, and at the end
 * places these among literal blocks in display order. Three blocks take their identifiers from the
 * header's constants, so tests can find them; the other identifiers are literals, distinct from
 * one another.
 */
#include "tests/Support/ConversationFixture.hpp"

#include <string>

namespace brimlatch::testing {

// Leaves `result` untouched, so the call stands for a step under way until the caller assigns one;
// counts, purpose and detail are the caller's to fill in too.
ToolCall ConversationFixture::call(ToolCall::Kind kind, std::string target) {
    ToolCall made;
    made.kind = kind;
    made.target = std::move(target);
    return made;
}

std::vector<ConversationBlock> ConversationFixture::blocks(Date now) {
    using B = ConversationBlock;
    using Kind = ToolCall::Kind;
    using Detail = ToolCall::Detail;

    // Gives 41 lines: i = 1 yields "test 1 of 40 ... ok (3 ms)", i = 40 ends in "(120 ms)", and
    // the closing line has no newline after it.
    std::string output;
    for (int i = 1; i <= 40; ++i)
        output +=
            "test " + std::to_string(i) + " of 40 ... ok (" + std::to_string(i * 3) + " ms)\n";
    output += "all 40 tests passed";

    // Assigning an empty Result is what makes a call finished without any output; leaving the
    // assignment out would turn it into a running step.
    ToolCall grep = call(Kind::search, "fn parse_line");
    grep.result = ToolCall::Result{};
    ToolCall read = call(Kind::read, "src/reader.rs");
    read.result = ToolCall::Result{};
    ToolCall edit = call(Kind::edit, "src/reader.rs");
    edit.added = 3;
    edit.removed = 1;
    edit.detail = Detail{Detail::Diff{"src/reader.rs",
                                      {EditHunk{"    let line = buf.trim();",
                                                "    let line = buf.trim_end();\n"
                                                "    if line.is_empty() {\n"
                                                "        continue;\n    }"}}}};
    edit.result = ToolCall::Result{};
    ToolCall test = call(Kind::run, "cargo test --workspace");
    test.detail = Detail{Detail::Command{"cargo test --workspace"}};
    test.result = ToolCall::Result{output, false, 2.5, 0};
    // The failing call of the run: its Result holds true where the test call above holds false. It
    // also carries a purpose beside its command.
    ToolCall lint = call(Kind::run, "cargo clippy -- -D warnings");
    lint.purpose = "Check the lints";
    lint.detail = Detail{Detail::Command{"cargo clippy -- -D warnings"}};
    lint.result = ToolCall::Result{"error: unused variable `n`", true, 14, 101};
    ToolCall screenshot = call(Kind::image, "[Image #1] screenshot.png");
    screenshot.result = ToolCall::Result{};
    ToolCall write = call(Kind::write, "docs/EMPTY.md");
    // Both counts are set to 0 and the content is empty, so this covers a written file with no
    // lines, which differs from the search and read calls that set no counts.
    write.added = 0;
    write.removed = 0;
    write.detail = Detail{Detail::File{"docs/EMPTY.md", ""}};
    write.result = ToolCall::Result{};

    WorkRun run;
    // The calls move forward in time from -300 to -230 against `now`. Thinking steps have no time
    // of their own and come in both forms, with text and without.
    run.steps = {
        WorkRun::Call{grep, now.adding(-300)}, WorkRun::Thinking{0.4, "Where is the line reader?"},
        WorkRun::Call{read, now.adding(-290)}, WorkRun::Call{edit, now.adding(-280)},
        WorkRun::Call{test, now.adding(-270)}, WorkRun::Call{lint, now.adding(-250)},
        WorkRun::Thinking{12, std::nullopt},   WorkRun::Call{screenshot, now.adding(-240)},
        WorkRun::Call{write, now.adding(-230)}};

    TaskPlan plan;
    plan.source = TaskPlan::Source::todos;
    // Covers the three statuses used here, plus a step without text, so a view has to cope with a
    // missing title.
    plan.todoSteps = std::vector<TaskPlan::Step>{
        {"Read the line reader", TaskPlan::Status::completed},
        {"Skip blank lines at the end of a chunk", TaskPlan::Status::completed},
        {"Run the whole test suite", TaskPlan::Status::inProgress},
        {std::nullopt, TaskPlan::Status::pending},
        {"Write the release note", TaskPlan::Status::pending}};

    // The running helper has a current activity but no outcome or number yet; the two ended ones
    // below are the reverse.
    Helper explorer{"toolu_01",          "Find every caller of parse_line",
                    "Explore",           Helper::State::running,
                    "Searching crates/", std::nullopt,
                    std::nullopt};
    Helper reviewer{"toolu_02",
                    "Review the diff",
                    "general-purpose",
                    Helper::State::done,
                    std::nullopt,
                    "No problems found",
                    9.96};
    // Has no helper type, unlike the other two, and its outcome text is the reason it failed.
    Helper failed{"toolu_03",
                  "Benchmark the reader",
                  std::nullopt,
                  Helper::State::failed,
                  std::nullopt,
                  "cargo bench is not installed",
                  41};

    // The content of the worked card: a small conversation of its own whose single call has no
    // time.
    std::vector<ConversationBlock> inner = {
        B{B::Prompt{"100-0", "Rename the flag", false}},
        B{B::Work{"110-0", WorkRun{{WorkRun::Call{read, std::nullopt}}}}},
        B{B::Prose{"120-0", "Renamed `--fast` to `--quick` in **3** places."}},
    };

    // No result is assigned, which keeps this step under way for the Live block. Its target is one
    // long line, as the two literals join into a single string.
    ToolCall live = call(Kind::run,
                         "cargo test --workspace --all-features -- --nocapture --test-threads=1 "
                         "reader::tests::blank_lines");

    return {
        B{B::SessionStart{now.adding(-3600)}},
        B{B::Divider{"10-0", B::DividerKind{B::DividerKind::Compacted{
                                 "The person asked for a faster reader; blank lines were kept.",
                                 now.adding(-300)}}}},
        B{B::Worked{workedID, WorkedSummary{125, "read 1 file", false}, inner}},
        B{B::TurnTime{"time-1024-0", now.adding(-320)}},
        B{B::Prompt{"1024-0",
                    "The reader chokes on **blank lines** at the end of a chunk. "
                    "[Image #1] Can you fix it and run `cargo test`?",
                    false}},
        B{B::Thinking{"1536-0", 12, "The chunk ends with \"\\n\\n\"; `trim` drops both."}},
        B{B::Prose{"1600-0",
                   "The reader trimmed both ends of every line. Here is the fix:\n\n"
                   "```rust\nlet line = buf.trim_end();\nif line.is_empty() { continue; }\n```"}},
        B{B::Work{runID, run}},
        B{B::Plan{"plan-3000-0", plan, true}},
        B{B::Helpers{helpersID, {explorer, reviewer, failed}}},
        B{B::FilesChanged{"files-5000-0",
                          {FileChange{"/work/reader/src/reader.rs", 3, 1},
                           FileChange{"/work/reader/docs/EMPTY.md", 0, 0}},
                          now.adding(-200)}},
        B{B::Divider{"6000-0", B::DividerKind{B::DividerKind::Rewound{3}}}},
        B{B::Prompt{"6100-0", "Also keep a trailing tab.", true}},
        B{B::Failed{"6200-0", std::nullopt}},
        B{B::Divider{"6300-0", B::DividerKind{B::DividerKind::Interrupted{}}}},
        B{B::Live{"live-6400-0", live, now.adding(-7)}},
    };
}

}  // namespace brimlatch::testing
