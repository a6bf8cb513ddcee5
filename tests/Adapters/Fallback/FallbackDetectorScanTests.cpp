// Recognising agent processes in `ps` listings and agent applications among
// the running ones, from fixed inputs.
#include <gtest/gtest.h>

#include "Adapters/Fallback/FallbackDetector.hpp"

namespace brimlatch {
namespace {

using Detected = FallbackDetector::DetectedProcess;
using Policy = RunningApplication::ActivationPolicy;

// Finds no real path for any process, so a listing scanned with it is judged by its command text
// alone.
std::optional<std::string> noPath(std::string_view, int32_t) {
    return std::nullopt;
}

// Reduces a signature match to its display name so that a table row can hold plain text; nullopt
// means the command was not recognised. The second argument stays empty, so nothing but the
// command decides.
std::optional<std::string> brandOf(std::string_view command) {
    auto match = FallbackDetector::signature(command, {});
    if (!match) {
        return std::nullopt;
    }
    return match->displayName;
}

TEST(FallbackDetectorScan, listingGivesTheFirstAgentPerTerminal) {
    const char* listing =
        "    1 ?        /sbin/init\n"
        "  812 pts/4    node /home/a/.amp/bin/amp\n"
        "  813 pts/4    /usr/bin/python3 -m aider --yes\n"
        "  900 ?        /usr/bin/python3 -m aider\n"
        "  901 -        aider\n"
        "  902 ??       aider\n"
        "  950 pts/7    -bash\n"
        "  951 pts/7      /usr/local/bin/aider   --model x\n"
        "garbage\n"
        "x12 pts/8 aider\n"
        "  960 pts/9\n"
        "\n"
        "  970 tty2     /home/a/.local/vibe/_bin/vibe-rs";
    // 812 and 813 share pts/4, so the earlier line wins. 900, 901 and 902 show three ways `ps`
    // writes "no terminal" and are skipped. The shell 950 does not use up pts/7, which leaves it
    // to 951. Lines without a numeric pid or without a command are passed over, and the last line
    // counts although no newline ends it.
    auto found = FallbackDetector::processes(listing, &noPath);
    std::vector<Detected> expected = {
        {812, "pts/4", "Amp"},
        {951, "pts/7", "aider"},
        {970, "tty2", "Mistral Vibe"},
    };
    EXPECT_EQ(found, expected);
}

TEST(FallbackDetectorScan, realPathIsAskedOncePerLineAndOnlyForInstallRoots) {
    std::vector<std::pair<std::string, int32_t>> asked;
    auto realPath = [&](std::string_view command, int32_t pid) -> std::optional<std::string> {
        asked.emplace_back(std::string(command), pid);
        // Only pid 20 resolves. 10 is recognised from its command without a lookup, and 30 is
        // looked up in vain and dropped, which makes two calls for three lines.
        return pid == 20 ? std::optional<std::string>("/home/a/.kilo/bin/kilo") : std::nullopt;
    };
    auto found = FallbackDetector::processes(
        "10 pts/1 aider\n20 pts/2 /usr/bin/kilo\n30 pts/3 /usr/bin/grok\n", realPath);
    EXPECT_EQ(found, (std::vector<Detected>{{10, "pts/1", "aider"}, {20, "pts/2", "Kilo Code"}}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("/usr/bin/kilo"), 20));
    EXPECT_EQ(asked[1], std::make_pair(std::string("/usr/bin/grok"), 30));
}

TEST(FallbackDetectorScan, signaturesOfCatalogueCommandLines) {
    struct Case {
        const char* command;
        std::optional<std::string> brand;
    };
    // The rows mark the edges of matching: an interpreter and its flags are looked past, outer
    // blanks and letter case do not matter, and "-m" with no module after it matches nothing. A
    // known name that is merely an argument of another program does not count, as with vim. A bare
    // roo is refused, while roo.js inside its package folder is accepted.
    const Case cases[] = {
        {"/usr/bin/python3 -m aider --model sonnet --yes", "aider"},
        {"python3 -m", std::nullopt},
        {"node --inspect /home/a/.npm/bin/codewhale.js", "CodeWhale"},
        {"  Kimi Code  ", "Kimi"},
        {"/opt/anything --title kimi-code", std::nullopt},
        {"node /usr/lib/node_modules/@roo-code/cli/roo.js", "Roo Code"},
        {"/usr/bin/roo", std::nullopt},
        {"/home/a/.cline", "Cline"},
        {"/usr/bin/python3 /usr/bin/aider", "aider"},
        {"vim aider.md", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brandOf(c.command), c.brand) << c.command;
    }
}

TEST(FallbackDetectorScan, applicationsAreRecognisedOncePerSignature) {
    // 6 and 7 share a bundle ID, so the first one stands for both. 8 has no bundle ID and is found
    // by its name. 9 and 10 are not regular applications and give nothing; 10 does not use up its
    // signature either, so 11 can still claim it.
    std::vector<RunningApplication> running = {
        {5, "com.example.optimized", "Optimized", Policy::regular},
        {6, "dev.zed.Zed", "", Policy::regular},
        {7, "dev.zed.Zed", "Zed", Policy::regular},
        {8, std::nullopt, "Warp", Policy::regular},
        {9, "Windsurf", "Windsurf", Policy::accessory},
        {10, "com.google.antigravity", "Antigravity", Policy::prohibited},
        {11, "Antigravity", std::nullopt, Policy::regular},
    };
    auto apps = FallbackDetector::runningApps(running);
    // Must be fatal: the checks below index up to apps[2].
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].id, "zed");
    EXPECT_EQ(apps[0].pid, 6);
    EXPECT_EQ(apps[0].bundleID, "dev.zed.Zed");
    EXPECT_EQ(apps[0].name, "Zed") << "the display name stands in for a missing name";
    EXPECT_FALSE(apps[0].titleReader);
    EXPECT_EQ(apps[1].id, "warp");
    EXPECT_EQ(apps[1].bundleID, std::nullopt);
    EXPECT_EQ(apps[1].name, "Warp");
    EXPECT_EQ(apps[2].id, "antigravity");
    EXPECT_EQ(apps[2].pid, 11);
    EXPECT_EQ(apps[2].displayName, "Antigravity");
    EXPECT_TRUE(apps[2].titleReader);
}

}  // namespace
}  // namespace brimlatch
