// The sweep of retired agents' settings files, end to end on real files: what
// goes, what stays, and that one bad file never stops the others.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "tests/Shared/Paths/FakeLoginShell.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string ourHandler =
    R"({"type": "command", "command": "\"/home/u/Library/Application Support/Brimlatch/bin/spindrel\" --engine kiro"})";
const std::string theirHandler = R"({"type": "command", "command": "notify-send done"})";

TEST(RetiredHookSweep, eachFileIsSweptOnItsOwnAndOnlyOurEntriesGo) {
    testing::TempHome home;
    testing::FakeLoginShell shell;
    // .trae: unreadable (a folder where the file should be).
    fs::create_directories(home / ".trae/settings.json");
    // .kiro: JSON with comments, our entry beside the user's own.
    const std::string kiro =
        "{\n  // my editor settings\n  \"theme\": \"dark\",\n  \"hooks\": {\"Stop\": [{\"hooks\": "
        "[" +
        ourHandler + ", " + theirHandler + "]}]}\n}\n";
    testing::writeFixture(home / ".kiro/settings.json", kiro);
    // .zcode: a comment inside "hooks" makes the rewrite refuse.
    const std::string zcode =
        "{\"hooks\": {\n  // keep\n  \"Stop\": [{\"hooks\": [" + ourHandler + "]}]}}";
    testing::writeFixture(home / ".zcode/settings.json", zcode);
    // .mimo: only our entries, with a backup already there.
    testing::writeFixture(home / ".mimo/settings.json",
                          "{\"hooks\": {\"Stop\": [{\"hooks\": [" + ourHandler + "]}]}, \"x\": 1}");
    testing::writeFixture(home / ".mimo/settings.json.brimlatch.bak", "old backup");

    auto changed = HookCleanup::stripRetiredConfigs();
    EXPECT_EQ(changed,
              (std::vector<fs::path>{home / ".kiro/settings.json", home / ".mimo/settings.json"}));

    auto kiroAfter = testing::readFixture(home / ".kiro/settings.json");
    EXPECT_NE(kiroAfter.find("// my editor settings"), std::string::npos);
    auto kiroSettings = json::parse(JSONCDocument(kiroAfter).masked());
    EXPECT_EQ(kiroSettings["theme"], "dark");
    EXPECT_EQ(kiroSettings["hooks"]["Stop"][0]["hooks"], json::array({json::parse(theirHandler)}));
    EXPECT_FALSE(fs::exists(home / ".kiro/settings.json.brimlatch.bak"))
        << "no backup is started for a retired agent";

    EXPECT_EQ(testing::readFixture(home / ".zcode/settings.json"), zcode);
    EXPECT_EQ(json::parse(testing::readFixture(home / ".mimo/settings.json")), (json{{"x", 1}}));
    EXPECT_NE(testing::readFixture(home / ".mimo/settings.json.brimlatch.bak"), "old backup");

    EXPECT_TRUE(HookCleanup::stripRetiredConfigs().empty()) << "a second sweep changes nothing";
}

TEST(RetiredHookSweep, aNestedSweepInsideTheHookLockDoesNotWaitOnItself) {
    testing::TempHome home;
    testing::FakeLoginShell shell;
    testing::writeFixture(home / ".trae/settings.json",
                          "{\"hooks\": {\"Stop\": [{\"hooks\": [" + ourHandler + "]}]}}");
    auto changed = HookCleanup::withLock(
        [] { return HookCleanup::withLock([] { return HookCleanup::stripRetiredConfigs(); }); });
    ASSERT_TRUE(changed && *changed);
    EXPECT_EQ(**changed, std::vector<fs::path>{home / ".trae/settings.json"});
    EXPECT_FALSE(fs::exists(home / ".trae/settings.json")) << "left empty without a backup";
}

}  // namespace
}  // namespace brimlatch
