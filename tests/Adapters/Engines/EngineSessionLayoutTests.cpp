/*
 * Pins down what ties an engine to its sessions: the command lines that count as that engine, the
 * absolute form of a configured folder, and the fixed contents of the two layouts. The first two
 * tests run a table of inputs through the code and print the failing input; the last reads the
 * layouts directly. Nothing here touches the disk or the real environment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Adapters/Engines/EngineSessionLayout.hpp"

namespace brimlatch {
namespace {

TEST(EngineSessionLayout, CommandLinesAreRecognisedByTheirFirstThreeWords) {
    const auto& claude = EngineSessionLayout::claude();
    const auto& codex = EngineSessionLayout::codex();
    const std::string script = "/usr/lib/node_modules/@openai/codex/bin/codex.js";
    struct Case {
        const EngineSessionLayout* layout;
        std::string line;
        bool matches;
    };
    // The Codex script is word two after `node` and word three after `--no-warnings`, where the
    // double space adds no empty word. After `env A=1 B=2 node` it is word five, so it no longer
    // counts. A bare name has to match whole: `vim notes/claude` matches, `claudette` does not.
    const std::vector<Case> cases = {
        {&codex, "node " + script + " --yolo", true},
        {&codex, "node  --no-warnings " + script, true},
        {&codex, "env A=1 B=2 node " + script, false},
        {&codex, "codex exec hello", true},
        {&codex, "/opt/homebrew/bin/codex", true},
        {&claude, "/Users/me/.local/bin/claude --resume", true},
        {&claude, "/Users/me/.local/bin/claude-monitor", false},
        {&claude, "claudette", false},
        {&claude, "node /x/@anthropic-ai/claude-code/cli.js", true},
        {&claude, "/home/u/.local/share/claude/versions/2.0.1 -p", true},
        {&claude, "claude.exe", true},
        {&claude, "vim notes/claude", true},
        {&claude, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.layout->matches(c.line), c.matches) << c.layout->engine << ": " << c.line;
    }
}

TEST(EngineSessionLayout, ConfiguredFoldersBecomeAbsolutePaths) {
    struct Case {
        std::string path;
        std::string home;
        std::optional<std::string> absolute;
    };
    // White space around the path and a trailing slash are dropped, but `~/` keeps its slash and
    // `//` shrinks to `/`. A home that ends in a slash does not double it. Relative, blank and
    // `~other` paths give no value.
    const std::vector<Case> cases = {
        {"~", "/home/u", "/home/u"},
        {"~/", "/home/u", "/home/u/"},
        {"~/.codex", "/home/u", "/home/u/.codex"},
        {"~/.codex", "/home/u/", "/home/u/.codex"},
        {"  /srv/claude/ \n", "/home/u", "/srv/claude"},
        {"/", "/home/u", "/"},
        {"//", "/home/u", "/"},
        {"relative/path", "/home/u", std::nullopt},
        {"~other/x", "/home/u", std::nullopt},
        {"", "/home/u", std::nullopt},
        {" \t", "/home/u", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineSessionLayout::absolute(c.path, c.home), c.absolute) << c.path;
    }
}

TEST(EngineSessionLayout, TheTwoLayouts) {
    ASSERT_EQ(EngineSessionLayout::all().size(), 2u);
    EXPECT_EQ(EngineSessionLayout::all()[0].engine, "claude");
    EXPECT_EQ(EngineSessionLayout::all()[1].engine, "codex");
    EXPECT_EQ(EngineSessionLayout::environmentNames(),
              (std::vector<std::string>{"CLAUDE_CONFIG_DIR", "CODEX_HOME", "HOME"}));
    const auto& codex = EngineSessionLayout::codex();
    EXPECT_EQ(codex.transcript,
              (EngineSessionLayout::TranscriptLocation{"sessions", "rollout-*-{id}.jsonl", 4}));
    // Fatal on purpose: the next check dereferences the index.
    ASSERT_TRUE(codex.titleIndex);
    EXPECT_EQ(codex.titleIndex->title(R"({"id":"t1","thread_name":"Tidy up"})"
                                      "\n",
                                      "t1"),
              "Tidy up");
    EXPECT_FALSE(EngineSessionLayout::claude().titleIndex);
}

}  // namespace
}  // namespace brimlatch
