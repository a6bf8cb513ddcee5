/*
 * Pins down how members of a JSON file with comments are replaced, inserted and removed, and how
 * such files are written and read. The rewriting tests work on strings alone and compare whole
 * outputs byte by byte, since white space, comments and odd bytes outside the member belong to
 * what must be kept. Refusals arrive as exceptions whose kind and full message are checked. The
 * write and read tests use a temporary folder with links, a FIFO and missing permissions to cover
 * what a path can turn out to be.
 */
#include "Shared/Files/ConfigFile.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <nlohmann/json.hpp>

#include "Shared/Files/JSONCDocument.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/StrictJSONC.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/Unprivileged.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using testing::TempFolder;
namespace fs = std::filesystem;

const json hooksValue = json{{"Stop", json::array({json{{"command", "/x/spindrel"}}})}};

// The path is not opened; it appears at the start of the failure messages that the tests below
// compare.
std::string rewrite(const std::string& text, const ConfigFile::Setting& setting) {
    return ConfigFile::rewriting(text, setting, "/h/settings.json");
}

TEST(ConfigFileRewriting, replacesInsertsAndRemovesMembers) {
    struct Case {
        const char* name;
        std::string text;
        // An ordered list of pairs in which a key may come up again. A value sets the member and
        // nullopt removes it. In "pairs apply in order", "b" goes in as 2, "a" goes out, and the
        // last pair turns "b" into 3.
        ConfigFile::Setting setting;
        std::string expected;
    };
    // Keys are given as spelled between the quotes in the file, so a\"b is passed with its
    // backslash. Nested lines are indented from the column where the value starts: in ` "hooks" :
    // {` the brace stands at column 11, counted from zero, so members get 13 spaces and the
    // closing brace 11. An empty setting returns even text that is not JSON unchanged.
    const Case cases[] = {
        {"insert into an empty root",
         "{}",
         {{"hooks", json{{"a", 1}}}},
         "{\n  \"hooks\": {\n    \"a\": 1\n  }}"},
        {"insert before other members",
         "{\n  \"model\": \"x\"\n}",
         {{"hooks", json{{"a", 1}}}},
         "{\n  \"hooks\": {\n    \"a\": 1\n  },\n  \"model\": \"x\"\n}"},
        {"replace at column 11",
         "{\"model\": 1,\n \"hooks\" : {\"old\": true}, // keep\n \"z\": 2}",
         {{"hooks", json{{"b", 2}, {"a", "/p"}}}},
         "{\"model\": 1,\n \"hooks\" : {\n             \"a\": \"/p\",\n             \"b\": 2\n"
         "           }, // keep\n \"z\": 2}"},
        {"replace a scalar with a scalar",
         R"({"a": 1, "b": 2})",
         {{"a", json(3)}},
         R"({"a": 3, "b": 2})"},
        {"replace keeps a comment between colon and value",
         "{\"hooks\": /* ours */ {}}",
         {{"hooks", json::array()}},
         "{\"hooks\": /* ours */ []}"},
        {"remove the only member", "{\n  \"hooks\": {}\n}", {{"hooks", std::nullopt}}, "{\n  \n}"},
        {"remove the first of several",
         "{\"hooks\": 1, \"b\": 2}",
         {{"hooks", std::nullopt}},
         "{ \"b\": 2}"},
        {"remove the last of several",
         "{\"a\": 1,\n  \"hooks\": [1]\n}",
         {{"hooks", std::nullopt}},
         "{\"a\": 1\n}"},
        {"remove an absent member",
         "{\"a\": 1 /* c */}",
         {{"hooks", std::nullopt}},
         "{\"a\": 1 /* c */}"},
        {"empty setting", "not json at all", {}, "not json at all"},
        {"pairs apply in order",
         "{\"a\": 1}",
         {{"b", json(2)}, {"a", std::nullopt}, {"b", json(3)}},
         "{\n  \"b\": 3}"},
        {"escaped key matched by its spelling",
         R"({"a\"b": 1, "c": 2})",
         {{R"(a\"b)", std::nullopt}},
         R"({ "c": 2})"},
        {"trailing commas stay in the output",
         "{\"a\": [1,],\n \"hooks\": 0,\n}",
         {{"hooks", json(1)}},
         "{\"a\": [1,],\n \"hooks\": 1,\n}"},
        {"a malformed member counts as absent",
         "{\"a\" 1, \"hooks\": 2}",
         {{"hooks", json(5)}},
         "{\n  \"hooks\": 5,\"a\" 1, \"hooks\": 2}"},
        {"slashes are not escaped and keys are sorted",
         "{}",
         {{"h", json{{"z", "a/b"}, {"y", json::object()}}}},
         "{\n  \"h\": {\n    \"y\": {},\n    \"z\": \"a/b\"\n  }}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewrite(c.text, c.setting), c.expected) << c.name;
    }
}

TEST(ConfigFileRewriting, removingTheLastMemberKeepsACommentBeforeIt) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The comma that goes is the one between the removed member and its neighbour, and the comment
    // beside that comma stays. For the last member it is the comma before it, for the first the
    // comma after it.
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  // Brimlatch adds hooks below\n  \"hooks\": {}\n}",
         "{\n  \"a\": 1\n  // Brimlatch adds hooks below\n  \n}"},
        {"{\"a\": 1, /* mine */ \"hooks\": {}}", "{\"a\": 1 /* mine */ }"},
        {"{\"hooks\": {} /* after */, \"b\": 2}", "{ /* after */ \"b\": 2}"},
    };
    for (const auto& c : cases) {
        auto result = rewrite(c.text, {{"hooks", std::nullopt}});
        EXPECT_EQ(result, c.expected);
        // json::parse accepts neither comments nor trailing commas by default, so the text is
        // masked first. A comma left behind by the removal would make it throw.
        EXPECT_NO_THROW(json::parse(JSONCDocument(result).masked())) << result;
    }
}

TEST(ConfigFileRewriting, removingAnOnlyMemberTakesItsTrailingCommaAlong) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Once the only member is gone, its trailing comma would leave "{,}", which is not valid. With
    // another member present, just one of the two commas goes: `{"a": 1, "hooks": 2,}` keeps its
    // trailing comma after the 1.
    const Case cases[] = {
        {"{\"hooks\": {},}", "{}"},
        {"{\n  \"hooks\": {\"Stop\": []},\n}\n", "{\n  \n}\n"},
        {"{ \"hooks\": 1 ,\t}", "{ \t}"},
        {"{ \"hooks\": 1 /* after */ , }", "{  /* after */  }"},
        {"{ \"hooks\": 1 // after\n, }", "{  // after\n }"},
        {"{\"a\": 1, \"hooks\": 2,}", "{\"a\": 1,}"},
    };
    for (const auto& c : cases) {
        auto result = rewrite(c.text, {{"hooks", std::nullopt}});
        EXPECT_EQ(result, c.expected) << c.text;
        EXPECT_TRUE(testing::StrictJSONC::parse(result)) << "an agent could not read: " << result;
    }
}

TEST(ConfigFileRewriting, refusesAMemberWrittenTwiceOrWithEscapes) {
    const std::string texts[] = {
        "{\"hooks\": {\"Mine\": 1}, \"model\": \"x\", \"hooks\": {}}",
        "{\"hook\\u0073\": {\"Mine\": 1}}",
        "{\"hooks\": {}, \"hook\\u0073\": {\"Mine\": 1}}",
    };
    for (const auto& text : texts) {
        // Setting and removing must both refuse, as either one would have to pick one of the
        // members.
        for (const auto& value : {std::optional<json>(hooksValue), std::optional<json>()}) {
            try {
                rewrite(text, {{"hooks", value}});
                // Records the failure without leaving the loop, so the remaining texts are still
                // tried.
                ADD_FAILURE() << "rewrote " << text;
            } catch (const ConfigFile::RewriteFailure& failure) {
                EXPECT_EQ(failure.kind(), ConfigFile::RewriteFailure::Kind::duplicateMember);
                EXPECT_EQ(failure.description(),
                          "/h/settings.json has more than one \"hooks\" member at its top level "
                          "(or one spelled with escapes). Programs disagree on which one counts, "
                          "so Brimlatch will not guess and risk losing your entries. Keep a "
                          "single \"hooks\" member and install again.");
            }
        }
    }
    // Another member written twice is no business of ours.
    EXPECT_NO_THROW(rewrite("{\"a\": 1, \"a\": 2}", {{"hooks", hooksValue}}));
}

TEST(ConfigFileRewriting, newLinesFollowTheTextsOwnLineEnding) {
    // In the last text the only line end comes after the closing brace, and it still decides how
    // the inserted lines end.
    const std::string texts[] = {
        "{\r\n  \"model\": \"x\"\r\n}\r\n",
        "{\r\n  \"hooks\": {\"Old\": 1},\r\n  \"model\": \"x\"\r\n}\r\n",
        "{}\r\n",
    };
    const json value = {{"Stop", json::array({json{{"command", "/x/spindrel"}}})}, {"A", 1}};
    for (const auto& text : texts) {
        auto result = rewrite(text, {{"hooks", value}});
        // Visits each line feed of the result and asks for a carriage return right before it. The
        // test for at > 0 keeps the index from wrapping when the text begins with a line feed.
        for (size_t at = result.find('\n'); at != std::string::npos;
             at = result.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && result[at - 1] == '\r') << "a bare line feed in: " << result;
        }
        EXPECT_EQ(testing::StrictJSONC::parse(result)->at("hooks"), value);
    }
    EXPECT_EQ(rewrite("{\n}", {{"hooks", json{{"a", 1}}}}),
              "{\n  \"hooks\": {\n    \"a\": 1\n  }\n}")
        << "a file with bare line feeds keeps them";
}

TEST(ConfigFileRewriting, refusesToLoseACommentInsideTheSection) {
    struct Case {
        std::string text;
        std::optional<json> value;
    };
    // A replacement is refused for a comment within the value only. A removal also takes the key
    // and colon, so comments around the colon block it as well.
    const Case cases[] = {
        {"{\"hooks\": {\n  // mine\n  \"a\": 1}}", hooksValue},
        {"{\"hooks\": [1 /* mine */]}", hooksValue},
        {"{\"hooks\": {\n  // mine\n  \"a\": 1}}", std::nullopt},
        {"{\"hooks\": /* between */ {}}", std::nullopt},
        {"{\"hooks\" /* before colon */ : {}}", std::nullopt},
    };
    for (const auto& c : cases) {
        try {
            rewrite(c.text, {{"hooks", c.value}});
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const ConfigFile::RewriteFailure& failure) {
            EXPECT_EQ(failure.kind(), ConfigFile::RewriteFailure::Kind::commentInsideSection);
            EXPECT_EQ(failure.description(),
                      "/h/settings.json has a comment inside its \"hooks\" section. Brimlatch "
                      "rewrites that section and cannot carry the comment through, and it will "
                      "not delete somebody else's note about their own hooks. Move the comment "
                      "outside \"hooks\" and install again.");
        }
    }
}

TEST(ConfigFileRewriting, refusesTextWhoseRootIsNotAnObject) {
    // Covers empty text, other kinds of root, an object that is not closed and an object with
    // something before it. Removal is refused too, although there would be no member to take out.
    for (std::string text : {"", "  \n", "[]", "3", "\"x\"", "{\"a\": 1", "// only\n", "x {}"}) {
        for (const auto& value : {std::optional<json>(hooksValue), std::optional<json>()}) {
            try {
                rewrite(text, {{"hooks", value}});
                ADD_FAILURE() << "no failure for \"" << text << "\"";
            } catch (const ConfigFile::RewriteFailure& failure) {
                EXPECT_EQ(failure.kind(), ConfigFile::RewriteFailure::Kind::notAnObject);
                EXPECT_EQ(failure.description(),
                          "/h/settings.json is not a JSON object; refusing to modify it.");
            }
        }
    }
}

TEST(ConfigFileRewriting, neverJoinsBytesIntoANewComment) {
    // Removing "hooks" would leave the stray slash beside the next one.
    std::string text = "{\"a\": /,\n  \"hooks\": {}/\n}";
    // Two slashes brought together would start a line comment and hide what follows on that line.
    // The outcome is the unchanged text, not an exception.
    EXPECT_EQ(rewrite(text, {{"hooks", std::nullopt}}), text);
}

TEST(ConfigFileRewriting, aValueTheWriterRejectsFails) {
    // The byte FF cannot occur in UTF-8, and the JSON library throws when it is asked to write
    // such a string. That exception reaches the caller as it is and does not become a
    // RewriteFailure.
    EXPECT_THROW(rewrite("{}", {{"hooks", json("\xFF")}}), json::exception);
}

// Rewriting copies the bytes around the member without decoding them. The check for UTF-8 belongs
// to ConfigFile::read, tested further down.
TEST(ConfigFileRewriting, bytesOutsideTheMemberAreKeptEvenWhenNotUTF8) {
    std::string text = "{\"x\": \"\xFF\xFE\", \"hooks\": 1} // \xC0";
    EXPECT_EQ(rewrite(text, {{"hooks", json(2)}}), "{\"x\": \"\xFF\xFE\", \"hooks\": 2} // \xC0");
}

TEST(ConfigFilePrettyJSON, indentsByTwoAndStartsAtColumnZero) {
    // Members come out sorted by key, "a" before "b", because the library's default object type is
    // ordered.
    EXPECT_EQ(ConfigFile::prettyJSON(json{{"b", json::array({1, "x"})}, {"a", nullptr}}),
              "{\n  \"a\": null,\n  \"b\": [\n    1,\n    \"x\"\n  ]\n}");
    EXPECT_EQ(ConfigFile::prettyJSON(json("a/b")), "\"a/b\"");
    EXPECT_EQ(ConfigFile::prettyJSON(json::object()), "{}");
}

// A new fixture object is built for each test, so each one starts with a folder of its own.
class ConfigFileWrite : public ::testing::Test {
  protected:
    TempFolder folder;
};

TEST_F(ConfigFileWrite, createsMissingFoldersAndKeepsPermissionBits) {
    // Neither "a" nor "b" exists yet: ConfigFile::write makes missing parents, whereas
    // writeFileAtomically throws without them.
    auto fresh = folder / "a/b/settings.json";
    ConfigFile::write("{}", fresh);
    EXPECT_EQ(testing::readFixture(fresh), "{}");

    auto secret = folder / "secret.json";
    testing::writeFixture(secret, "{\"key\": \"old\"}");
    ::chmod(secret.c_str(), 0600);
    ConfigFile::write("{\"key\": \"new\"}", secret);
    EXPECT_EQ(testing::readFixture(secret), "{\"key\": \"new\"}");
    // The mask keeps the permission, set-id and sticky bits and drops any others from the
    // comparison.
    EXPECT_EQ(testing::fileMode(secret) & 07777, 0600u);
}

TEST_F(ConfigFileWrite, writesThroughSymbolicLinksAndKeepsThem) {
    auto real = folder / "dotfiles/claude/settings.json";
    testing::writeFixture(real, "old");
    fs::create_directories(folder / "home/.claude");
    auto link = folder / "home/.claude/settings.json";
    // A relative target counts from the folder that holds the link: two steps up from home/.claude
    // is the temporary folder.
    fs::create_symlink("../../dotfiles/claude/settings.json", link);  // relative
    auto outer = folder / "outer.json";
    fs::create_symlink(link, outer);  // absolute, to another link

    // The write follows outer to link to the real file. Only that last file changes, and both
    // links must still be links.
    ConfigFile::write("new", outer);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(outer)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(testing::readFixture(real), "new");
    EXPECT_EQ(ConfigFile::resolvedTarget(outer, 16), real);
}

TEST_F(ConfigFileWrite, aLinkToAMissingFileCreatesTheTarget) {
    auto link = folder / "settings.json";
    // The link dangles and its target's folder is absent too, so the write has to follow the link
    // before it creates folders. Otherwise it would replace the link or make the wrong parent.
    fs::create_symlink(folder / "elsewhere/real.json", link);
    ConfigFile::write("{}", link);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(testing::readFixture(folder / "elsewhere/real.json"), "{}");
}

TEST_F(ConfigFileWrite, resolvedTargetStopsAfterItsHops) {
    // link0 -> link1 -> ... -> link17 -> file
    testing::writeFixture(folder / "file", "x");
    // Builds eighteen links, link0 to link17, with the last one pointing at the file.
    for (int i = 17; i >= 0; --i) {
        auto next = i == 17 ? fs::path("file") : fs::path("link" + std::to_string(i + 1));
        fs::create_symlink(next, folder / ("link" + std::to_string(i)));
    }
    // Sixteen hops from link0 end at link16, which is itself still a link and is returned as it
    // stands. Reaching the file takes eighteen. The limit also means that links pointing at each
    // other cannot keep the search going.
    EXPECT_EQ(ConfigFile::resolvedTarget(folder / "link0", 16), folder / "link16");
    EXPECT_EQ(ConfigFile::resolvedTarget(folder / "link0", 18), folder / "file");
    EXPECT_EQ(ConfigFile::resolvedTarget(folder / "link0", 0), folder / "link0");
    EXPECT_EQ(ConfigFile::resolvedTarget(folder / "file", 16), folder / "file");
}

TEST_F(ConfigFileWrite, aFailedWriteLeavesTheFileUntouched) {
    testing::writeFixture(folder / "blocker", "I am a file");
    // A regular file stands where a folder is needed, so making the parents fails and must not
    // touch that file.
    EXPECT_ANY_THROW(ConfigFile::write("{}", folder / "blocker/sub/settings.json"));
    EXPECT_EQ(testing::readFixture(folder / "blocker"), "I am a file");

    fs::create_directories(folder / "dir.json");
    // A folder at the target path cannot be replaced by a file; the write fails and the folder
    // stays.
    EXPECT_ANY_THROW(ConfigFile::write("{}", folder / "dir.json"));
    EXPECT_TRUE(fs::is_directory(folder / "dir.json"));
}

class ConfigFileRead : public ::testing::Test {
  protected:
    TempFolder folder;
};

TEST_F(ConfigFileRead, readsTextAndTellsAMissingFileFromOneItCannotRead) {
    testing::writeFixture(folder / "settings.json", "{\"a\": \"\u00e9\"}");
    EXPECT_EQ(ConfigFile::read(folder / "settings.json"), "{\"a\": \"\u00e9\"}");
    // An absent file gives nullopt, but one that exists and cannot be used throws. A caller can
    // thus start a new file in the first case without overwriting somebody's content in the
    // second.
    EXPECT_EQ(ConfigFile::read(folder / "missing.json"), std::nullopt);

    testing::writeFixture(folder / "latin1.json", "{\"a\": \"\xe9\"}");
    fs::create_directories(folder / "folder.json");
    struct Case {
        fs::path path;
        std::string description;
    };
    const Case cases[] = {
        {folder / "latin1.json",
         (folder / "latin1.json").string() + " is not UTF-8 text; refusing to modify it."},
        {folder / "folder.json", (folder / "folder.json").string() +
                                     " exists but could not be read (it is not a regular file); "
                                     "Brimlatch left it as it is."},
    };
    for (const auto& c : cases) {
        try {
            ConfigFile::read(c.path);
            ADD_FAILURE() << "read " << c.path;
        } catch (const ConfigFile::ReadFailure& failure) {
            EXPECT_EQ(failure.description(), c.description);
        }
    }
}

TEST_F(ConfigFileRead, aFIFOAtThePathNeverHoldsTheReader) {
    fs::path fifo = folder / "settings.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The launch policy forces a separate thread. A deferred call would not start until get(), and
    // the timed wait below could not notice a blocked read.
    auto reading = std::async(std::launch::async, [&] {
        try {
            ConfigFile::read(fifo);
            return std::string("read");
        } catch (const ConfigFile::ReadFailure& failure) {
            return failure.description();
        }
    });
    // The future of std::async waits for its task when destroyed, so failing with the reader still
    // stuck would hang the whole test run.
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        // Let the stuck reader go before failing.
        int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "reading a FIFO blocked";
    }
    EXPECT_NE(reading.get().find("is not a regular file"), std::string::npos);
}

TEST_F(ConfigFileRead, aFileWithoutReadPermissionIsAFailure) {
    testing::writeFixture(folder / "settings.json", "{}");
    // With no permission bits the file exists but cannot be opened by an ordinary user.
    fs::permissions(folder / "settings.json", fs::perms::none);
    // Lets the unprivileged child reach the file, so that the denial comes from the file's own
    // mode.
    testing::openToEveryone(folder.path());
    // The lambda's number tells the outcomes apart: 0 for the expected message, 1 when the read
    // went through, 2 when it failed with another text.
    auto code = testing::runUnprivileged([&] {
        try {
            ConfigFile::read(folder / "settings.json");
            return 1;
        } catch (const ConfigFile::ReadFailure& failure) {
            return failure.description().find("exists but could not be read (Permission denied)") !=
                           std::string::npos
                       ? 0
                       : 2;
        }
    });
    // No result means the child could not give up its privileges. Root would read the file in
    // spite of its mode, so the test is skipped.
    if (!code) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace brimlatch
