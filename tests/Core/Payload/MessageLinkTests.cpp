/*
 * Tests how a link's URL becomes a local file, an external address or nothing, and how paths are
 * spotted in prose. candidatePaths and withoutLineSuffix work on text alone; resolve is run
 * against files in a temporary folder, with a callback that says which URLs another application
 * handles. PathLinks::find returns ranges of the text with a URL for each. Its kind callback
 * answers true for a folder, false for another existing path and nullopt for nothing there, which
 * lets tests run it without a disk.
 */
#include <gtest/gtest.h>

#include "Core/Payload/MessageLink.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::TempFolder;
using testing::TempHome;

MessageLink local(std::string path, bool isDirectory = false) {
    return MessageLink{MessageLink::Local{std::move(path), isDirectory}};
}
const MessageLink kUnresolvable{MessageLink::Unresolvable{}};

// Refuses each URL, so resolve has to look for a file.
bool noHandler(std::string_view) {
    return false;
}

TEST(MessageLink, CandidatePaths) {
    using V = std::vector<std::string>;
    // A relative path has candidates only when the folder is absolute. If the path starts with the
    // folder's own last name, a second candidate drops the doubled part: proj/x in /a/proj gives
    // /a/proj/proj/x first, then /a/proj/x. The order matters because it is compared.
    struct Case {
        const char* path;
        std::optional<std::string> folder;
        V candidates;
    } cases[] = {
        {"", "/a", {}},
        {"~", "/a", {"/home/u"}},
        {"~/notes/../x.md", std::nullopt, {"/home/u/x.md"}},
        {"/abs//./p/", std::nullopt, {"/abs/p"}},
        {"src/x.ts", std::nullopt, {}},
        {"src/x.ts", "rel/folder", {}},
        {"src/x.ts", "/a/proj", {"/a/proj/src/x.ts"}},
        {"proj/x", "/a/proj", {"/a/proj/proj/x", "/a/proj/x"}},
        {"proj/x", "/a/proj/", {"/a/proj/proj/x", "/a/proj/x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageLink::candidatePaths(c.path, c.folder, "/home/u"), c.candidates) << c.path;
    }
}

TEST(MessageLink, LineSuffixes) {
    // A suffix is one number, a range with a hyphen or en dash, or two numbers. No more than two
    // are taken, so "x:1:2:3" keeps "x:1". A suffix with no path before it, as in ":12", is not
    // removed.
    struct Case {
        const char* path;
        std::optional<std::string> shorter;
    } cases[] = {
        {"x.ts:12", "x.ts"},      {"x.ts:12-14", "x.ts"}, {"x.ts:12\u201314", "x.ts"},
        {"x.ts:12:5", "x.ts"},    {":12", std::nullopt},  {"x.ts", std::nullopt},
        {"x.ts:a", std::nullopt}, {"x:1:2:3", "x:1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageLink::withoutLineSuffix(c.path), c.shorter) << c.path;
}

TEST(MessageLink, ResolvesAgainstTheFileSystem) {
    TempFolder root;
    std::string project = (root / "proj").string();
    testing::writeFixture(root / "proj/src/main.ts", "x");
    // This file's real name ends like a line suffix, so it shows whether the full name is tried
    // before the shortened one.
    testing::writeFixture(root / "proj/odd.ts:3", "x");
    testing::writeFixture(root / "proj/My Notes/a.md", "x");
    std::string folder = project;

    // A fragment such as "#L3" and a line suffix are both shed before the file is found. "%20" is
    // decoded, but "%2N" is no valid escape and makes the link unresolvable. main.ts lies only
    // under src, so asking for it at the top finds nothing: there is no search by name.
    struct Case {
        std::string url;
        MessageLink expected;
    } cases[] = {
        {"src/main.ts", local(project + "/src/main.ts")},
        {"src/main.ts:12", local(project + "/src/main.ts")},
        {"src/main.ts:12-14#L3", local(project + "/src/main.ts")},
        {"proj/src/main.ts", local(project + "/src/main.ts")},
        {"odd.ts:3", local(project + "/odd.ts:3")},  // the longer form exists and wins
        {"src", local(project + "/src", true)},
        {"file://" + project + "/My%20Notes/a.md", local(project + "/My Notes/a.md")},
        {"My%20Notes/a.md", local(project + "/My Notes/a.md")},
        {"My%2Notes/a.md", kUnresolvable},
        {"src/missing.ts", kUnresolvable},
        {"main.ts:12", kUnresolvable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageLink::resolve(c.url, folder, "/home/u", noHandler), c.expected) << c.url;
    }
    // A relative path needs an absolute folder.
    EXPECT_EQ(MessageLink::resolve("src/main.ts", std::nullopt, "/home/u", noHandler),
              kUnresolvable);
    EXPECT_EQ(MessageLink::resolve("src/main.ts", "proj", "/home/u", noHandler), kUnresolvable);
}

TEST(MessageLink, HandledSchemesAreExternal) {
    auto handles = [](std::string_view url) { return url.starts_with("https:"); };
    EXPECT_EQ(MessageLink::resolve("https://example.org/a", "/", "/h", handles),
              (MessageLink{MessageLink::External{"https://example.org/a"}}));
    TempFolder root;
    // The fallback to a path needs a real file, so this must exist before resolve is called.
    testing::writeFixture(root / "main.ts", "x");
    // A scheme nobody handles is tried as a path: "main.ts:12" reads as a scheme.
    EXPECT_EQ(MessageLink::resolve("main.ts:12", root.path().string(), "/h", handles),
              local((root / "main.ts").string()));
    // "file" is never handed to another application.
    EXPECT_EQ(MessageLink::resolve("file:///nonexistent/x", "/", "/h",
                                   [](std::string_view) { return true; }),
              kUnresolvable);
}

TEST(PathLinks, FindsExistingPathsInProse) {
    // find is passed no home folder, so "~/notes.md" depends on this temporary home being in place
    // first.
    TempHome home;
    testing::writeFixture(home / "notes.md", "x");
    TempFolder root;
    std::string folder = root.path().string();
    testing::writeFixture(root / "src/app.ts", "x");
    testing::writeFixture(root / "a/b", "x");

    // The last four paths must give no link: one does not exist, one is inside a web address, and
    // the others name nothing in the folder.
    std::string text =
        "See src/app.ts:12. Also ~/notes.md, a/b and src/none.ts; "
        "https://host/src/app.ts and xsrc/app.ts and app.ts.";
    auto links = PathLinks::find(text, folder);
    ASSERT_EQ(links.size(), 3u);
    // end is one past the last character. The full stop after ":12" closes the sentence and stays
    // outside the link.
    EXPECT_EQ(text.substr(links[0].begin, links[0].end - links[0].begin), "src/app.ts:12");
    EXPECT_EQ(links[0].url, "src/app.ts:12");
    EXPECT_EQ(text.substr(links[1].begin, links[1].end - links[1].begin), "~/notes.md");
    EXPECT_EQ(text.substr(links[2].begin, links[2].end - links[2].begin), "a/b");

    EXPECT_TRUE(PathLinks::find("src/app.ts", std::nullopt).empty());
    // The callback reports an existing file, yet a lone "/x" is not linked.
    EXPECT_TRUE(PathLinks::find("/x", "/", [](const std::string&) { return false; }).empty());
}

TEST(PathLinks, StopsAfterTwentyFourMatches) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "/p/f" + std::to_string(i) + " ";
    int asked = 0;
    // Answering false means the path exists as a file, so each path asked about becomes a match.
    auto everything = [&](const std::string&) -> std::optional<bool> {
        ++asked;
        return false;
    };
    auto links = PathLinks::find(text, "/", everything);
    EXPECT_EQ(links.size(), 24u);
    // Thirty paths are offered but only 24 are asked about, so the scan itself stops at the limit;
    // the list is not cut afterwards.
    EXPECT_EQ(asked, 24);
}

TEST(PathLinks, UsesTheKindTestOnStandardizedPaths) {
    std::vector<std::string> asked;
    auto kind = [&](const std::string& path) -> std::optional<bool> {
        asked.push_back(path);
        if (path == "/w/docs")
            return true;
        return std::nullopt;
    };
    auto links = PathLinks::find("look in docs/./ and a/b:3", "/w", kind);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, "docs/");  // the trailing "." is punctuation
    // "a/b:3" is asked about in full first and then without its line suffix. Both answers are
    // nullopt, so it gives no link.
    EXPECT_EQ(asked, (std::vector<std::string>{"/w/docs", "/w/a/b:3", "/w/a/b"}));
}

}  // namespace
}  // namespace brimlatch
