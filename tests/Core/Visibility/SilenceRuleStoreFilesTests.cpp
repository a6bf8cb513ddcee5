// The silence store's two files on disk: who may read them, bytes that are
// not UTF-8, and files that exist but cannot be read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Session/Session.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/Unprivileged.hpp"

using namespace brimlatch;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Gives each test a temporary home and a separate folder for the files, so no saved rules of the
// real user are read or changed.
class SilenceRuleStoreFilesTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::TempHome home;
    brimlatch::testing::TempFolder folder;

    static SilenceRule promptRule(std::string pattern) {
        // Values go in by position, so this depends on the order of the members in SilenceRule.
        return SilenceRule{UUID::random(),
                           SilenceRule::Field::prompt,
                           SilenceRule::Match::contains,
                           std::move(pattern),
                           true,
                           {},
                           {}};
    }
    static Session session(const std::string& id, const std::string& cwd) {
        Session made;
        made.id = id;
        made.cwd = cwd;
        return made;
    }
};

}  // namespace

TEST_F(SilenceRuleStoreFilesTest, FilesAndTheFolderTheyCreateAreTheUsersAlone) {
    // Under this mask, files opened with the usual modes would get 0644 and folders 0755. The
    // tighter modes below therefore have to come from the store itself.
    brimlatch::testing::ScopedUmask mask(022);
    auto support = folder / "Application Support/Brimlatch";
    SilenceRuleStore store(support / "silence-rules.json");
    // Adding a rule writes the first file and hiding a session writes the second, so both calls
    // are needed before the modes can be checked.
    store.add(promptRule("secret project"));
    store.hide(session("claude:1", "/work/secret"), "Secret plans");
    EXPECT_EQ(brimlatch::testing::fileMode(support), 0700u);
    EXPECT_EQ(brimlatch::testing::fileMode(folder / "Application Support"), 0700u);
    EXPECT_EQ(brimlatch::testing::fileMode(store.persistenceURL()), 0600u);
    EXPECT_EQ(brimlatch::testing::fileMode(store.hiddenURL()), 0600u);
}

TEST_F(SilenceRuleStoreFilesTest, ABadByteNeitherStopsASaveNorSplitsMemoryFromTheFile) {
    auto file = folder / "rules.json";
    {
        SilenceRuleStore store(file);
        // Single bytes such as \xe9 and \xff are not valid UTF-8 here, and the JSON library throws
        // by default when it dumps them. The store replaces each with U+FFFD in memory as well,
        // which is why the reloaded list can equal the one held.
        ASSERT_NO_THROW(store.hide(session("claude:1", "/work/caf\xe9"), "caf\xe9 \xff title"));
        ASSERT_EQ(store.hiddenSessions().size(), 1u);
        EXPECT_EQ(store.hiddenSessions()[0].title, "caf\uFFFD \uFFFD title");
        ASSERT_NO_THROW(store.add(promptRule("bad \xfe byte")));
        ASSERT_TRUE(fs::exists(store.hiddenURL()));

        SilenceRuleStore reloaded(file);
        EXPECT_EQ(reloaded.hiddenSessions(), store.hiddenSessions());
        EXPECT_EQ(reloaded.customRules().size(), 1u);
    }
}

TEST_F(SilenceRuleStoreFilesTest, AFileThatCannotBeReadIsKeptAsideBeforeItIsReplaced) {
    auto file = folder / "rules.json";
    {
        SilenceRuleStore store(file);
        store.add(promptRule("mine"));
        store.hide(session("claude:1", "/work"), "Mine");
    }
    const fs::path hidden = fs::path(file.string() + ".hidden");
    const std::string rules = brimlatch::testing::readFixture(file);
    const std::string hiddenText = brimlatch::testing::readFixture(hidden);
    // Takes the owner's own right to read away too. Root would still get through, hence the
    // unprivileged run below.
    fs::permissions(file, fs::perms::none);
    fs::permissions(hidden, fs::perms::none);
    brimlatch::testing::openToEveryone(folder.path());

    // The result comes back as a code: 1 means something was loaded from files that should not be
    // readable.
    auto code = brimlatch::testing::runUnprivileged([&] {
        SilenceRuleStore store(file);
        if (!store.customRules().empty() || !store.hiddenSessions().empty())
            return 1;
        store.add(promptRule("new"));
        store.hide(session("claude:2", "/elsewhere"), "New");
        return 0;
    });
    if (!code) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    ASSERT_EQ(*code, 0);
    // Opens the kept files again so that their contents can be compared with the texts read
    // before.
    fs::permissions(file.string() + ".unreadable", fs::perms(0600));
    fs::permissions(hidden.string() + ".unreadable", fs::perms(0600));
    EXPECT_EQ(brimlatch::testing::readFixture(file.string() + ".unreadable"), rules);
    EXPECT_EQ(brimlatch::testing::readFixture(hidden.string() + ".unreadable"), hiddenText);
    // Two presets and the new rule; "mine" is in the kept file and is not merged back.
    EXPECT_EQ(json::parse(brimlatch::testing::readFixture(file)).size(), 3u);
}
