/*
 * Checks how ShellEnvironment finds variables and commands through the login shell, remembers the
 * answers, and turns text into a folder. Most tests install a FakeLoginShell, which empties the
 * cache, and count its starts to tell a remembered answer from a new lookup. Others write a small
 * script of their own where the shell has to behave differently. Process variables are changed
 * through ScopedEnvironment, declared after the fake shell where both are used, so that they
 * unwind in reverse order.
 */
#include "Shared/Paths/ShellEnvironment.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tests/Shared/Paths/FakeLoginShell.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FakeLoginShell;
using testing::ScopedEnvironment;
using testing::TempHome;

TEST(ShellEnvironment, processEnvironmentComesFirstAndEmptyMeansUnset) {
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_A", "from shell"}});
    ScopedEnvironment environment;
    environment.set("BRIMLATCH_PROBE_A", "from process");
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_A"), "from process");
    // No start shows that the shell was not even consulted, which the returned value alone would
    // not prove.
    EXPECT_EQ(shell.starts(), 0);

    environment.set("BRIMLATCH_PROBE_A", "");
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_A"), "from shell");
    EXPECT_EQ(shell.starts(), 1);
}

TEST(ShellEnvironment, theShellsGreetingsAreIgnoredAndValuesAreNotTrimmed) {
    // The script greets before and says goodbye after the command, so the value has to be picked
    // out from between them. Its spaces survive; trimming is left to directory().
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_B", "  spaced value "}});
    EXPECT_EQ(ShellEnvironment::loginValue("BRIMLATCH_PROBE_B"), "  spaced value ");
}

TEST(ShellEnvironment, answersAreCachedIncludingNoValue) {
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_C", "c"}});
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_C"), "c");
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_C"), "c");
    // value and loginValue share one cache, so three calls cost a single start.
    EXPECT_EQ(ShellEnvironment::loginValue("BRIMLATCH_PROBE_C"), "c");
    EXPECT_EQ(shell.starts(), 1);

    // The new name costs one more start. Its absence has to be stored as an answer, otherwise the
    // second call would start the shell again and the count would be 3.
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_UNSET"), std::nullopt);
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_UNSET"), std::nullopt);
    EXPECT_EQ(shell.starts(), 2) << "a missing value is remembered too";
}

TEST(ShellEnvironment, loginValueIgnoresTheProcessEnvironment) {
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_D", "shell"}});
    ScopedEnvironment environment;
    environment.set("BRIMLATCH_PROBE_D", "process");
    EXPECT_EQ(ShellEnvironment::loginValue("BRIMLATCH_PROBE_D"), "shell");
}

TEST(ShellEnvironment, aHangingShellIsKilledAfterThreeSecondsAndGivesNothing) {
    // The script sleeps ten seconds before it prints or exports anything, well past the limit. It
    // records its start before sleeping, so a killed run still counts in starts().
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_E", "late"}}, "10");
    auto start = Clock::now();
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_E"), std::nullopt);
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    // The lower bound leaves a little slack below three seconds. The upper one stays well under
    // the script's ten, so waiting for the script to finish would fail.
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 6.0);
    EXPECT_EQ(ShellEnvironment::value("BRIMLATCH_PROBE_E"), std::nullopt);
    EXPECT_EQ(shell.starts(), 1) << "the failed lookup is not repeated";
}

TEST(ShellEnvironment, valueWithoutWaitingHandsOverOneLookupAndAnswersOnceItRan) {
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_F", "f"}});
    std::vector<std::function<void()>> handed;
    // Stores the lookup instead of running it, which lets the test look at the state between the
    // request and the answer.
    auto startLookup = [&](std::function<void()> lookup) { handed.push_back(std::move(lookup)); };

    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_F", startLookup),
              std::nullopt);
    // The first lookup is still pending, so this call must neither wait nor hand over another one.
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_F", startLookup),
              std::nullopt);
    ASSERT_EQ(handed.size(), 1u) << "a lookup under way is not started twice";
    EXPECT_EQ(shell.starts(), 0) << "the caller did not run the shell itself";

    // Running the stored function starts the shell and fills the cache, so the next call answers
    // `f` at once and the counts stay at one.
    handed.front()();
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_F", startLookup), "f");
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(shell.starts(), 1);
}

TEST(ShellEnvironment, valueWithoutWaitingPrefersTheProcessEnvironment) {
    FakeLoginShell shell(FakeLoginShell::Exports{{"BRIMLATCH_PROBE_G", "shell"}});
    ScopedEnvironment environment;
    environment.set("BRIMLATCH_PROBE_G", "process");
    int started = 0;
    EXPECT_EQ(ShellEnvironment::valueWithoutWaiting("BRIMLATCH_PROBE_G",
                                                    [&](std::function<void()>) { ++started; }),
              "process");
    EXPECT_EQ(started, 0);
}

TEST(ShellEnvironment, namesThatAreNotPlainNeverReachTheShell) {
    FakeLoginShell shell;
    // Text like this would end a quoted string and add commands of its own if it were pasted into
    // a shell command line. The count of zero starts shows that the name was refused beforehand,
    // and not merely looked up without success.
    EXPECT_EQ(ShellEnvironment::loginValue("X\"; touch /tmp/owned; \""), std::nullopt);
    EXPECT_EQ(ShellEnvironment::commandPath("ls; rm -rf ~", std::chrono::seconds(3)), std::nullopt);
    EXPECT_EQ(shell.starts(), 0);
}

TEST(ShellEnvironment, directoryFromText) {
    TempHome home;
    struct Case {
        std::optional<std::string> text;
        std::optional<std::filesystem::path> expected;
    };
    // `~` and `~/x` resolve against the temporary home. `/a/./b/../c/` becomes `/a/c` without its
    // last slash, and `//a//b` becomes `/a/b`. Blank text, relative paths and a tilde with an
    // unknown user name give nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {"  ~/x \n", home / "x"},
        {"~", home.path()},
        {"relative/path", std::nullopt},
        {"/a/./b/../c/", std::filesystem::path("/a/c")},
        {"//a//b", std::filesystem::path("/a/b")},
        {"~nosuchuser-brimlatch/x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellEnvironment::directory(c.text), c.expected) << c.text.value_or("<none>");
    }
}

TEST(ShellEnvironment, userShellPrefersTheAccountEntry) {
    ScopedEnvironment environment;
    // The override must be out of the way, or it would decide the answer instead of the account.
    environment.unset("BRIMLATCH_TEST_SHELL");
    environment.set("SHELL", "/bin/from-variable");
    passwd* account = ::getpwuid(::getuid());
    // getpwuid may find no entry, and the shell field may be empty. SHELL counts just in those
    // cases, so the expectation follows the account that runs the test.
    if (account && account->pw_shell && *account->pw_shell) {
        EXPECT_EQ(ShellEnvironment::userShell(), account->pw_shell);
    } else {
        EXPECT_EQ(ShellEnvironment::userShell(), "/bin/from-variable");
    }
}

TEST(ShellEnvironment, commandPathFindsExecutablesButNotAliases) {
    FakeLoginShell shell;
    auto sh = ShellEnvironment::commandPath("sh", std::chrono::seconds(5));
    ASSERT_TRUE(sh);
    // Where `sh` lives differs between machines, so the checks settle for its file name and an
    // absolute path.
    EXPECT_EQ(std::filesystem::path(*sh).filename(), "sh");
    EXPECT_EQ(sh->front(), '/');
    EXPECT_EQ(ShellEnvironment::commandPath("brimlatch-no-such-command", std::chrono::seconds(5)),
              std::nullopt);

    testing::TempFolder folder;
    ScopedEnvironment environment;
    // The fake shell evals the command in a shell where "lsx" is an alias.
    auto aliasShell = folder / "alias-shell";
    // Bash leaves aliases unexpanded in scripts unless expand_aliases is on. With it, `lsx` is a
    // working command name that still has no executable file to report.
    testing::writeExecutable(aliasShell,
                             "#!/bin/bash\nshopt -s expand_aliases\nalias lsx='ls -l'\n"
                             "eval \"$2\"\n");
    environment.set("BRIMLATCH_TEST_SHELL", aliasShell.string());
    EXPECT_EQ(ShellEnvironment::commandPath("lsx", std::chrono::seconds(5)), std::nullopt);
}

TEST(ShellEnvironment, loginShellOutputNeedsTwoSentinelsAndSuccess) {
    testing::TempFolder folder;
    auto shell = folder / "shell";
    testing::writeExecutable(shell, "#!/bin/sh\neval \"$2\"\n");
    struct Case {
        std::string command;
        std::optional<std::string> expected;
    };
    // The text between the first two \001 bytes is the answer: the first row prints `a`, `inner`,
    // `b` and `c` with one between each pair and gives `inner`, ignoring the third sentinel. Two
    // sentinels side by side give an empty string, which differs from no answer. A failing exit
    // status discards output that is otherwise well formed.
    const Case cases[] = {
        {"printf 'a\\001inner\\001b\\001c'", "inner"},
        {"printf 'a\\001only one'", std::nullopt},
        {"printf '\\001\\001'", ""},
        {"printf '\\001x\\001'; exit 1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ShellEnvironment::loginShellOutput(c.command, shell.string(), std::chrono::seconds(5)),
            c.expected)
            << c.command;
    }
}

}  // namespace
}  // namespace brimlatch
