/*
 * Checks installing, recognising and removing our hook entries in the settings files of several
 * agents, and copying the helper program those entries run. A target names the settings file, its
 * backup, the events and the command's decide value; installHooks rewrites only the "hooks"
 * section, hooksInstalled checks it and removeHooks takes our entries out again. Most tests write
 * a settings file into a temporary home, run one of these calls and compare the bytes, the backup
 * and the return value, which tells whether anything changed. The HelperInstall tests cover the
 * copy, including its order of flushing and renaming.
 */
#include "Ingestion/Install/HookInstaller.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentCatalog.hpp"
#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/StrictJSONC.hpp"
#include "tests/Support/Unprivileged.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HookTestHome;
using testing::readFixture;
using testing::writeFixture;

json readSettings(const fs::path& path) {
    // json::parse refuses comments by default, so the text goes through the document's masked form
    // first.
    return json::parse(JSONCDocument(readFixture(path)).masked());
}

json handler(const std::string& command, int timeout) {
    return {{"type", "command"}, {"command", command}, {"timeout", timeout}};
}

json group(json handlers) {
    // One group in the nested layout, without a matcher.
    return {{"hooks", std::move(handlers)}};
}

/// The hooks object a fresh Claude-layout install writes for `target`.
json expectedHooks(const HookInstallTarget& target, const std::map<std::string, int>& timeouts) {
    // Builds the wanted result from the target alone: each event gets one group with one handler,
    // all with the same command.
    std::string command = HookInstaller::expectedCommand(target.engineNamespace, target.decideOn);
    json hooks = json::object();
    for (const auto& event : target.events) {
        auto found = timeouts.find(event);
        // The map lists the exceptions only; an event not in it gets 10.
        int timeout = found == timeouts.end() ? 10 : found->second;
        hooks[event] = json::array({group(json::array({handler(command, timeout)}))});
    }
    return hooks;
}

// Used to tell whether a file was replaced: a new file renamed over the old one brings another
// inode, while an untouched file keeps its own.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

std::string claudeCommand() {
    return HookInstaller::expectedCommand("claude", "PermissionRequest");
}

TEST(HookInstaller, MissingFileGetsExactlyOurEntriesAndNoBackupThenStaysUntouched) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // Even the folder is missing, so the install has to create it.
    ASSERT_FALSE(fs::exists(home / ".claude"));

    EXPECT_TRUE(HookInstaller::installHooks(target));

    json expected = {{"hooks", expectedHooks(target, {{"PermissionRequest", 14400}})}};
    // Compares the text and not just the parsed value, so the layout of a new file is fixed as
    // well.
    EXPECT_EQ(readFixture(target.configURL), ConfigFile::prettyJSON(expected));
    // There was no earlier text to keep.
    EXPECT_FALSE(fs::exists(target.backupURL));
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));

    auto inode = inodeOf(target.configURL);
    // False means that nothing needed changing. The inode below proves it, since equal contents
    // alone would not show a rewrite.
    EXPECT_FALSE(HookInstaller::installHooks(target));
    EXPECT_EQ(inodeOf(target.configURL), inode) << "a second install rewrote the file";
    EXPECT_FALSE(fs::exists(target.backupURL));
}

TEST(HookInstaller, TheCommandQuotesTheInstalledHelperPath) {
    HookTestHome home;
    // The quotes matter because the path contains a space in "Application Support"; a shell would
    // split it there.
    EXPECT_EQ(HookInstaller::expectedCommand("qwen", "PermissionRequest"),
              "\"" + (home / "Library/Application Support/Brimlatch/bin/spindrel").string() +
                  "\" --engine qwen --decide-on PermissionRequest");
    // An event that can be decided names itself after the flag; one that is merely watched, such
    // as stop below, gets the observe value.
    EXPECT_EQ(HookInstaller::cursorCommand("beforeMCPExecution", "/h/bin/spindrel"),
              "\"/h/bin/spindrel\" --engine cursor --decide-on beforeMCPExecution");
    EXPECT_EQ(HookInstaller::cursorCommand("stop", "/h/bin/spindrel"),
              "\"/h/bin/spindrel\" --engine cursor --decide-on __brimlatch_observe__");
}

TEST(HookInstaller, CommentsAndTrailingCommasOutsideHooksSurviveByteForByte) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // The head ends right before the value of "hooks" and the tail starts right after it, so
    // everything an install may change lies between the two.
    const std::string head =
        "{\n  // Picked by hand.\n  \"model\": \"opus\", /* keep me */\n  \"hooks\": ";
    const std::string tail = ",\n  \"env\": {\"A\": \"1\",},\n  // last words\n}\n";
    const std::string original = head + "{\"Stop\": []}" + tail;
    writeFixture(target.configURL, original);

    EXPECT_TRUE(HookInstaller::installHooks(target));

    std::string text = readFixture(target.configURL);
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;
    json settings = readSettings(target.configURL);
    EXPECT_EQ(settings["hooks"], expectedHooks(target, {{"PermissionRequest", 14400}}));
    EXPECT_EQ(settings["model"], "opus");
    // The backup holds the text as it was before the install, comments included.
    EXPECT_EQ(readFixture(target.backupURL), original);
}

TEST(HookInstaller, ATrailingCommaAloneAlsoKeepsTheFileAsWritten) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    const std::string rest = "\n  \"permissions\": {\"allow\": [\"Read\", \"Grep\",],},\n}";
    // Without a "hooks" member a new one goes in directly after the opening brace, followed by a
    // comma and then the old text, whose own trailing commas stay.
    writeFixture(target.configURL, "{" + rest);

    EXPECT_TRUE(HookInstaller::installHooks(target));

    std::string text = readFixture(target.configURL);
    EXPECT_TRUE(text.starts_with("{\n  \"hooks\": {")) << text;
    EXPECT_TRUE(text.ends_with("," + rest)) << text;
}

TEST(HookInstaller, ACommentInsideHooksRefusesAndLeavesTheFileUntouched) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    const std::string original = "{\n  \"hooks\": {\n    // my linter\n    \"Stop\": []\n  }\n}\n";
    writeFixture(target.configURL, original);

    // Caught by hand rather than with EXPECT_THROW, because the message shown to the user is part
    // of what is checked.
    try {
        HookInstaller::installHooks(target);
        FAIL() << "installed over a comment";
    } catch (const ConfigFile::RewriteFailure& failure) {
        EXPECT_EQ(failure.description(),
                  target.configURL.string() +
                      " has a comment inside its \"hooks\" section. Brimlatch rewrites that "
                      "section and cannot carry the comment through, and it will not delete "
                      "somebody else's note about their own hooks. Move the comment outside "
                      "\"hooks\" and install again.");
    }
    EXPECT_EQ(readFixture(target.configURL), original);
    // Checking the same file does not throw; it just reports that the hooks are not there.
    EXPECT_FALSE(HookInstaller::hooksInstalled(target));
}

TEST(HookInstaller, DuplicatesOfOursCollapseIntoTheFirstCorrectedInPlace) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    json foreign = handler("/usr/local/bin/lint-hook", 5);
    // An older entry of ours: it points into another application folder, has another timeout and
    // carries a member we do not write. It still has to be recognised.
    json former = {{"type", "command"},
                   {"command",
                    "\"/Users/x/Library/Application Support/Fernwick/bin/spindrel\" --engine "
                    "claude --decide-on PermissionRequest"},
                   {"timeout", 30},
                   {"statusMessage", "kept"}};
    json duplicate = handler(claudeCommand(), 10);
    json settings = {
        {"hooks",
         {{"Stop", json::array({{{"matcher", "*"}, {"hooks", json::array({foreign, former})}},
                                group(json::array({duplicate})),
                                group(json::array({duplicate}))})}}}};
    writeFixture(target.configURL, settings.dump(2));

    EXPECT_TRUE(HookInstaller::installHooks(target));

    // Only the command and the timeout (30 becomes 10) are corrected. The entry keeps its place
    // behind the foreign one, its extra member and its group's matcher, and the two later groups
    // disappear because they held nothing but duplicates.
    json corrected = former;
    corrected["command"] = claudeCommand();
    corrected["timeout"] = 10;
    json expectedStop =
        json::array({{{"matcher", "*"}, {"hooks", json::array({foreign, corrected})}}});
    EXPECT_EQ(readSettings(target.configURL)["hooks"]["Stop"], expectedStop);
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));
}

struct TimeoutCase {
    const char* name;
    // A function rather than a finished target, because a target's paths depend on the home
    // folder, which each row replaces.
    HookInstallTarget (*target)();
    std::map<std::string, int> timeouts;  // events not listed: `otherwise`
    int otherwise;
    std::string decideOn;
};

// Takes the first agent of the catalogue. The tests using it expect that to be "droid", so a
// reordered catalogue fails them.
HookInstallTarget firstCatalogueTarget() {
    return HookInstaller::catalogTarget(AgentCatalog::hookAgents().front());
}

TEST(HookInstaller, EachEngineGetsItsEventsTimeOutsAndDecideValue) {
    const TimeoutCase cases[] = {
        {"claude",
         HookInstaller::claudeTarget,
         {{"PermissionRequest", 14400}},
         10,
         "PermissionRequest"},
        {"codex",
         HookInstaller::codexTarget,
         {{"PermissionRequest", 14400}, {"SessionEnd", 3}, {"Interrupt", 3}},
         10,
         "PermissionRequest"},
        {"gemini", HookInstaller::geminiTarget, {}, 10000, "__brimlatch_observe__"},
        {"qwen",
         HookInstaller::qwenTarget,
         {{"PermissionRequest", 120000}},
         10000,
         "PermissionRequest"},
        {"droid", firstCatalogueTarget, {}, 10, "__brimlatch_observe__"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Has to exist before the target is made, or the target would point into another home.
        HookTestHome home;
        auto target = row.target();
        EXPECT_EQ(target.engineNamespace, row.name);
        ASSERT_TRUE(HookInstaller::installHooks(target));
        json hooks = readSettings(target.configURL)["hooks"];
        // Equal sizes mean no event beyond the target's own was written.
        ASSERT_EQ(hooks.size(), target.events.size());
        for (const auto& event : target.events) {
            SCOPED_TRACE(event);
            json only = hooks[event][0]["hooks"][0];
            auto found = row.timeouts.find(event);
            // The scale differs by engine: the ordinary timeout is 10 for claude, codex and droid
            // but 10000 for gemini and qwen, so a value must not be carried from one to another.
            EXPECT_EQ(only["timeout"], found == row.timeouts.end() ? row.otherwise : found->second);
            EXPECT_EQ(only["command"], HookInstaller::expectedCommand(row.name, row.decideOn));
        }
    }
}

TEST(HookInstaller, TargetsNameTheirFilesAndEvents) {
    HookTestHome home;
    EXPECT_EQ(HookInstaller::claudeTarget().configURL, home / ".claude/settings.json");
    EXPECT_EQ(HookInstaller::codexTarget().backupURL, home / ".codex/hooks.json.brimlatch.bak");
    EXPECT_EQ(HookInstaller::geminiTarget().configURL, home / ".gemini/settings.json");
    EXPECT_EQ(HookInstaller::qwenTarget().configURL, home / ".qwen/settings.json");
    // No variable moves Cursor's hook file.
    home.environment().set("CURSOR_CONFIG_DIR", (home / "elsewhere").string());
    // The path is the same as it would be without the variable.
    EXPECT_EQ(HookInstaller::cursorTarget().configURL, home / ".cursor/hooks.json");

    auto droid = firstCatalogueTarget();
    EXPECT_EQ(droid.configURL, home / ".factory/settings.json");
    // The backup sits beside the settings file, with the suffix added to the full file name.
    EXPECT_EQ(droid.backupURL, home / ".factory/settings.json.brimlatch.bak");
    EXPECT_EQ(droid.events,
              (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "PreToolUse",
                                        "PostToolUse", "Notification", "Stop", "SessionEnd"}));
}

TEST(HookInstaller, CursorGetsItsFlatLayoutAndVersionOne) {
    HookTestHome home;
    auto target = HookInstaller::cursorTarget();
    // A user's entry without a timeout, in a file that claims version 2.
    json foreign = {{"command", "./audit.sh"}};
    writeFixture(target.configURL,
                 json{{"version", 2}, {"hooks", {{"stop", json::array({foreign})}}}}.dump());

    EXPECT_TRUE(HookInstaller::installHooks(target));

    json settings = readSettings(target.configURL);
    // The version is set to 1 even though the file said 2.
    EXPECT_EQ(settings["version"], 1);
    fs::path helper = AppPaths::installedHelper();
    json hooks = settings["hooks"];
    ASSERT_EQ(hooks.size(), HookInstaller::cursorEvents.size());
    // In this layout an event's list holds the entries directly, with no groups. Only the two
    // events that can be decided get 120; the rest get 10.
    for (auto eventName : HookInstaller::cursorEvents) {
        std::string event(eventName);
        SCOPED_TRACE(event);
        bool decides = event == "beforeShellExecution" || event == "beforeMCPExecution";
        json ours = {{"command", HookInstaller::cursorCommand(event, helper)},
                     {"timeout", decides ? 120 : 10}};
        // The user's own entry stays first and ours is added after it.
        EXPECT_EQ(hooks[event],
                  event == "stop" ? json::array({foreign, ours}) : json::array({ours}));
    }
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));

    // A version that is not the integer 1 is all it takes to be incomplete.
    settings["version"] = 1.0;
    // 1.0 is written out with its fraction and read back as a floating-point number. It equals 1
    // when json values are compared, so the check has to look at the number's type too.
    writeFixture(target.configURL, settings.dump());
    EXPECT_FALSE(HookInstaller::hooksInstalled(target));
}

TEST(HookInstaller, OurEntriesUnderTheRetiredEventGoWhileOthersStay) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // Our entry sits under PermissionDenied, an event an install no longer writes; the rows below
    // show it alone and mixed with a foreign one.
    json ours = handler(claudeCommand(), 10);
    json foreign = handler("/bin/true", 1);
    struct Case {
        json before;
        std::optional<json> after;
    };
    // A group left without handlers is dropped, and an event left without groups loses its key. In
    // the mixed row the foreign handler keeps its group.
    const Case cases[] = {
        {json::array({group(json::array({ours})), group(json::array({foreign, ours}))}),
         json::array({group(json::array({foreign}))})},
        {json::array({group(json::array({ours}))}), std::nullopt},
    };
    for (const auto& row : cases) {
        writeFixture(target.configURL, json{{"hooks", {{"PermissionDenied", row.before}}}}.dump());
        EXPECT_TRUE(HookInstaller::installHooks(target));
        json hooks = readSettings(target.configURL)["hooks"];
        if (row.after) {
            EXPECT_EQ(hooks["PermissionDenied"], *row.after);
        } else {
            // Asked with contains, because indexing a json object by a missing key would add it.
            EXPECT_FALSE(hooks.contains("PermissionDenied"));
        }
    }
}

TEST(HookInstaller, PlainJSONKeepsEveryByteOutsideHooks) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // Values a whole re-serialisation would change: a large integer, an
    // exponent, a key written twice, the user's own order.
    const std::string rest =
        "\"zeta\": 12345678901234567890123, \"alpha\": {\"b\": \"x\\/y\", \"n\": 1e2}, "
        "\"a\": 1, \"a\": 2}";
    // Read and written back by json, the integer would become a rounded floating-point number, 1e2
    // would become 100.0, the escaped slash would lose its backslash, the keys would be sorted and
    // one of the two "a" members would go. The install therefore has to edit the text itself.
    writeFixture(target.configURL, "{" + rest);

    EXPECT_TRUE(HookInstaller::installHooks(target));

    std::string text = readFixture(target.configURL);
    // The new member is put in front of the user's first one, on lines of its own.
    EXPECT_TRUE(text.starts_with("{\n  \"hooks\": {")) << text;
    EXPECT_TRUE(text.ends_with("," + rest)) << text;
    auto settings = testing::StrictJSONC::parse(text);
    ASSERT_TRUE(settings) << text;
    EXPECT_EQ((*settings)["hooks"], expectedHooks(target, {{"PermissionRequest", 14400}}));
    // A second run has to see its own output as complete, or each start would rewrite the file.
    EXPECT_FALSE(HookInstaller::installHooks(target)) << "the install settles";
}

TEST(HookInstaller, ADuplicatedHooksMemberIsRefusedAndLeftAlone) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    json mine = json::array({group(json::array({handler("/usr/local/bin/notify", 5)}))});
    const std::string texts[] = {
        "{\"hooks\": {\"Stop\": " + mine.dump() + "}, \"model\": \"x\", \"hooks\": {}}",
        "{\"hook\\u0073\": {\"Stop\": " + mine.dump() + "}}\n",
        "// mine\n{\"hooks\": {}, \"hooks\": {\"Stop\": " + mine.dump() + "},}",
    };
    for (const auto& original : texts) {
        SCOPED_TRACE(original);
        writeFixture(target.configURL, original);
        // Clears the backup so that the check at the end of the row speaks about this text alone.
        fs::remove(target.backupURL);
        try {
            HookInstaller::installHooks(target);
            // Records the failure and goes on to the checks below; FAIL would leave the test at
            // once.
            ADD_FAILURE() << "installed into an ambiguous file";
        } catch (const ConfigFile::RewriteFailure& failure) {
            EXPECT_EQ(failure.kind(), ConfigFile::RewriteFailure::Kind::duplicateMember);
        }
        EXPECT_EQ(readFixture(target.configURL), original);
        EXPECT_FALSE(fs::exists(target.backupURL));
    }
}

TEST(HookInstaller, AnEventKeyWrittenTwiceIsRefusedAndLeftAlone) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // Two different commands, so keeping just one of the lists would lose an entry of the user's.
    const std::string first = json::array({group(json::array({handler("/usr/bin/a", 5)}))}).dump();
    const std::string second = json::array({group(json::array({handler("/usr/bin/b", 5)}))}).dump();
    const std::string texts[] = {
        "{\"hooks\": {\"Stop\": " + first + ", \"Stop\": " + second + "}}",
        "// mine\n{\"hooks\": {\"Stop\": " + first + ",\n \"St\\u006fp\": " + second + ",},}",
    };
    for (const auto& original : texts) {
        SCOPED_TRACE(original);
        writeFixture(target.configURL, original);
        fs::remove(target.backupURL);
        try {
            HookInstaller::installHooks(target);
            ADD_FAILURE() << "installed, losing one of the two lists";
        } catch (const ConfigFile::RewriteFailure& failure) {
            // The message gives the decoded name, also where the file spells it with an escape.
            EXPECT_EQ(failure.description(),
                      target.configURL.string() +
                          " names \"Stop\" more than once inside its \"hooks\" section. Programs "
                          "keep only one of them, so Brimlatch will not edit it and risk losing "
                          "your entries. Merge them into one \"Stop\" and install again.");
        }
        EXPECT_EQ(readFixture(target.configURL), original);
        EXPECT_FALSE(fs::exists(target.backupURL));
        EXPECT_FALSE(HookInstaller::hooksInstalled(target));
    }
}

TEST(HookInstaller, AFileStartingWithAByteOrderMarkIsInstalledAndKeepsIt) {
    HookTestHome home;
    auto target = HookInstaller::geminiTarget();
    // The three bytes of the UTF-8 byte order mark. They are not part of the JSON, so the parser
    // below gets the text without them.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string cases[] = {"{\"theme\": \"dark\"}",
                                 "{\n  // mine\n  \"theme\": \"dark\",\n}\n"};
    for (const auto& body : cases) {
        SCOPED_TRACE(body);
        writeFixture(target.configURL, mark + body);
        ASSERT_TRUE(HookInstaller::installHooks(target));
        const std::string text = readFixture(target.configURL);
        // The mark stays at the very start and the brace follows directly; inserting the hooks
        // must not slip in between.
        EXPECT_TRUE(text.starts_with(mark + "{")) << text;
        auto settings = testing::StrictJSONC::parse(text.substr(mark.size()));
        ASSERT_TRUE(settings) << text;
        EXPECT_EQ((*settings)["theme"], "dark");
        EXPECT_TRUE(settings->contains("hooks"));
        EXPECT_TRUE(HookInstaller::hooksInstalled(target));
        // The backup includes the mark as well.
        EXPECT_EQ(readFixture(target.backupURL), mark + body);
    }
}

/// The user id of an account, for files that belong to somebody else.
std::optional<uid_t> accountID(const char* name) {
    // getpwnam returns a pointer into storage that the next call may overwrite, so the id is
    // copied out at once. An unknown account gives null and therefore no value.
    const passwd* account = ::getpwnam(name);
    return account ? std::optional<uid_t>(account->pw_uid) : std::nullopt;
}

// Run as "nobody"; the other user's file belongs to "daemon".
TEST(HookInstaller, AFileThatIsNotTheUsersToReplaceIsRefusedAndNothingChanges) {
    auto nobody = accountID("nobody");
    auto daemon = accountID("daemon");
    // Only root can hand files to other accounts and then act as one of them.
    if (::geteuid() != 0 || !nobody || !daemon) {
        GTEST_SKIP() << "needs root and the accounts nobody and daemon";
    }
    struct Case {
        const char* name;
        bool linkToOtherUsersFile;
        mode_t mode;
        const char* says;
    };
    // The first file belongs to the user but lacks write permission. The second could be written
    // by anyone but belongs to another account. Since both folders are open, a rename over either
    // file would succeed, so the refusal has to come from looking at the file.
    const Case cases[] = {
        {"a read-only file of the user's own", false, 0444, " is read-only for you;"},
        {"a link to another user's file in a folder anyone may write", true, 0666,
         " belongs to another user;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookTestHome home;
        auto target = HookInstaller::codexTarget();
        const std::string original = "{\"model\": \"o3\"}";
        fs::path file = target.configURL;
        if (c.linkToOtherUsersFile) {
            file = home / "shared/hooks.json";  // 0777, without the sticky bit
            fs::create_directories(target.configURL.parent_path());
            fs::create_symlink(file, target.configURL);
        }
        writeFixture(file, original);
        // Both folders are opened up, so that a missing folder permission cannot be what stops the
        // install.
        testing::openToEveryone(file.parent_path());
        testing::openToEveryone(target.configURL.parent_path());
        // Passing -1 leaves the group as it is.
        ASSERT_EQ(::chown(file.c_str(), c.linkToOtherUsersFile ? *daemon : *nobody, -1), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        std::string message;
        // The body reports its outcome as a number: 0 is the expected refusal with the expected
        // words, and the others are spelled out at the check below.
        auto code = testing::runUnprivileged([&] {
            try {
                HookInstaller::installHooks(target);
                return 1;
            } catch (const ConfigFile::AccessRefusal& refusal) {
                return refusal.description().find(c.says) != std::string::npos ? 0 : 3;
            } catch (...) {
                return 2;
            }
        });
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0) << "1: replaced, 2: another failure, 3: another message";
        // After the refusal the contents, the owner and the mode are as before, and no backup was
        // left behind.
        EXPECT_EQ(readFixture(file), original);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.linkToOtherUsersFile ? *daemon : *nobody);
        // The mask drops the file type bits, which st_mode also holds.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_FALSE(fs::exists(target.backupURL));
    }
}

TEST(HookInstaller, AWriteThatCannotHappenKeepsTheOlderBackup) {
    auto nobody = accountID("nobody");
    if (::geteuid() != 0 || !nobody) {
        GTEST_SKIP() << "needs root and the account nobody";
    }
    HookTestHome home;
    auto target = HookInstaller::codexTarget();
    // The settings live in a folder the user may not write (a dotfiles
    // checkout), reached through a link: the file itself is writable, but
    // no new file can be made beside it.
    const fs::path dotfile = home / "dotfiles/codex-hooks.json";
    writeFixture(dotfile, "{}");
    fs::create_directories(target.configURL.parent_path());
    fs::create_symlink(dotfile, target.configURL);
    // An older backup that would be lost if the install replaced it before knowing that the
    // settings can be written.
    writeFixture(target.backupURL, "the text before our last change");
    testing::openToEveryone(target.configURL.parent_path());
    // The settings file and the backup belong to the user, so both could be written. Only the
    // folder holding the real file, open to its owner alone for writing, stands in the way of a
    // new file there.
    ASSERT_EQ(::chown(dotfile.c_str(), *nobody, -1), 0);
    ASSERT_EQ(::chown(target.backupURL.c_str(), *nobody, -1), 0);
    ASSERT_EQ(::chmod(dotfile.parent_path().c_str(), 0755), 0);

    auto code = testing::runUnprivileged([&] {
        try {
            HookInstaller::installHooks(target);
            // The expected outcome is a system error, reported as 0 below; going through without
            // an error is the failure being looked for.
            return 1;
        } catch (const std::system_error&) {
            return 0;
        } catch (...) {
            return 2;
        }
    });
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << "1: installed, 2: another failure";
    EXPECT_EQ(readFixture(dotfile), "{}");
    // The old backup must survive: the settings did not change, so it is still the text before the
    // last change.
    EXPECT_EQ(readFixture(target.backupURL), "the text before our last change");
}

TEST(HookInstaller, ABackupTakesTheSettingsFileModeAndNewFilesHonourTheUmask) {
    // Sets a known umask, so the modes below do not depend on how the tests were started.
    testing::ScopedUmask mask(022);
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    writeFixture(target.configURL, "{\"env\": {\"ANTHROPIC_API_KEY\": \"sk-secret\"}}");
    // The settings hold a key and are closed to others, while the older backup is readable by all.
    // Overwriting that backup without changing its mode would expose the key.
    fs::permissions(target.configURL, fs::perms(0600));
    writeFixture(target.backupURL, "an older backup");
    fs::permissions(target.backupURL, fs::perms(0644));

    ASSERT_TRUE(HookInstaller::installHooks(target));
    EXPECT_EQ(testing::fileMode(target.backupURL), 0600u);
    // Replacing the settings file must not widen its mode either.
    EXPECT_EQ(testing::fileMode(target.configURL), 0600u);
    EXPECT_NE(readFixture(target.backupURL).find("sk-secret"), std::string::npos);

    // Changes the umask a second time, for a file that does not exist yet: 077 takes away the bits
    // for group and others. The two masks are undone in reverse order at the end of the test.
    testing::ScopedUmask strict(077);
    auto codex = HookInstaller::codexTarget();
    ASSERT_TRUE(HookInstaller::installHooks(codex));
    EXPECT_EQ(testing::fileMode(codex.configURL), 0600u) << "a new file honours the umask";
}

TEST(HookInstaller, ARefusedInstallKeepsTheOlderBackup) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    writeFixture(target.configURL, "{\"hooks\": {\n  // my linter\n  \"Stop\": []\n}}");
    writeFixture(target.backupURL, "the text before our last change");
    EXPECT_THROW(HookInstaller::installHooks(target), ConfigFile::RewriteFailure);
    // The refusal comes before the backup is touched, so the earlier text is still there.
    EXPECT_EQ(readFixture(target.backupURL), "the text before our last change");
}

TEST(HookInstaller, AFIFOAtTheSettingsPathNeverHoldsInstallingOrChecking) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // A plain open would hang for good, so the path's type has to be taken into account.
    fs::create_directories(target.configURL.parent_path());
    ASSERT_EQ(::mkfifo(target.configURL.c_str(), 0600), 0);
    // Runs on another thread, so that a hang shows up as a time-out rather than stopping the whole
    // test run.
    auto attempt = std::async(std::launch::async, [&] {
        bool installed = HookInstaller::hooksInstalled(target);
        try {
            HookInstaller::installHooks(target);
            return std::string("installed");
        } catch (const ConfigFile::ReadFailure& failure) {
            // The result is the error text, unless the check beforehand claimed the hooks were
            // installed.
            return installed ? std::string("checked as installed") : failure.description();
        }
    });
    // The future comes from std::async, so its destructor waits for the thread. Leaving the test
    // with a reader still stuck would hang here instead.
    if (attempt.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        for (int i = 0; i < 2; ++i) {  // let the stuck readers go before failing
            // A writer that opens and closes lets a waiting reader open the FIFO and then see its
            // end. It is done twice because the check and the install can each be waiting; the
            // pause gives the first time to reach the second. The non-blocking flag keeps this
            // open from waiting itself.
            int writer = ::open(target.configURL.c_str(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "a FIFO at the settings path blocked";
    }
    EXPECT_EQ(attempt.get(), target.configURL.string() +
                                 " exists but could not be read (it is not a regular file); "
                                 "Brimlatch left it as it is.");
    // The FIFO was neither replaced nor removed.
    EXPECT_TRUE(fs::is_fifo(target.configURL));
}

TEST(HookInstaller, ACRLFFileGetsItsHooksWithCRLF) {
    HookTestHome home;
    auto target = HookInstaller::geminiTarget();
    const std::string original = "{\r\n  // theme\r\n  \"theme\": \"dark\"\r\n}\r\n";
    writeFixture(target.configURL, original);
    ASSERT_TRUE(HookInstaller::installHooks(target));
    std::string text = readFixture(target.configURL);
    // Looks for a line feed that does not follow a carriage return, so one plain line break in the
    // inserted section is enough to fail.
    EXPECT_FALSE(std::regex_search(text, std::regex("[^\r]\n"))) << text;
    EXPECT_TRUE(text.ends_with("  // theme\r\n  \"theme\": \"dark\"\r\n}\r\n")) << text;
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));
}

TEST(HookInstaller, HooksOfAnotherShapeAreReplacedAndKeptInTheBackup) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    // The first value is no object at all, and the second has an event list with something other
    // than a group in it. Unlike a comment or a repeated key, these are not refused.
    const std::string cases[] = {
        R"({"hooks": "off", "keep": true})",
        R"({"hooks": {"Stop": ["not a group"]}, "keep": true})",
    };
    for (const auto& original : cases) {
        SCOPED_TRACE(original);
        writeFixture(target.configURL, original);
        EXPECT_TRUE(HookInstaller::installHooks(target));
        json settings = readSettings(target.configURL);
        EXPECT_EQ(settings["hooks"], expectedHooks(target, {{"PermissionRequest", 14400}}));
        EXPECT_EQ(settings["keep"], true);
        // The discarded value survives here only. The second row also shows that a backup is
        // replaced by the text of the latest change.
        EXPECT_EQ(readFixture(target.backupURL), original);
    }
}

TEST(HookInstaller, AFileThatIsNotAnObjectIsRefusedAndLeftAlone) {
    HookTestHome home;
    auto target = HookInstaller::codexTarget();
    // An empty or blank file is refused just like an array, a number or broken JSON. Only a
    // missing file counts as a fresh start.
    for (std::string original : {"", "  \n", "[]", "42", "{\"a\": }"}) {
        SCOPED_TRACE(original);
        writeFixture(target.configURL, original);
        try {
            HookInstaller::installHooks(target);
            // FAIL returns from the test and throws nothing, so the catch below does not see it.
            FAIL() << "installed into a file that is not an object";
        } catch (const ConfigFile::RewriteFailure& failure) {
            EXPECT_EQ(failure.description(),
                      target.configURL.string() + " is not a JSON object; refusing to modify it.");
        }
        EXPECT_EQ(readFixture(target.configURL), original);
        EXPECT_FALSE(fs::exists(target.backupURL));
        EXPECT_FALSE(HookInstaller::hooksInstalled(target));
    }
}

TEST(HookInstaller, AFileThatCannotBeReadIsNeverTakenAsEmpty) {
    HookTestHome home;
    auto target = HookInstaller::qwenTarget();

    // The bytes 0xff and 0xfe never occur in UTF-8, yet the text would otherwise parse as an
    // object. Rewriting it as text could alter them.
    const std::string notUTF8 = "{\"theme\": \"\xff\xfe\"}";
    writeFixture(target.configURL, notUTF8);
    try {
        HookInstaller::installHooks(target);
        FAIL() << "installed over a file that is not UTF-8";
    } catch (const ConfigFile::ReadFailure& failure) {
        EXPECT_EQ(failure.description(),
                  target.configURL.string() + " is not UTF-8 text; refusing to modify it.");
    }
    EXPECT_EQ(readFixture(target.configURL), notUTF8);
    EXPECT_FALSE(fs::exists(target.backupURL));
    EXPECT_FALSE(HookInstaller::hooksInstalled(target));

    // Something that exists but cannot be read as a file at all.
    fs::remove(target.configURL);
    // A folder now stands at the settings path: it exists, so it must not be treated like a
    // missing file.
    fs::create_directories(target.configURL);
    try {
        HookInstaller::installHooks(target);
        FAIL() << "installed over an unreadable path";
    } catch (const ConfigFile::ReadFailure& failure) {
        // Only the fixed words are compared; the reason in the parentheses is left open and
        // printed on failure.
        EXPECT_NE(failure.description().find(" exists but could not be read ("), std::string::npos)
            << failure.description();
    }
    EXPECT_TRUE(fs::is_directory(target.configURL));
    EXPECT_FALSE(fs::exists(target.backupURL));
}

TEST(HookInstaller, ASymbolicallyLinkedSettingsFileStaysALink) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    fs::path dotfile = home / "dotfiles/claude.json";
    writeFixture(dotfile, "{}");
    fs::create_directories(target.configURL.parent_path());
    // The settings path is a link into a dotfiles folder. Renaming a new file over the link itself
    // would cut the connection and leave the dotfile unchanged.
    fs::create_symlink(dotfile, target.configURL);

    EXPECT_TRUE(HookInstaller::installHooks(target));

    EXPECT_TRUE(fs::is_symlink(target.configURL));
    // Read through the real path, which shows that the change arrived in the linked file.
    EXPECT_TRUE(readSettings(dotfile).contains("hooks"));
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));
}

TEST(HookInstaller, OptionalEventsFollowTheInstalledClaudeCode) {
    HookTestHome home;
    // The probe reads the events from the executable's bytes, so a script comment is enough to
    // turn the two optional ones on.
    testing::writeExecutable(home / ".local/share/claude/versions/2.1.3",
                             "#!/bin/sh\n# SubagentStart PreCompact\necho 2.1.3\n");
    auto target = HookInstaller::claudeTarget();
    // The fixed events come first and the supported optional ones after them, in this order.
    std::vector<std::string> expectedEvents(HookInstaller::hookEvents.begin(),
                                            HookInstaller::hookEvents.end());
    expectedEvents.push_back("SubagentStart");
    expectedEvents.push_back("PreCompact");
    EXPECT_EQ(target.events, expectedEvents);
    ASSERT_TRUE(HookInstaller::installHooks(target));

    // A newer release without them: what was written for them stays.
    testing::writeExecutable(home / ".local/share/claude/versions/2.2.0", "#!/bin/sh\n");
    auto newer = HookInstaller::claudeTarget();
    // 2.2.0 is greater than 2.1.3 and mentions no event, so the target falls back to the fixed
    // events although the older version is still there.
    EXPECT_EQ(newer.events.size(), HookInstaller::hookEvents.size());
    // The file now holds more than the target asks for. Entries beyond the target's events do not
    // make it incomplete, and so the install below has nothing to do.
    EXPECT_TRUE(HookInstaller::hooksInstalled(newer));
    EXPECT_FALSE(HookInstaller::installHooks(newer));
    EXPECT_TRUE(readSettings(target.configURL)["hooks"].contains("SubagentStart"));
}

TEST(HookInstaller, RemovingLeavesEverythingThatIsNotOurs) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    json foreign = handler("/usr/local/bin/notify", 5);
    writeFixture(target.configURL, "{\n  // mine\n  \"hooks\": {\"Stop\": [{\"hooks\": [" +
                                       foreign.dump() + "]}]},\n  \"model\": \"opus\",\n}\n");
    ASSERT_TRUE(HookInstaller::installHooks(target));
    // Kept for the end of the test: removal makes its own backup, of this text rather than of the
    // user's first one.
    std::string installed = readFixture(target.configURL);

    EXPECT_TRUE(HookInstaller::removeHooks(target));

    std::string text = readFixture(target.configURL);
    // The comment before the section and the trailing comma after it are still there, although the
    // file was rewritten twice.
    EXPECT_TRUE(text.starts_with("{\n  // mine\n  \"hooks\": ")) << text;
    EXPECT_TRUE(text.ends_with(",\n  \"model\": \"opus\",\n}\n")) << text;
    // Events that held only our entry are gone with their keys; Stop stays because of the user's
    // handler.
    EXPECT_EQ(readSettings(target.configURL)["hooks"],
              json({{"Stop", json::array({group(json::array({foreign}))})}}));
    EXPECT_EQ(readFixture(target.backupURL), installed);
    // Nothing of ours is left, so a second removal reports no change.
    EXPECT_FALSE(HookInstaller::removeHooks(target));
}

TEST(HookInstaller, RemovalWithoutTheHookLockFailsAndKeepsTheEntries) {
    HookTestHome home;
    auto target = HookInstaller::claudeTarget();
    ASSERT_TRUE(HookInstaller::installHooks(target));
    // A folder where the lock file belongs cannot be opened for locking.
    fs::create_directories(AppPaths::appSupport() / "hooks.lock");

    // Removal has to stop when it cannot take the lock, rather than go on without it, and the
    // entries are then still complete.
    EXPECT_THROW(HookInstaller::removeHooks(target), HookInstaller::InstallFailure);
    EXPECT_TRUE(HookInstaller::hooksInstalled(target));
}

class HelperInstall : public ::testing::Test {
  protected:
    // Starts each test with a new bundled helper and an old installed one, whose differing
    // contents tell which of them is in place afterwards.
    void SetUp() override {
        testing::writeExecutable(bundled, "#!/bin/sh\necho new helper\n");
        writeFixture(installed, "old");
    }
    // The paths below are built from the home and the bundle, so both have to be declared before
    // them.
    HookTestHome home;
    testing::TempFolder bundle;
    fs::path bundled = bundle / "Brimlatch.app/Contents/MacOS/spindrel";
    fs::path installed = home / "Library/Application Support/Brimlatch/bin/spindrel";
    // The copy is written under this name beside the final one, which keeps the rename within one
    // folder.
    fs::path staging = home / "Library/Application Support/Brimlatch/bin/spindrel.tmp";
};

TEST_F(HelperInstall, ReplacesTheInstalledHelperWithTheBundledOne) {
    // A stale staging file must neither stop the copy nor end up in it.
    writeFixture(staging, "left over from a crash");
    HookInstaller::ensureHelperInstalled(bundled);
    EXPECT_EQ(readFixture(installed), "#!/bin/sh\necho new helper\n");
    // The old helper was written as a plain fixture; the new one has to arrive executable.
    EXPECT_EQ(testing::fileMode(installed), 0755u);
    // The rename uses the staging file up, so none remains.
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(HelperInstall, CreatesTheBinFolderWhenMissing) {
    fs::remove_all(installed.parent_path());
    HookInstaller::ensureHelperInstalled(bundled);
    EXPECT_EQ(readFixture(installed), "#!/bin/sh\necho new helper\n");
}

TEST_F(HelperInstall, AMissingBundledHelperLeavesTheOldOne) {
    // The source is missing, so the copy throws, and it must do so before the installed helper is
    // touched.
    EXPECT_THROW(HookInstaller::ensureHelperInstalled(bundle / "nowhere"), fs::filesystem_error);
    EXPECT_EQ(readFixture(installed), "old");
}

TEST_F(HelperInstall, ACopyThatFailsHalfwayLeavesTheOldOne) {
    // 256 KiB against a limit of 4096 bytes: the copy starts and then fails partway.
    testing::writeExecutable(bundled, std::string(256 * 1024, 'x'));
    bool threw = false;
    {
        // The limit is confined to this block, and the outcome leaves it as a flag, so the checks
        // run after the limit is gone.
        testing::FileSizeLimit limit(4096);
        try {
            HookInstaller::ensureHelperInstalled(bundled);
        } catch (const std::exception&) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(readFixture(installed), "old");
    // The partial copy is cleared away as well.
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(HelperInstall, TheSupportFolderAndBinAreTheUsersAlone) {
    testing::ScopedUmask mask(022);
    // Removes the folders made by SetUp, so the install has to create them and choose their modes.
    // With a umask of 022 a plain folder would come out as 0755, so 0700 has to be set on purpose.
    fs::remove_all(home / "Library");
    HookInstaller::ensureHelperInstalled(bundled);
    EXPECT_EQ(testing::fileMode(home / "Library/Application Support/Brimlatch"), 0700u);
    EXPECT_EQ(testing::fileMode(installed.parent_path()), 0700u);
    EXPECT_EQ(testing::fileMode(installed), 0755u) << "the copy takes the bundle copy's mode";
}

/// The copy alone, for the traced run below; started only by that test.
TEST(HelperInstallTraced, DISABLED_CopyOnce) {
    // The path arrives through the environment because this runs in a separate process, started by
    // the test below.
    const char* bundled = std::getenv("BRIMLATCH_TRACED_BUNDLED_HELPER");
    // Has to stop here on null, since a path cannot be built from a null pointer.
    ASSERT_NE(bundled, nullptr);
    HookInstaller::ensureHelperInstalled(bundled);
}

TEST_F(HelperInstall, TheCopyReachesTheDiskBeforeItIsRenamedIntoPlace) {
    if (!fs::exists("/usr/bin/strace")) {
        GTEST_SKIP() << "strace is not installed; cannot watch the copy's flushes";
    }
    testing::TempFolder logs;
    fs::path log = logs / "trace";
    testing::ScopedEnvironment environment;
    // The child inherits this variable together with the temporary home, so it installs into the
    // same folder that this test reads afterwards.
    environment.set("BRIMLATCH_TRACED_BUNDLED_HELPER", bundled.string());
    // Starts this same test program again under strace, limited to the one disabled test. The
    // sharding variables are removed because they could leave that test out, and the output
    // variable because the child would write to the parent's report. The trace is limited to
    // opening, flushing and renaming.
    const std::string command =
        // The leak checker cannot run under a tracer; it would fail the child.
        "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_OUTPUT "
        "ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -f -qq "
        "-e trace=openat,fsync,fdatasync,rename,renameat,renameat2 -o '" +
        log.string() + "' '" + fs::read_symlink("/proc/self/exe").string() +
        "' --gtest_also_run_disabled_tests --gtest_filter=HelperInstallTraced.DISABLED_CopyOnce "
        ">/dev/null 2>&1";
    int status = std::system(command.c_str());
    // An empty log means that tracing itself did not work, which says nothing about the copy. Once
    // there is a trace, a non-zero status is a real failure.
    if (!fs::exists(log) || fs::file_size(log) == 0) {
        GTEST_SKIP() << "strace cannot trace here (status " << status << ")";
    }
    ASSERT_EQ(status, 0) << readFixture(log);
    ASSERT_EQ(readFixture(installed), "#!/bin/sh\necho new helper\n");

    // Follow descriptors to paths through the trace, in order.
    std::map<std::string, std::string> pathOf;
    bool stagingFlushed = false, renamed = false, flushedBeforeRename = false,
         folderFlushedAfter = false;
    std::ifstream in(log);
    // Matches successful opens only: a failed one ends in -1 and an error name, not in a bare
    // number. The flush pattern likewise asks for a result of 0.
    const std::regex opened(R"re(openat\(AT_FDCWD, "([^"]*)".*\)\s+= (\d+)$)re");
    const std::regex flushed(R"re((?:fsync|fdatasync)\((\d+)\)\s+= 0$)re");
    // Covers the three rename calls. The greedy parts in front make the groups take the last two
    // quoted strings, the old path and the new one.
    const std::regex moved(R"re(rename(?:at2?)?\(.*"([^"]*)".*"([^"]*)")re");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        // Searches within the line, because with -f it can start with a process id.
        if (std::regex_search(line, match, opened)) {
            // Descriptor numbers are reused, so a later open replaces the earlier path. This is
            // right only because the lines are read in order.
            pathOf[match[2]] = match[1];
        } else if (std::regex_search(line, match, flushed)) {
            // A descriptor not seen before yields an empty path, which matches neither comparison
            // below.
            const std::string& path = pathOf[match[1]];
            if (path == staging.string()) {
                stagingFlushed = true;
            }
            // A folder flush counts only after the rename; an earlier one could not have covered
            // the new name.
            if (renamed && path == installed.parent_path().string()) {
                folderFlushedAfter = true;
            }
        } else if (std::regex_search(line, match, moved) && match[2] == installed.string()) {
            renamed = true;
            // Takes the state at the moment of the rename, so a flush of the staging file after it
            // does not count.
            flushedBeforeRename = stagingFlushed;
        }
    }
    // Both flushes matter in a power loss: without the first, the final name could point to an
    // incomplete helper, and without the second the rename itself could be lost.
    EXPECT_TRUE(renamed) << readFixture(log);
    EXPECT_TRUE(flushedBeforeRename) << "the staged helper was not flushed before the rename\n"
                                     << readFixture(log);
    EXPECT_TRUE(folderFlushedAfter) << "the folder was not flushed after the rename\n"
                                    << readFixture(log);
}

}  // namespace
}  // namespace brimlatch
