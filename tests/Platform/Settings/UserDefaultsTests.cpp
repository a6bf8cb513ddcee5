/*
 * Exercises a store of settings that keeps its own values apart from registered defaults,
 * announces changes and saves to a JSON file. A read goes from the stored value to the registered
 * default to the caller's fallback. No test calls a save: a setter writes through, so a second
 * store on the same path, or a plain read of the file, shows the result. Tests that touch the disk
 * make a TempHome first and ask for the standard path afterwards, because that path lies beneath
 * the temporary home.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <thread>
#include <vector>

#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

using brimlatch::UserDefaults;
using brimlatch::testing::fileMode;
using brimlatch::testing::readFixture;
using brimlatch::testing::TempHome;
using brimlatch::testing::writeFixture;
using nlohmann::json;

TEST(UserDefaults, TypedReadsFallBackOnMissingOrMistypedValues) {
    UserDefaults defaults;
    defaults.registerDefaults({{"panelHome", "notch"}, {"volume", 0.5}});
    defaults.set("count", 3);
    defaults.set("flag", "yes");  // wrong type for a Boolean read

    // A registered default answers reads but does not count as a stored value, hence the false
    // from hasValue just below.
    EXPECT_EQ(defaults.string("panelHome"), "notch");
    EXPECT_FALSE(defaults.hasValue("panelHome"));
    EXPECT_DOUBLE_EQ(defaults.real("volume"), 0.5);
    EXPECT_EQ(defaults.integer("count"), 3);
    // A stored integer widens to a real, 3 to 3.0, while the string "yes" below is not turned into
    // a Boolean, so the fallback passed in decides the answer both times.
    EXPECT_DOUBLE_EQ(defaults.real("count"), 3.0);
    EXPECT_TRUE(defaults.boolean("flag", true));
    EXPECT_FALSE(defaults.boolean("flag", false));
    EXPECT_EQ(defaults.optionalString("missing"), std::nullopt);

    defaults.setString("panelHome", "left");
    EXPECT_EQ(defaults.string("panelHome"), "left");
    // Removing the stored "left" uncovers the registered "notch" again.
    defaults.remove("panelHome");
    EXPECT_EQ(defaults.string("panelHome"), "notch");
}

TEST(UserDefaults, ChangeSignalFiresOnlyForEffectiveChangesOfTheObservedKey) {
    UserDefaults defaults;
    defaults.registerDefaults({{"sound", true}});
    std::vector<std::string> changed;
    int soundChanges = 0;
    auto all = defaults.changed().connect([&](const std::string& key) { changed.push_back(key); });
    auto one = defaults.observe("sound", [&] { ++soundChanges; });

    defaults.setBoolean("sound", true);  // same as the default: no change seen
    defaults.setBoolean("sound", false);
    defaults.setInteger("other", 1);
    defaults.remove("sound");  // back to the default true
    defaults.remove("never-set");

    // Five calls give three signals: true to false, the new "other", and false back to true by
    // removal. The observer bound to "sound" skips "other" and counts two.
    EXPECT_EQ(changed, (std::vector<std::string>{"sound", "other", "sound"}));
    EXPECT_EQ(soundChanges, 2);
}

TEST(UserDefaults, PersistsAtomicallyAndReadsBack) {
    TempHome home;
    const auto file = UserDefaults::standardFile();
    EXPECT_EQ(file, home / "Library/Preferences/app.brimlatch.Brimlatch.json");
    {
        UserDefaults defaults(file);
        defaults.setString("panelHome", "right");
        defaults.set("machines", json::array({"a", "b"}));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("panelHome"), "right");
    EXPECT_EQ(*reread.value("machines"), json::array({"a", "b"}));
    EXPECT_EQ(fileMode(file), 0600u);
    // The folders it had to make are private too.
    EXPECT_EQ(fileMode(home / "Library/Preferences"), 0700u);
    EXPECT_EQ(fileMode(home / "Library"), 0700u);
    // No temporary files are left beside it.
    size_t entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(UserDefaults, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    TempHome home;
    const auto file = UserDefaults::standardFile();
    // Three kinds of damage: an object cut short, valid JSON whose root is an array, and bytes
    // that are not UTF-8.
    for (const char* damaged : {"{\"panelHome\": \"ri", "[1, 2]", "\xff\xfe"}) {
        SCOPED_TRACE(damaged);
        // Drops the copy left by the round before, so the one checked below must come from this
        // round. In the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(std::filesystem::path(file.string() + ".unreadable"));
        writeFixture(file, damaged);
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.string("panelHome", "notch"), "notch");
        EXPECT_EQ(readFixture(file), damaged);  // reading alone changes nothing
        defaults.setString("panelHome", "left");
        EXPECT_EQ(readFixture(file.string() + ".unreadable"), damaged);
        EXPECT_EQ(json::parse(readFixture(file))["panelHome"], "left");
    }
}

TEST(UserDefaults, FailedWriteKeepsTheOldFileAndReportsIt) {
    TempHome home;
    const auto file = UserDefaults::standardFile();
    UserDefaults defaults(file);
    defaults.setString("a", "1");
    {
        // A value of 100 characters cannot fit in 8 bytes. The limit ends with this block, so the
        // save of "3" can succeed and clear the error.
        brimlatch::testing::FileSizeLimit limit(8);  // the disk "fills up" mid-write
        defaults.setString("a", std::string(100, 'x'));
    }
    EXPECT_TRUE(defaults.lastWriteError().has_value());
    EXPECT_EQ(json::parse(readFixture(file))["a"], "1");
    defaults.setString("a", "3");
    EXPECT_FALSE(defaults.lastWriteError().has_value());
}

TEST(UserDefaults, AValueThatIsNotUTF8NeverStopsLaterChangesFromSaving) {
    TempHome home;
    const auto file = UserDefaults::standardFile();
    {
        UserDefaults defaults(file);
        defaults.setString("lastFolder", "/home/me/caf\xe9");  // a Latin-1 path from outside
        defaults.setString("panelHome", "left");
        EXPECT_FALSE(defaults.lastWriteError().has_value()) << *defaults.lastWriteError();
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("panelHome"), "left");
    // The lone byte E9 is not valid UTF-8 and comes back as EF BF BD, the encoding of the
    // replacement character U+FFFD.
    EXPECT_EQ(reread.string("lastFolder"), "/home/me/caf\xEF\xBF\xBD");
}

TEST(UserDefaults, AnOlderFilesWiderModeIsNarrowedAtItsNextSave) {
    TempHome home;
    const auto file = UserDefaults::standardFile();
    writeFixture(file, "{\"panelHome\": \"right\"}");
    // Set outright, so the starting mode does not hang on the umask of the test run.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    UserDefaults defaults(file);
    EXPECT_EQ(fileMode(file), 0644u) << "reading alone changes nothing";
    defaults.setString("panelHome", "left");
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(json::parse(readFixture(file))["panelHome"], "left");
}

TEST(UserDefaults, ListsItsOwnKeysButNotDefaults) {
    UserDefaults defaults;
    defaults.registerDefaults({{"b", 1}});
    defaults.setInteger("c", 1);
    defaults.setInteger("a", 1);
    // The list is sorted, not in order of insertion: "c" was set before "a".
    EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"a", "c"}));
}

TEST(UserDefaults, ChangesMadeOnAWorkerThreadAreAnnouncedOnTheMainActor) {
    // Declared before the store and the connection, so it is destroyed after them; the observer
    // refers to it.
    brimlatch::testing::ManualMainActor actor;
    UserDefaults defaults;
    std::vector<bool> seenOnMain;
    auto connection =
        defaults.observe("probe", [&] { seenOnMain.push_back(actor.isMainThread()); });
    std::thread worker([&] { defaults.setBoolean("probe", true); });
    // After the join the worker's write is complete, yet its signal waits until runPending
    // delivers it on this thread.
    worker.join();
    EXPECT_TRUE(defaults.boolean("probe"));  // the value itself is there at once
    EXPECT_TRUE(seenOnMain.empty());
    actor.runPending();
    EXPECT_EQ(seenOnMain, std::vector<bool>{true});
}
