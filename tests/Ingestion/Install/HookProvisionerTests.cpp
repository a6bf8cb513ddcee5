/*
 * Checks how one pass turns the user's consent into hook changes across the supported agents. Most
 * tests build a temporary home, call HookProvisioner::apply with a folder check and four
 * callbacks, then inspect the returned Outcome. Some pass recording callbacks to pin down which
 * operations run and in what order; others pass the real HookInstaller operations and look at the
 * files left behind. The expected order is retired sweep, then helper when installing, then one
 * operation per target. Failures are expected as data in the Outcome, not as exceptions leaving
 * apply.
 */
#include "Ingestion/Install/HookProvisioner.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/Fixtures.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using HookProvisioner::Action;
using HookProvisioner::Outcome;
using testing::HookTestHome;

// Keeps order and duplicates, so comparing the result with a literal list checks the sequence as
// well as the membership.
std::vector<std::string> namespaces(const std::vector<HookInstallTarget>& targets) {
    std::vector<std::string> names;
    for (const auto& target : targets) {
        names.push_back(target.engineNamespace);
    }
    return names;
}

// The order matters: it is compared directly with allTargets() and also generates the expected
// sequence of removal calls.
const std::vector<std::string> everyEngine{"claude", "codex",   "cursor", "gemini",   "qwen",
                                           "droid",  "copilot", "qoder",  "codebuddy"};

/// Records what a pass asked of its operations.
struct Recorder {
    // One log shared by every callback, so the relative order of different kinds of operation can
    // be compared. The callbacks capture this, so the Recorder must stay in place and outlive
    // them.
    std::vector<std::string> calls;
    HookProvisioner::InstallHelper installHelper() {
        return [this] { calls.push_back("helper"); };
    }
    HookProvisioner::TargetOperation operation(std::string name) {
        // The name is captured by value because the parameter is gone by the time the pass runs
        // the callback. Returning true makes the target count as succeeded.
        return [this, name](const HookInstallTarget& target) {
            calls.push_back(name + " " + target.engineNamespace);
            return true;
        };
    }
    HookProvisioner::RemoveRetired removeRetired() {
        return [this] { calls.push_back("retired"); };
    }
};

TEST(HookProvisioner, ConsentDecidesTheAction) {
    EXPECT_EQ(HookProvisioner::action(true), Action::install);
    EXPECT_EQ(HookProvisioner::action(false), Action::remove);
}

TEST(HookProvisioner, AllTargetsCoverEveryAgentInOrder) {
    HookTestHome home;
    EXPECT_EQ(namespaces(HookProvisioner::allTargets()), everyEngine);
    // Removal ignores the folder check: even when it denies every path, all nine targets come
    // back.
    EXPECT_EQ(HookProvisioner::targets(Action::remove, [](const fs::path&) { return false; }),
              HookProvisioner::allTargets());
}

TEST(HookProvisioner, PresentAgentsAreJudgedByTheirFolders) {
    HookTestHome home;
    // The check accepts only .cursor, yet claude is expected too, so Claude is a target whether or
    // not its folder is found.
    auto onlyCursor = [&](const fs::path& path) { return path == home / ".cursor"; };
    EXPECT_EQ(namespaces(HookProvisioner::installedTargets(onlyCursor)),
              (std::vector<std::string>{"claude", "cursor"}));
    EXPECT_EQ(namespaces(HookProvisioner::targets(Action::install, onlyCursor)),
              (std::vector<std::string>{"claude", "cursor"}));

    // No .claude folder is made here, and cursor, droid and qoder are left out. The call without
    // an argument looks at the real disk, so the five folders plus claude give six names.
    for (auto folder : {".codex", ".gemini", ".qwen", ".copilot", ".codebuddy"}) {
        fs::create_directories(home / folder);
    }
    EXPECT_EQ(
        namespaces(HookProvisioner::installedTargets()),
        (std::vector<std::string>{"claude", "codex", "gemini", "qwen", "copilot", "codebuddy"}));
}

TEST(HookProvisioner, WithoutConsentEveryTargetIsRemovedAfterTheRetiredSweep) {
    HookTestHome home;
    Recorder recorder;
    Outcome outcome = HookProvisioner::apply(
        false, [](const fs::path&) { return false; }, recorder.installHelper(),
        recorder.operation("install"), recorder.operation("remove"), recorder.removeRetired());

    // Ten calls in all: the sweep once, then nine removals. No "helper" entry may appear, since
    // removal does not need the helper.
    std::vector<std::string> expectedCalls{"retired"};
    for (const auto& engine : everyEngine) {
        expectedCalls.push_back("remove " + engine);
    }
    EXPECT_EQ(recorder.calls, expectedCalls);
    // The fields are the succeeded names in processing order, the failures keyed by name, and the
    // optional helper failure.
    EXPECT_EQ(outcome, (Outcome{everyEngine, {}, std::nullopt}));
}

TEST(HookProvisioner, WithConsentTheHelperComesFirstThenEachPresentAgent) {
    HookTestHome home;
    Recorder recorder;
    auto onlyCursor = [&](const fs::path& path) { return path == home / ".cursor"; };
    Outcome outcome = HookProvisioner::apply(
        true, onlyCursor, recorder.installHelper(), recorder.operation("install"),
        recorder.operation("remove"), recorder.removeRetired());

    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"retired", "helper", "install claude", "install cursor"}));
    EXPECT_EQ(outcome, (Outcome{{"claude", "cursor"}, {}, std::nullopt}));
}

TEST(HookProvisioner, AHelperThatCannotBeCopiedInstallsNothing) {
    HookTestHome home;
    Recorder recorder;
    // The real helper installer is given a source path that does not exist, so it throws. The pass
    // must catch that and stop before any target.
    Outcome outcome = HookProvisioner::apply(
        true, HookProvisioner::existsOnDisk,
        [] { HookInstaller::ensureHelperInstalled("/nonexistent/Contents/MacOS/spindrel"); },
        recorder.operation("install"), recorder.operation("remove"), recorder.removeRetired());

    // The sweep precedes the helper step, so it is still logged. No install follows, and the pass
    // does not fall back to removal either.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"retired"});
    EXPECT_TRUE(outcome.succeeded.empty());
    EXPECT_TRUE(outcome.failed.empty());
    // Fatal on purpose, because the next check dereferences the optional.
    ASSERT_TRUE(outcome.helperFailure);
    EXPECT_NE(outcome.helperFailure->find("/nonexistent/Contents/MacOS/spindrel"),
              std::string::npos)
        << *outcome.helperFailure;
    EXPECT_FALSE(fs::exists(home / ".claude"));
}

TEST(HookProvisioner, OneAgentsFailureDoesNotStopTheOthers) {
    HookTestHome home;
    fs::create_directories(home / ".codex");
    fs::create_directories(home / ".qoder");
    fs::path claudeSettings = home / ".claude/settings.json";
    // The comment sits inside the hooks section, where a rewrite would lose it, so the installer
    // must refuse the file.
    const std::string commented = "{\n  \"hooks\": { /* keep */ }\n}\n";
    testing::writeFixture(claudeSettings, commented);

    Outcome outcome = HookProvisioner::apply(
        true, HookProvisioner::existsOnDisk, [] {}, HookInstaller::installHooks,
        HookInstaller::removeHooks, [] {});

    // Claude comes first in target order and fails, so codex and qoder succeeding shows that the
    // loop carries on past a failure.
    EXPECT_EQ(outcome.succeeded, (std::vector<std::string>{"codex", "qoder"}));
    ASSERT_EQ(outcome.failed.count("claude"), 1u);
    EXPECT_EQ(outcome.failed.at("claude"),
              ConfigFile::RewriteFailure::commentInsideSection(claudeSettings.string(), "hooks")
                  .description());
    EXPECT_EQ(testing::readFixture(claudeSettings), commented);
    // The catalogue agent's folder existed without a settings file: it is created.
    EXPECT_TRUE(HookInstaller::hooksInstalled(HookInstaller::codexTarget()));
    EXPECT_TRUE(fs::exists(home / ".qoder/settings.json"));
}

TEST(HookProvisioner, RemovalThatCannotTakeTheLockIsReportedAsFailed) {
    HookTestHome home;
    // A directory occupying the lock's path cannot be opened as a lock file, which makes each
    // removal fail.
    fs::create_directories(AppPaths::appSupport() / "hooks.lock");

    Outcome outcome = HookProvisioner::apply(
        false, HookProvisioner::existsOnDisk, [] {}, HookInstaller::installHooks,
        HookInstaller::removeHooks, [] {});

    EXPECT_TRUE(outcome.succeeded.empty());
    // Each target reports its own failure, giving nine entries. The size is asserted first so that
    // at("claude") below has an entry to find.
    ASSERT_EQ(outcome.failed.size(), everyEngine.size());
    EXPECT_NE(outcome.failed.at("claude").find("could not open its hook lock"), std::string::npos)
        << outcome.failed.at("claude");
}

TEST(HookProvisioner, RemovalFromAFileThatCannotBeReadIsReportedAsFailed) {
    HookTestHome home;
    // The list of every target is built once per process; its Claude file is
    // the one the pass really strips.
    const HookInstallTarget& claude = HookProvisioner::allTargets().front();
    const fs::path settings = claude.configURL;
    // Each case embeds this hook entry, so the file has something to strip and the pass cannot
    // succeed merely by finding nothing to do.
    const std::string ours =
        "{\"Stop\": [{\"hooks\": [{\"command\": \"/x/Brimlatch/bin/spindrel\"}]}]}";
    struct Case {
        std::string text;
        std::string message;
    };
    // The first text holds byte 0xFF, which never occurs in UTF-8. The second lacks the comma
    // after "dark". The third repeats "hooks", and a parser keeping the last one would see an
    // empty object and miss the entry.
    const Case cases[] = {
        {"{\"theme\": \"\xff\", \"hooks\": " + ours + "}",
         settings.string() + " is not UTF-8 text; refusing to modify it."},
        {"{\"theme\": \"dark\" \"hooks\": " + ours + "}",
         settings.string() + " is not a JSON object; refusing to modify it."},
        {"{\"hooks\": " + ours + ", \"hooks\": {}}",
         settings.string() +
             " has more than one \"hooks\" member at its top level (or one spelled with "
             "escapes). Programs disagree on which one counts, so Brimlatch will not guess and "
             "risk losing your entries. Keep a single \"hooks\" member and install again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::writeFixture(settings, c.text);

        Outcome outcome = HookProvisioner::apply(
            false, HookProvisioner::existsOnDisk, [] {}, HookInstaller::installHooks,
            HookInstaller::removeHooks, [] {});

        // Only claude is checked, since the damaged file says nothing about the other targets'
        // outcomes.
        EXPECT_EQ(std::count(outcome.succeeded.begin(), outcome.succeeded.end(), "claude"), 0);
        ASSERT_TRUE(outcome.failed.contains("claude"));
        EXPECT_EQ(outcome.failed.at("claude"), c.message);
        // A refused removal must leave the file byte for byte as it was.
        EXPECT_EQ(testing::readFixture(settings), c.text);
        // Installing into the same file fails with the same words.
        try {
            HookInstaller::installHooks(claude);
            // Non-fatal, so the remaining cases and the final cleanup still run.
            ADD_FAILURE() << "installed";
        } catch (const std::exception& failure) {
            EXPECT_EQ(HookProvisioner::message(failure), c.message);
        }
    }
    // The target list outlives a single test, so its path need not lie under this test's home; the
    // file is deleted explicitly.
    fs::remove(settings);
}

TEST(HookProvisioner, MessagesAreTheErrorsOwnDescriptions) {
    EXPECT_EQ(HookProvisioner::message(HookInstaller::InstallFailure("plain words")),
              "plain words");
    // The pointer holds an int, which has no what() text, so the fixed fallback wording is
    // expected.
    EXPECT_EQ(HookProvisioner::message(std::make_exception_ptr(42)), "An unknown error occurred.");
}

}  // namespace
}  // namespace brimlatch
