/*
 * Checks how trust records in Codex's config.toml are matched with our entries in hooks.json. An
 * entry is identified by its event in snake case, its group and its place in the group, and a
 * record's key is the hooks file path followed by those three parts. The status is one of three:
 * nothing to trust, everything trusted, or a list of the entries still lacking a record. The plain
 * tests pass in both texts and a path resolver; the CodexTrustFiles tests install real files and
 * let the status read them through CODEX_HOME.
 */
#include "Ingestion/Install/CodexHookTrust.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Install/HookInstaller.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/Fixtures.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using CodexHookTrust::AllTrusted;
using CodexHookTrust::Entry;
using CodexHookTrust::NeedsTrust;
using CodexHookTrust::NotApplicable;
using nlohmann::json;
using testing::HookTestHome;
using testing::writeFixture;

// The command as it stands inside JSON text, with its quotes still escaped. It has to be defined
// before hooksText, which is built from it while the file's constants are initialised in order.
const std::string ours =
    "\\\"/h/Library/Application Support/Brimlatch/bin/spindrel\\\" --engine codex";

// The hash is inserted as given, so the caller supplies its quotes: this allows a single-quoted
// value or an empty pair of quotes.
std::string record(const std::string& key, const std::string& hash = "\"sha256:abc\"") {
    return "[hooks.state.\"" + key + "\"]\ntrusted_hash = " + hash + "\n";
}

/// Ours under PreToolUse (0, 0) and Stop (1, 2), with other tools around them.
const std::string hooksText = R"({
  // written by hand
  "hooks": {
    "PreToolUse": [{"hooks": [{"type": "command", "command": ")" +
                              ours + R"("}]}],
    "Stop": [
      {"hooks": [{"command": "/bin/true"}]},
      {"hooks": [{"command": "/bin/true"}, {"command": "a"}, {"command": ")" +
                              ours + R"("},]}
    ],
  }
})";

// Runs the status on hooksText, whose comment and trailing commas a strict JSON parser would
// refuse. The resolver never finds a canonical path, so a record can match only by the path as
// written.
CodexHookTrust::Status statusFor(const std::string& config,
                                 const std::string& hooksPath = "/h/.codex/hooks.json") {
    return CodexHookTrust::status(hooksText, config, hooksPath,
                                  [](const std::string&) { return std::nullopt; });
}

TEST(CodexHookTrust, SnakeCasesEventNames) {
    // A capital inside the name starts a new word; the first one gets no underscore before it.
    EXPECT_EQ(CodexHookTrust::snakeCased("SessionStart"), "session_start");
    EXPECT_EQ(CodexHookTrust::snakeCased("PermissionRequest"), "permission_request");
    EXPECT_EQ(CodexHookTrust::snakeCased("Stop"), "stop");
}

TEST(CodexHookTrust, FindsOurEntriesWithTheirPositions) {
    // Groups that cannot be used still take up a position: the first PreToolUse group has text for
    // its hook list, so our entry there is at 1, 0. A command under the Fernwick folder counts as
    // ours too.
    auto entries = CodexHookTrust::ourEntries(json::parse(R"({"hooks": {
        "Stop": [{"hooks": [{"command": "x"}, {"command": "Fernwick/bin/spindrel"}]}],
        "PreToolUse": [{"hooks": "no"}, {"hooks": [{"command": "Brimlatch/bin/spindrel"}]}],
        "Odd": ["not a group"]}})"));
    // PreToolUse comes first although the text has Stop first, because json keeps object members
    // sorted by key.
    EXPECT_EQ(entries, (std::vector<Entry>{{"pre_tool_use", 1, 0}, {"stop", 0, 1}}));
}

TEST(CodexHookTrust, AnswersPerTrustRecord) {
    const std::string path = "/h/.codex/hooks.json";
    struct Case {
        const char* name;
        std::string config;
        CodexHookTrust::Status expected;
    };
    // Positions count from 0: hooksText has ours as the third handler of Stop's second group,
    // hence stop 1, 2. NeedsTrust lists only the entries without a usable record, so a row with
    // one good record expects the other entry alone. An empty hash, a hash without a value, and a
    // hash that falls under a later section header all count as no record.
    const Case cases[] = {
        {"no records", "", NeedsTrust{{{"pre_tool_use", 0, 0}, {"stop", 1, 2}}}},
        {"one trusted", record(path + ":pre_tool_use:0:0"), NeedsTrust{{{"stop", 1, 2}}}},
        {"both trusted", record(path + ":pre_tool_use:0:0") + record(path + ":stop:1:2", "'x'"),
         AllTrusted{}},
        {"empty hash", record(path + ":pre_tool_use:0:0", "\"\"") + record(path + ":stop:1:2"),
         NeedsTrust{{{"pre_tool_use", 0, 0}}}},
        {"hash without value",
         "[hooks.state.\"" + path + ":stop:1:2\"]\ntrusted_hash\n" +
             record(path + ":pre_tool_use:0:0"),
         NeedsTrust{{{"stop", 1, 2}}}},
        {"another hooks file",
         record("/other/hooks.json:pre_tool_use:0:0") + record(path + ":stop:1:2"),
         NeedsTrust{{{"pre_tool_use", 0, 0}}}},
        {"hash under another section",
         record(path + ":stop:1:2") + "[hooks.state.\"" + path +
             ":pre_tool_use:0:0\"]\n[profiles]\ntrusted_hash = \"x\"\n",
         NeedsTrust{{{"pre_tool_use", 0, 0}}}},
        {"indented lines",
         "  [hooks.state.\"" + path + ":pre_tool_use:0:0\"]\t\n\ttrusted_hash=\"a\"\n" +
             record(path + ":stop:1:2"),
         AllTrusted{}},
        {"comments after the headers",
         "[hooks.state.\"" + path +
             ":pre_tool_use:0:0\"] # trusted in Codex\ntrusted_hash = \"a\"\n" + "[hooks.state.\"" +
             path + ":stop:1:2\"]\t#see \"x\"]\ntrusted_hash = \"b\"\n",
         AllTrusted{}},
        {"other text after a header is no record",
         "[hooks.state.\"" + path + ":pre_tool_use:0:0\"] x\ntrusted_hash = \"a\"\n" +
             record(path + ":stop:1:2"),
         NeedsTrust{{{"pre_tool_use", 0, 0}}}},
        {"Windows line endings",
         "[hooks.state.\"" + path + ":pre_tool_use:0:0\"]\r\ntrusted_hash = \"a\"\r\n" +
             "[hooks.state.\"" + path + ":stop:1:2\"]\r\ntrusted_hash = \"b\"\r\n",
         AllTrusted{}},
    };
    for (const auto& row : cases) {
        // Names the failing row, since the comparison below is the same line for the whole table.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(statusFor(row.config), row.expected);
    }
}

TEST(CodexHookTrust, APathHoldingAColonStillSplitsOffTheEntryKey) {
    // The key has to be split from its end: the last three parts are event, group and index, and
    // what is left is the path, colons included.
    const std::string path = "/h/odd:name/hooks.json";
    EXPECT_EQ(statusFor(record(path + ":pre_tool_use:0:0") + record(path + ":stop:1:2"), path),
              CodexHookTrust::Status(AllTrusted{}));
}

TEST(CodexHookTrust, NothingToTrustWithoutOurEntries) {
    auto noCanonical = [](const std::string&) { return std::nullopt; };
    // There is no hooks file here, so the record has nothing to vouch for.
    EXPECT_EQ(CodexHookTrust::status(std::nullopt, record("/a:stop:0:0"), "/a", noCanonical),
              CodexHookTrust::Status(NotApplicable{}));
    // A hooks file with somebody else's command only, and below it one whose root is not an
    // object, give the same answer.
    EXPECT_EQ(CodexHookTrust::status(R"({"hooks": {"Stop": [{"hooks": [{"command": "x"}]}]}})", "",
                                     "/a", noCanonical),
              CodexHookTrust::Status(NotApplicable{}));
    EXPECT_EQ(CodexHookTrust::status("[1, 2]", "", "/a", noCanonical),
              CodexHookTrust::Status(NotApplicable{}));
}

class CodexTrustFiles : public ::testing::Test {
  protected:
    // Makes one folder reachable by two paths, which lets a record and the reader disagree about
    // the path while meaning the same file.
    void SetUp() override {
        fs::create_directories(realFolder);
        fs::create_symlink(realFolder, linkedFolder);
    }
    /// Installs our Codex entries into the real folder, seen through `codexHome`.
    void install(const fs::path& codexHome) {
        // The installer and the status both take their folder from this variable, so setting it
        // decides which of the two paths they see.
        home.environment().set("CODEX_HOME", codexHome.string());
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::codexTarget()));
    }
    /// A trust record for every entry a fresh install writes, all at 0:0.
    std::string recordsFor(const fs::path& hooksPath) {
        // An ordinary setting comes first, as a user's file would have, so the records do not
        // start the text.
        std::string config = "model = \"o3\"\n\n";
        // A fresh file holds one group with one handler for each event, which is why the position
        // is the same for all of them.
        for (auto event : HookInstaller::codexEvents) {
            config += record(hooksPath.string() + ":" + CodexHookTrust::snakeCased(event) + ":0:0");
        }
        return config;
    }
    // The folder paths below are computed from the home, so it has to be declared before them.
    HookTestHome home;
    fs::path realFolder = home / "dotfiles/codex";
    fs::path linkedFolder = home / ".codex";
};

TEST_F(CodexTrustFiles, NoHooksFileMeansNothingToTrust) {
    home.environment().set("CODEX_HOME", realFolder.string());
    // Records for all events exist, yet without hooks.json the answer is that nothing applies, not
    // that all is trusted.
    writeFixture(realFolder / "config.toml", recordsFor(realFolder / "hooks.json"));
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(NotApplicable{}));
}

TEST_F(CodexTrustFiles, FreshlyInstalledEntriesNeedTrustUntilRecorded) {
    install(realFolder);
    auto status = CodexHookTrust::status();
    // ASSERT rather than EXPECT, because std::get throws if the variant holds another status.
    ASSERT_TRUE(std::holds_alternative<NeedsTrust>(status));
    EXPECT_EQ(std::get<NeedsTrust>(status).entries.size(), HookInstaller::codexEvents.size());

    writeFixture(realFolder / "config.toml", recordsFor(realFolder / "hooks.json"));
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(AllTrusted{}));
}

TEST_F(CodexTrustFiles, ARecordMadeThroughALinkedFolderCounts) {
    // Codex recorded the path through the link; we read through the real folder.
    install(realFolder);
    // The record's path text differs from the one being read, so it matches only once the linked
    // folder is resolved.
    writeFixture(realFolder / "config.toml", recordsFor(linkedFolder / "hooks.json"));
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(AllTrusted{}));

    // And the other way round.
    home.environment().set("CODEX_HOME", linkedFolder.string());
    writeFixture(realFolder / "config.toml", recordsFor(realFolder / "hooks.json"));
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(AllTrusted{}));
}

TEST_F(CodexTrustFiles, AnEmptyHashIsNoTrust) {
    install(realFolder);
    std::string config = recordsFor(realFolder / "hooks.json");
    std::string stopKey = (realFolder / "hooks.json").string() + ":stop:0:0";
    std::string trusted = record(stopKey);
    // The search text is built by the same helper that wrote the config, so it is found. If the
    // two ever differed, find would return npos and replace would throw.
    config.replace(config.find(trusted), trusted.size(), record(stopKey, "\"\""));
    writeFixture(realFolder / "config.toml", config);
    // Only the Stop record was emptied; the other entries stay trusted and are not listed.
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(NeedsTrust{{{"stop", 0, 0}}}));
}

TEST(CodexHookTrust, CanonicalPathResolvesTheFolderOnly) {
    HookTestHome home;
    fs::create_directories(home / "real");
    fs::create_symlink(home / "real", home / "link");
    // The file is itself a link, and its target does not exist. Resolving the whole path would
    // lose the name or fail, while resolving just the folder keeps named.json.
    fs::create_symlink(home / "real/target.json", home / "real/named.json");
    // The temporary home may itself be reached through a link, so the expected path starts from
    // its canonical form.
    fs::path realHome = fs::canonical(home.path());
    EXPECT_EQ(CodexHookTrust::canonicalPath((home / "link/named.json").string()),
              (realHome / "real/named.json").string());
    // With the folder missing there is nothing to resolve.
    EXPECT_EQ(CodexHookTrust::canonicalPath((home / "missing/hooks.json").string()), std::nullopt);
}

TEST_F(CodexTrustFiles, ACommentAfterARecordHeaderStillCounts) {
    install(realFolder);
    std::string config = recordsFor(realFolder / "hooks.json");
    // Inserts the comment between the closing bracket and the line break of each record header. A
    // changed header no longer matches the search text, so continuing one character further on
    // cannot find it twice.
    for (size_t at = config.find("\"]\n"); at != std::string::npos;
         at = config.find("\"]\n", at + 1)) {
        config.insert(at + 2, "  # reviewed in Codex");
    }
    writeFixture(realFolder / "config.toml", config);
    EXPECT_EQ(CodexHookTrust::status(), CodexHookTrust::Status(AllTrusted{}));
}

}  // namespace
}  // namespace brimlatch
