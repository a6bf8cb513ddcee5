/*
 * Runs the uninstaller against a test home and checks what is removed, what the user keeps and
 * what gets reported. SetUp installs real hook entries for Claude and Codex, fills the support
 * folder and connects the environment's callbacks to recording fields. Each test adjusts the
 * files, the trash result or the store, calls removeEverything, then reads the disk and the
 * records. The quit is posted to the main actor, so it is counted only after runPending().
 */
#include "App/Shell/Uninstaller.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/StrictJSONC.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;

// Comments and a trailing comma are not valid in strict JSON, so passing this text through a plain
// JSON parser and writer could not preserve it. The first test looks for these very bytes after
// the removal.
const std::string userClaudeText = R"({
  // my model
  "model": "opus", /* kept */
  "env": {"A": "1",},
}
)";

// Creates the parent folders first, since a file stream does not, and replaces existing content.
// The temporary stream closes at the end of the statement, so the text can be read back at once.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class UninstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With this variable unset, the XDG rules place configuration under ~/.config, where the
        // first test looks for leftovers.
        home.environment().unset("XDG_CONFIG_HOME");
        // Written before the hooks are installed, so that the entries are merged into a file the
        // user already has.
        write(home / ".claude/settings.json", userClaudeText);
        fs::create_directories(home / ".codex");
        ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::claudeTarget()));
        ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::codexTarget()));
        for (auto name : {"bin/spindrel", "sessions.json", "app-path", "silence-rules.json"}) {
            // Each file holds its own name as content, which lets a later test show that the
            // helper was left untouched.
            write(support / name, name);
        }
        write(LoginItem::autostartEntry(), "[Desktop Entry]\n");
        write(settingsFile, "{}");

        environment.supportFolder = support;
        environment.settingsFile = settingsFile;
        environment.store = store;
        environment.bundle = home / "Applications/Brimlatch.app";
        // An empty result means the bundle was moved, and a text is the reason it was not.
        // trashFailure is read at the call, so a test can set it after SetUp.
        environment.moveToTrash = [this](const fs::path& path) -> std::optional<std::string> {
            trashed.push_back(path);
            return trashFailure;
        };
        environment.reveal = [this](const fs::path& path) { revealed.push_back(path); };
        environment.terminate = [this] { ++terminated; };
        environment.log = [this](std::string_view line) { logged.emplace_back(line); };
    }

    // A file that cannot be read counts as holding no entries, so a false result also covers a
    // deleted file.
    bool holdsOurEntries(const fs::path& config) const {
        auto text = readFile(config);
        return text && text->find("spindrel") != std::string::npos;
    }

    ManualMainActor actor;
    // Must stay above the paths and the store: members are initialised in this order, and their
    // initialisers ask for paths that belong to the test home.
    HookTestHome home;
    fs::path support = AppPaths::appSupport();
    fs::path settingsFile = UserDefaults::standardFile();
    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>(support / "sessions.json");
    Uninstaller::Environment environment;
    std::optional<std::string> trashFailure;
    std::vector<fs::path> trashed;
    std::vector<fs::path> revealed;
    int terminated = 0;
    std::vector<std::string> logged;
};

TEST_F(UninstallerTest, EveryTraceGoesAndTheUsersOwnBytesStay) {
    // Proves that the entries were there; without this, the later checks for their absence could
    // pass on a failed set-up.
    ASSERT_TRUE(holdsOurEntries(home / ".claude/settings.json"));
    Uninstaller::removeEverything(environment);

    EXPECT_FALSE(fs::exists(support));
    EXPECT_FALSE(fs::exists(settingsFile));
    EXPECT_FALSE(fs::exists(home / ".config/Brimlatch"));
    EXPECT_FALSE(fs::exists(LoginItem::autostartEntry()));
    for (auto config : {".claude/settings.json", ".codex/hooks.json"}) {
        EXPECT_FALSE(holdsOurEntries(home / config)) << config;
    }
    auto text = readFile(home / ".claude/settings.json").value_or("");
    for (auto kept : {"// my model", "/* kept */", "\"model\": \"opus\"", "{\"A\": \"1\",}"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
    }
    // Finding the kept fragments is not enough: cutting out the entries must also leave text that
    // parses as a whole.
    auto parsed = StrictJSONC::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->value("model", ""), "opus");

    // A store that could still save might bring sessions.json back after its folder is gone.
    EXPECT_TRUE(store->isPersistenceDisabled());
    EXPECT_EQ(trashed, std::vector<fs::path>{environment.bundle});
    EXPECT_TRUE(revealed.empty());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(terminated, 0) << "the quit waits for the main actor";
    actor.runPending();
    EXPECT_EQ(terminated, 1);
}

TEST_F(UninstallerTest, AFailedStripKeepsTheHelperAndSaysWhichFileStillRunsIt) {
    // A comment of the user's inside "hooks" makes that file impossible to
    // rewrite without losing it, so its entries stay.
    auto claude = home / ".claude/settings.json";
    auto text = readFile(claude).value();
    auto hooks = text.find("\"hooks\"");
    ASSERT_NE(hooks, std::string::npos);
    // Puts the comment just after the brace that opens the "hooks" object.
    text.insert(text.find('{', hooks) + 1, "\n    // mine\n");
    write(claude, text);

    Uninstaller::removeEverything(environment);

    EXPECT_TRUE(holdsOurEntries(claude));
    // One file that cannot be stripped does not stop the others from being cleaned.
    EXPECT_FALSE(holdsOurEntries(home / ".codex/hooks.json"));
    // The entries left in Claude's file still run the helper, so it and app-path stay, while the
    // rest of the support data goes.
    EXPECT_EQ(readFile(support / "bin/spindrel"), "bin/spindrel");
    EXPECT_TRUE(fs::exists(support / "app-path"));
    EXPECT_FALSE(fs::exists(support / "sessions.json"));
    EXPECT_FALSE(fs::exists(support / "silence-rules.json"));
    EXPECT_FALSE(fs::exists(settingsFile));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(claude.string()), std::string::npos) << logged[0];
    // Only the file that failed is named; the Codex one was stripped and must not appear.
    EXPECT_EQ(logged[0].find("hooks.json"), std::string::npos) << logged[0];
    actor.runPending();
    EXPECT_EQ(terminated, 1);
}

TEST_F(UninstallerTest, ATrashFailureIsLoggedAndRevealsTheBundleAndStillQuits) {
    trashFailure = "read-only volume";
    Uninstaller::removeEverything(environment);
    EXPECT_EQ(logged,
              std::vector<std::string>{"could not move the app to the Trash: read-only volume"});
    // The bundle is revealed only when the move fails; after a successful move the first test
    // expects no reveal.
    EXPECT_EQ(revealed, std::vector<fs::path>{environment.bundle});
    actor.runPending();
    EXPECT_EQ(terminated, 1);
}

TEST_F(UninstallerTest, AGoneStoreIsSkipped) {
    // Both references are dropped, so nothing in the fixture keeps the store alive during the
    // removal.
    environment.store.reset();
    store.reset();
    Uninstaller::removeEverything(environment);
    EXPECT_FALSE(fs::exists(support));
    actor.runPending();
    EXPECT_EQ(terminated, 1);
}

}  // namespace
}  // namespace brimlatch::testing
