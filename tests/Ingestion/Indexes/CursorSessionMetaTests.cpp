/*
 * Checks how a session's title is looked up from meta.json files laid out as chats folder, entry
 * folder, session identifier. Each test builds such a tree in a temporary folder and asks for
 * titles by identifier, expecting no value where no usable file exists. The first three tests pass
 * the chats folder themselves; the last passes none, so the folders to search come from the
 * environment and the home folder.
 */
#include "Ingestion/Indexes/CursorSessionMeta.hpp"

#include <gtest/gtest.h>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;

void meta(const fs::path& chats, const std::string& entry, const std::string& id,
          const std::string& json) {
    testing::writeFixture(chats / entry / id / "meta.json", json);
}

TEST(CursorSessionMeta, titleUnderAnyEntryOfTheChatsFolderIsTrimmed) {
    testing::TempFolder chats;
    // An entry folder without the session: the search has to go past it.
    fs::create_directories(chats / "A");
    meta(chats.path(), "B", "s-1", R"({"title":"  Fix the build \n","other":1})");
    EXPECT_EQ(CursorSessionMeta::title("s-1", chats.path()), "Fix the build");
    EXPECT_EQ(CursorSessionMeta::title("s-2", chats.path()), std::nullopt);
    EXPECT_EQ(CursorSessionMeta::title("s-1", chats / "missing"), std::nullopt);
}

TEST(CursorSessionMeta, unusableMetaFilesArePassedOver) {
    testing::TempFolder chats;
    meta(chats.path(), "A", "s", R"({"title":7})");
    meta(chats.path(), "B", "s", R"({"title":"   "})");
    meta(chats.path(), "C", "s", "not json");
    meta(chats.path(), "D", "s", R"(["title"])");
    EXPECT_EQ(CursorSessionMeta::title("s", chats.path()), std::nullopt);
    // The four unusable files stay in place, so finding E shows that none of them ends the search.
    meta(chats.path(), "E", "s", R"({"title":"Found"})");
    EXPECT_EQ(CursorSessionMeta::title("s", chats.path()), "Found");
}

TEST(CursorSessionMeta, identifierMustNameOneFolder) {
    testing::TempFolder root;
    auto chats = root / "chats";
    // Files an escaping identifier would reach.
    testing::writeFixture(root / "meta.json", R"({"title":"parent"})");
    testing::writeFixture(chats / "meta.json", R"({"title":"chats"})");
    meta(chats, "A", "x", R"({"title":"x"})");
    testing::writeFixture(chats / "A/x/y/meta.json", R"({"title":"deeper"})");
    // Joined below chats/A, ".." would reach the file titled "chats" and "x/y" the one titled
    // "deeper". The explicit length 3 keeps the NUL inside the last string; cut at the NUL, it
    // would read as the existing "x".
    for (const std::string& id :
         std::vector<std::string>{"..", ".", "", "x/y", "../x", std::string("x\0y", 3)}) {
        EXPECT_EQ(CursorSessionMeta::title(id, chats), std::nullopt) << id;
    }
}

TEST(CursorSessionMeta, chatsFoldersAreSearchedInOrderAndOnce) {
    testing::TempHome home;
    testing::ScopedEnvironment environment;
    // The folder "cursor" under the second variable's value is this same folder, so both variables
    // lead to one place.
    environment.set("CURSOR_CONFIG_DIR", (home / "config/cursor").string());
    environment.set("XDG_CONFIG_HOME", (home / "config").string());
    meta(home / "config/cursor/chats", "A", "both", R"({"title":"from config"})");
    meta(home / ".cursor/chats", "A", "both", R"({"title":"from home"})");
    meta(home / ".cursor/chats", "A", "second", R"({"title":"only home"})");
    // The session exists in both trees, and the configured folder wins over the one under the home
    // folder.
    EXPECT_EQ(CursorSessionMeta::title("both"), "from config");
    EXPECT_EQ(CursorSessionMeta::title("second"), "only home");
    EXPECT_EQ(CursorSessionMeta::title("none"), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
