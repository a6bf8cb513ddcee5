/*
 * Fixes what the settings code answers for whatever a key may hold, and what it writes back. The
 * reader and edge position tests hand their own UserDefaults to AppSettings, so nothing carries
 * over from one to the next. The placement fixture instead installs its store as the standard one,
 * because migratePlacement receives only the screens and a test for built-in displays. The
 * retention test needs no store: it checks enum value, stored text and duration against one table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/FinishedSessionRetention.hpp"
#include "Platform/Settings/UserDefaults.hpp"

using namespace brimlatch;
using nlohmann::json;

namespace {

// What every shared reader answers for one stored value; nothing stored
// when `stored` is null.
struct Reading {
    std::string name;
    json stored;
    PanelHome panelHome;
    EdgeSidePreference edgeSide;
    SessionFilter sessionFilter;
    // One expectation covers all four on/off readers, so a row can hold only if they treat the
    // value alike.
    bool onOff;
};

}  // namespace

TEST(AppSettings, EveryReaderOverStoredValues) {
    using enum PanelHome;
    const auto automatic = EdgeSidePreference::automatic;
    const auto all = SessionFilter::all;
    // Text settings match the exact stored text: "Edge", " left" and "UNREAD" fall back to notch,
    // automatic and all. The on/off readers go off only for false and the number 0. Text and
    // arrays leave them at their default of on, which is why even the text "false" reads as on.
    const std::vector<Reading> rows = {
        {"absent", nullptr, notch, automatic, all, true},
        {"true", true, notch, automatic, all, true},
        {"false", false, notch, automatic, all, false},
        {"number 0 is off", 0, notch, automatic, all, false},
        {"number 1 is on", 1, notch, automatic, all, true},
        {"number 7 is on", 7, notch, automatic, all, true},
        {"the text \"true\"", "true", notch, automatic, all, true},
        {"the text \"false\" is still on", "false", notch, automatic, all, true},
        {"an array", json::array({false}), notch, automatic, all, true},
        {"\"edge\"", "edge", edge, automatic, all, true},
        {"\"Edge\" differs in case", "Edge", notch, automatic, all, true},
        {"\"notch\"", "notch", notch, automatic, all, true},
        {"\"right\"", "right", notch, EdgeSidePreference::right, all, true},
        {"\"left\"", "left", notch, EdgeSidePreference::left, all, true},
        {"\"auto\"", "auto", notch, automatic, all, true},
        {"\" left\" with a space", " left", notch, automatic, all, true},
        {"\"unread\"", "unread", notch, automatic, SessionFilter::unread, true},
        {"\"UNREAD\"", "UNREAD", notch, automatic, all, true},
    };
    // The name travels with each function pointer because the pointer alone would not tell which
    // reader failed.
    const std::vector<std::pair<const char*, bool (*)(const UserDefaults&)>> onOffReaders = {
        {"edgeHotKey", AppSettings::edgeHotKey},
        {"respectsFocus", AppSettings::respectsFocus},
        {"showsBarLine", AppSettings::showsBarLine},
        {"showsBranchChip", AppSettings::showsBranchChip},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults defaults;
        // The same value goes under all seven keys, so each row also tests the readers it is not
        // meant for: "edge" moves the panel home but must leave the edge side, filter and switches
        // at their defaults.
        for (const char* key : {"panelHome", "edgeSide", "sessionFilter", "edgeHotKey",
                                "respectsFocus", "showsBarLine", "showsBranchChip"}) {
            if (!row.stored.is_null()) {
                defaults.set(key, row.stored);
            }
        }
        EXPECT_EQ(AppSettings::panelHome(defaults), row.panelHome);
        EXPECT_EQ(AppSettings::edgeSide(defaults), row.edgeSide);
        EXPECT_EQ(AppSettings::sessionFilter(defaults), row.sessionFilter);
        for (const auto& [name, reader] : onOffReaders) {
            EXPECT_EQ(reader(defaults), row.onOff) << name;
        }
    }
}

// respectsFocus goes off through a registered default and showsBarLine through a stored value. The
// other two readers stay on, which shows that neither change leaks to another key.
TEST(AppSettings, ReadersTakeRegisteredDefaultsAndOnlyTheirOwnKey) {
    UserDefaults defaults;
    defaults.registerDefaults({{"respectsFocus", false}});
    defaults.setBoolean("showsBarLine", false);
    EXPECT_FALSE(AppSettings::respectsFocus(defaults));
    EXPECT_FALSE(AppSettings::showsBarLine(defaults));
    EXPECT_TRUE(AppSettings::showsBranchChip(defaults));
    EXPECT_TRUE(AppSettings::edgeHotKey(defaults));
    // A registered default answers reads but is not a stored key, so respectsFocus is missing from
    // this list.
    EXPECT_TRUE(defaults.keys() == std::vector<std::string>{"showsBarLine"});
}

// The dictionary is read as a whole: with "0.7" or true under "right", even the valid 0.5 under
// "left" reads as absent. An integer such as 1 is still a number and comes back as 1.0.
TEST(AppSettings, EdgePositions) {
    struct Row {
        std::string name;
        json stored;
        std::optional<double> left;
        std::optional<double> right;
    };
    const std::vector<Row> rows = {
        {"absent", nullptr, std::nullopt, std::nullopt},
        {"numbers", {{"left", 0.25}, {"right", 1}}, 0.25, 1.0},
        {"one entry", {{"left", 0.5}}, 0.5, std::nullopt},
        {"one text value spoils every entry",
         {{"left", 0.5}, {"right", "0.7"}},
         std::nullopt,
         std::nullopt},
        {"one Boolean value spoils every entry",
         {{"left", 0.5}, {"right", true}},
         std::nullopt,
         std::nullopt},
        {"not a dictionary", json::array({0.5}), std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults defaults;
        if (!row.stored.is_null()) {
            defaults.set("edgePositions", row.stored);
        }
        EXPECT_EQ(AppSettings::edgePosition("left", defaults), row.left);
        EXPECT_EQ(AppSettings::edgePosition("right", defaults), row.right);
    }
}

// Positions are limited to the range 0 to 1 when written, so 1.7 is stored as 1 and -0.2 as 0,
// while the ends themselves stay as they are.
TEST(AppSettings, SettingAnEdgePositionClampsAndKeepsOtherScreens) {
    struct Row {
        double given;
        double stored;
    };
    for (const auto& row :
         std::vector<Row>{{1.7, 1}, {-0.2, 0}, {0, 0}, {1, 1}, {0.4, 0.4}, {-0.0, 0}}) {
        SCOPED_TRACE(row.given);
        UserDefaults defaults;
        defaults.set("edgePositions", {{"other", 0.3}});
        AppSettings::setEdgePosition(row.given, "screen", defaults);
        // The whole dictionary is compared, so losing "other" fails as surely as a wrong "screen".
        // The JSON library turns a list of pairs that each begin with a string into an object, not
        // an array.
        EXPECT_EQ(*defaults.value("edgePositions"), json({{"other", 0.3}, {"screen", row.stored}}));
    }
}

// The text under "b" makes the old dictionary unreadable, so the write starts from an empty one.
// The valid 0.5 under "a" is dropped with it.
TEST(AppSettings, SettingAnEdgePositionReplacesAnUnreadableDictionary) {
    UserDefaults defaults;
    defaults.set("edgePositions", {{"a", 0.5}, {"b", "text"}});
    AppSettings::setEdgePosition(0.6, "c", defaults);
    EXPECT_EQ(*defaults.value("edgePositions"), json({{"c", 0.6}}));
    EXPECT_EQ(AppSettings::edgePosition("c", defaults), 0.6);
    EXPECT_EQ(AppSettings::edgePosition("a", defaults), std::nullopt);
}

namespace {

// The standard store is a pointer to this fixture's member. The constructor body runs once
// `defaults` exists and the destructor body runs before it is destroyed, so the pointer is cleared
// while its target is still alive.
class PlacementMigration : public ::testing::Test {
  protected:
    UserDefaults defaults;
    PlacementMigration() { UserDefaults::installStandard(&defaults); }
    ~PlacementMigration() override { UserDefaults::installStandard(nullptr); }

    // Two displays count as built-in so that a row can test which of them wins.
    static bool builtIn(DisplayID display) { return display == 1 || display == 5; }
};

}  // namespace

TEST_F(PlacementMigration, OnlyABuiltInOnlyChoiceBecomesTheBuiltInDisplay) {
    using Screen = AppSettings::PlacementScreen;
    const Screen external{7, "EXTERNAL-UUID"};
    const Screen laptop{1, "LAPTOP-UUID"};
    const Screen secondBuiltIn{5, "SECOND-UUID"};
    struct Row {
        std::string name;
        std::optional<std::string> stored;
        std::vector<Screen> screens;
        std::optional<std::string> after;
    };
    // Only the exact text "builtInOnly" is rewritten, to "display:" plus the screen's identity.
    // The first built-in screen in list order decides: if it has no identity the setting stays as
    // it was, even with the laptop next in line. A screen without a display number is passed over
    // and the search goes on.
    const std::vector<Row> rows = {
        {"only an external screen", "builtInOnly", {external}, "builtInOnly"},
        {"built-in attached", "builtInOnly", {external, laptop}, "display:LAPTOP-UUID"},
        {"the first built-in in order",
         "builtInOnly",
         {secondBuiltIn, laptop},
         "display:SECOND-UUID"},
        {"a built-in screen without identity",
         "builtInOnly",
         {Screen{1, std::nullopt}, laptop},
         "builtInOnly"},
        {"a screen without a display is skipped",
         "builtInOnly",
         {Screen{std::nullopt, "NONE"}, laptop},
         "display:LAPTOP-UUID"},
        {"no screens", "builtInOnly", {}, "builtInOnly"},
        {"letter case differs", "BuiltInOnly", {laptop}, "BuiltInOnly"},
        {"all displays", std::nullopt, {laptop}, std::nullopt},
        {"last clicked", "lastClicked", {laptop}, "lastClicked"},
        {"already a display", "display:X", {laptop}, "display:X"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The store lasts for all rows, so the last result has to go first. Otherwise the "all
        // displays" row, which stores nothing, would find the text left by the row before it.
        defaults.remove("displayMode");
        if (row.stored) {
            defaults.setString("displayMode", *row.stored);
        }
        AppSettings::migratePlacement(row.screens, builtIn);
        EXPECT_EQ(defaults.optionalString("displayMode"), row.after);
    }
}

TEST(FinishedSessionRetention, StoredTextsAndDurations) {
    using enum FinishedSessionRetention;
    using std::chrono::seconds;
    struct Row {
        FinishedSessionRetention value;
        std::string text;
        std::optional<seconds> duration;
    };
    // The rows stand in the same order as allFinishedSessionRetentions, which the loop compares
    // index by index. "forever" has no duration at all, so a caller has to handle the empty case.
    const std::vector<Row> rows = {
        {oneMinute, "oneMinute", seconds(60)},           {fiveMinutes, "fiveMinutes", seconds(300)},
        {thirtyMinutes, "thirtyMinutes", seconds(1800)}, {oneHour, "oneHour", seconds(3600)},
        {sixHours, "sixHours", seconds(21600)},          {forever, "forever", std::nullopt},
    };
    // A fatal check, because the loop indexes the list by row number and would read past its end
    // if it were shorter.
    ASSERT_EQ(allFinishedSessionRetentions.size(), rows.size());
    for (size_t index = 0; index < rows.size(); ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(allFinishedSessionRetentions[index], row.value);
        EXPECT_EQ(rawValue(row.value), row.text);
        EXPECT_EQ(finishedSessionRetention(row.text), row.value);
        EXPECT_EQ(duration(row.value), row.duration);
    }
    // Texts match only exactly: another letter case, a space at either end, a short form or an
    // empty text gives no value instead of a default.
    for (const char* odd : {"", "OneMinute", "sixhours", " forever", "6h", "forever "}) {
        EXPECT_EQ(finishedSessionRetention(odd), std::nullopt) << odd;
    }
}
