/*
 * Checks how a running program is recognised as a known agent or application from text alone.
 * Command lines are first reduced to a script or module token, then to a program name, and a
 * signature weighs that name together with install roots and titles. A path lookup is handed in as
 * a callback, so the tests can see when it is needed. Application signatures are tried against a
 * bundle identifier and a display name instead.
 */
#include "Core/Agents/AgentSignature.hpp"

#include <gtest/gtest.h>

#include "Core/Agents/AppSignature.hpp"

namespace brimlatch {
namespace {

using Token = AgentSignature::ScriptToken;

TEST(AgentSignature, scriptTokenOfInterpreterCommandLines) {
    struct Case {
        const char* command;
        std::optional<Token> token;
    };
    // The flag in Token tells a module named after -m (true) from a script path (false). Words
    // that start with a dash are passed over, so "--inspect" is skipped and "/opt/x/cli.mjs" is
    // taken. A shell line yields no token even though it names a script.
    const Case cases[] = {
        {"node /usr/lib/node_modules/@ampcode/cli/dist/main.js",
         Token{"/usr/lib/node_modules/@ampcode/cli/dist/main.js", false}},
        {"/usr/bin/node --inspect /opt/x/cli.mjs --flag", Token{"/opt/x/cli.mjs", false}},
        {"/usr/bin/python3.11 -m aider --model sonnet", Token{"aider", true}},
        {"Python3 -u -m aider.main", Token{"aider.main", true}},
        {"python3 -m", std::nullopt},
        {"python3 -u -B", std::nullopt},
        {"python3 -u -X dev", Token{"dev", false}},  // option values are not told apart
        {"bun run.ts", Token{"run.ts", false}},
        {"/bin/bash /home/a/bin/aider", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentSignature::scriptToken(c.command), c.token) << c.command;
    }
}

TEST(AgentSignature, programNameFromScriptModuleOrProgram) {
    struct Case {
        const char* command;
        std::optional<std::string> name;
    };
    // Without a token the name falls back to the program itself, so "python3 -m" gives "python3".
    // A module is cut at its first dot: "aider.main" gives "aider", while "..." leaves nothing
    // before the dot and gives no name, with no fallback to "python3".
    const Case cases[] = {
        {"node /x/bin/kilocode.cjs", "kilocode"},
        {"python /x/aider.py --yes", "aider"},
        {"node /x/tool.js.py", "tool.js"},  // each suffix once, in order
        {"python3 -m aider.main", "aider"},
        {"python3 -m ...", std::nullopt},
        {"/home/a/.amp/bin/amp --help", "amp"},
        {"Amp", "Amp"},  // case is kept
        {"python3 -m", "python3"},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentSignature::programName(c.command), c.name) << c.command;
    }
}

TEST(AgentSignature, matchesByTitleFragmentOrProgramUnderItsInstallRoot) {
    AgentSignature amp{{"amp"}, {"/.amp/bin/"}, {}, {}, "Amp"};
    AgentSignature kimi{{"kimi"}, {}, {"Kimi Code"}, {}, "Kimi"};
    AgentSignature vibe{{"vibe-rs"}, {}, {}, {"/vibe/_bin/vibe-rs"}, "Mistral Vibe"};
    int asked = 0;
    // Builds a lookup that returns a fixed answer and counts its calls. The answer is captured by
    // copy because the parameter is gone once the outer lambda returns; the counter is shared by
    // reference.
    auto path = [&](std::optional<std::string> answer) {
        return [&asked, answer] {
            ++asked;
            return answer;
        };
    };

    EXPECT_TRUE(amp.matches("  /home/a/.amp/bin/amp\t", path(std::nullopt)));
    EXPECT_EQ(asked, 0) << "the command line already holds the root";
    // With an install root set, the right program name is not enough: an unknown path, or one
    // outside the root, refuses the match.
    EXPECT_FALSE(amp.matches("/usr/local/bin/amp", path(std::nullopt)));
    EXPECT_TRUE(amp.matches("/usr/local/bin/amp", path("/home/a/.amp/bin/amp")));
    EXPECT_FALSE(amp.matches("/usr/local/bin/amp", path("/usr/share/amp/amp")));
    // The root is present here, but "ampere" merely starts with the wanted name.
    EXPECT_FALSE(amp.matches("/home/a/.amp/bin/ampere", path(std::nullopt)));
    EXPECT_FALSE(amp.matches("/home/a/.amp/bin/Amp", path(std::nullopt))) << "names are exact";

    // A title has to equal the whole line once the blanks around it are trimmed, so a trailing
    // argument breaks the match.
    EXPECT_TRUE(kimi.matches("  Kimi Code ", {}));
    EXPECT_FALSE(kimi.matches("Kimi Code --resume", {}));
    EXPECT_TRUE(vibe.matches("/home/a/.local/vibe/_bin/vibe-rs --x", {}));
}

TEST(AppSignature, tokenMatchesWholeIdentifierComponentsOrTheWholeName) {
    AppSignature zed{"zed", "Zed", {}};
    struct Case {
        const char* bundle;
        const char* name;
        bool matches;
    };
    // Case is ignored, and the identifier is split at its dots: "dev.zed.zed-preview" matches
    // through its middle component, not its last. The name is compared whole, so "Zed Preview"
    // fails.
    const Case cases[] = {
        {"dev.zed.Zed", "", true},
        {"Zed", "Something", true},
        {"dev.zed.zed-preview", "", true},
        {"dev.zedit.preview", "", false},
        {"com.example.optimized", "Optimized", false},  // "zed" only inside a word
        {"com.example.zedit", "", false},
        {"", "ZED", true},
        {"", "Zed Preview", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zed.matches(c.bundle, c.name), c.matches) << c.bundle << " / " << c.name;
    }
}

}  // namespace
}  // namespace brimlatch
