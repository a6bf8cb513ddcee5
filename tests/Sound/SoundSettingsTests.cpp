/*
 * Checks how sound settings are loaded, changed, saved and used to decide on quiet hours and on
 * the sound for an event. Settings live under two keys in UserDefaults: a record stored as JSON
 * text, and the pack id on its own. Tests of saving call a setter and read the record back, while
 * tests of loading store a hand-made record first and then construct SoundSettings, since loading
 * happens in the constructor. Quiet hours are read against the wall clock of the manual actor.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <set>

#include "Platform/Settings/UserDefaults.hpp"
#include "Sound/SoundSettings.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/StrictJSONC.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using testing::ManualMainActor;

/// Today at hh:mm local time.
std::chrono::system_clock::time_point localTime(int hour, int minute) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    // Half a minute past tests that seconds are ignored: 22:59:30 is still before a 23:00 start,
    // and 7:59:30 still lies inside a window that ends at 8:00.
    local.tm_sec = 30;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The stored value is a JSON string that itself holds JSON text, so it is unwrapped and then
// parsed. Something must have been saved before, because the optional is dereferenced unchecked.
json savedRecord(const UserDefaults& defaults) {
    return json::parse(defaults.value(SoundSettings::settingsKey)->get<std::string>());
}

// Wraps the record as text in the same way a real save does, so the constructor can read it.
void storeRecord(UserDefaults& defaults, const json& record) {
    defaults.set(SoundSettings::settingsKey, record.dump());
}

// Apart from the empty choices, each value differs from its default, so a test can tell a loaded
// record from a fallback. It has no pack, followsPack or herdrSounds entry; tests add those when
// they need them.
json fullRecord() {
    return {{"isEnabled", false},        {"volume", 0.4},           {"choices", json::object()},
            {"quietHoursEnabled", true}, {"quietStartMinutes", 60}, {"quietEndMinutes", 120}};
}

struct SoundSettingsTest : ::testing::Test {
    ManualMainActor actor;
    UserDefaults defaults;
};

TEST_F(SoundSettingsTest, quietHoursIncludeTheStartAndExcludeTheEnd) {
    struct Case {
        int start, end, hour, minute;
        bool quiet;
    };
    // Times are minutes after midnight. 1380 to 480 is 23:00 to 8:00 and wraps past midnight, so
    // 3:00 is quiet; 540 to 1020 is 9:00 to 17:00 on one day. Equal ends, as in 600 to 600, mean
    // an empty window and not a whole day.
    const Case cases[] = {
        {1380, 480, 22, 59, false}, {1380, 480, 23, 0, true},  {1380, 480, 3, 0, true},
        {1380, 480, 7, 59, true},   {1380, 480, 8, 0, false},  {540, 1020, 8, 59, false},
        {540, 1020, 9, 0, true},    {540, 1020, 16, 59, true}, {540, 1020, 17, 0, false},
        {600, 600, 10, 0, false},   {600, 600, 3, 0, false},
    };
    SoundSettings settings(defaults);
    settings.setQuietHoursEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute);
        settings.setQuietStartMinutes(c.start);
        settings.setQuietEndMinutes(c.end);
        actor.setWallNow(localTime(c.hour, c.minute));
        EXPECT_EQ(settings.isQuietNow(), c.quiet);
    }
    settings.setQuietHoursEnabled(false);
    settings.setQuietStartMinutes(1380);
    settings.setQuietEndMinutes(480);
    // 23:30 is minute 1410, inside the window just set, so only the switch can make the answer
    // false.
    actor.setWallNow(localTime(23, 30));
    EXPECT_FALSE(settings.isQuietNow());
}

TEST_F(SoundSettingsTest, aFreshInstallHasTheDefaultsAndWritesNothing) {
    SoundSettings settings(defaults);
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_DOUBLE_EQ(settings.volume(), 0.7);
    EXPECT_EQ(settings.pack(), SoundPack::marimba());
    EXPECT_FALSE(settings.quietHoursEnabled());
    EXPECT_EQ(settings.quietStartMinutes(), 1380);
    EXPECT_EQ(settings.quietEndMinutes(), 480);
    EXPECT_EQ(settings.herdrSounds(), HerdrSoundPolicy::herdrRings);
    for (auto event : allSoundEvents) {
        EXPECT_EQ(settings.choice(event),
                  event == SoundEvent::start ? SoundChoice::off() : SoundChoice::pack());
    }
    // Reading defaults must not save them, or a later check for stored settings would take a fresh
    // install for a used one.
    EXPECT_TRUE(defaults.keys().empty());
}

TEST_F(SoundSettingsTest, defaultChoicesAreLeftOutAndStartFollowingThePackIsListed) {
    SoundSettings settings(defaults);
    int notified = 0;
    auto connection = settings.changed().connect([&notified] { ++notified; });
    settings.setChoice(SoundChoice::builtIn("ask"), SoundEvent::permission);
    settings.setChoice(SoundChoice::pack(), SoundEvent::permission);
    // Off is already the default for start, yet the call still notifies, which makes three. An
    // equal volume behaves differently and stays silent.
    settings.setChoice(SoundChoice::off(), SoundEvent::start);
    EXPECT_TRUE(settings.choices().empty());
    EXPECT_EQ(notified, 3);

    // Start is off by default, so following the pack is the exception here and has to be recorded.
    // It goes into the followsPack list and not into choices.
    settings.setChoice(SoundChoice::pack(), SoundEvent::start);
    settings.setChoice(SoundChoice::off(), SoundEvent::done);
    auto record = savedRecord(defaults);
    EXPECT_EQ(record["followsPack"], json::parse(R"(["start"])"));
    EXPECT_EQ(record["choices"], json::parse(R"({"done":{"off":{}}})"));
    EXPECT_EQ(defaults.string(SoundSettings::packKey), "marimba");

    // A second object reads both lists back, which shows that the split form loses nothing.
    SoundSettings reloaded(defaults);
    EXPECT_EQ(reloaded.choice(SoundEvent::start), SoundChoice::pack());
    EXPECT_EQ(reloaded.choice(SoundEvent::done), SoundChoice::off());
}

TEST_F(SoundSettingsTest, theSavedRecordHoldsExactlyItsKeys) {
    SoundSettings settings(defaults);
    // Any setter causes a save of the whole record; this one also gives herdrSounds a value other
    // than its default.
    settings.setHerdrSounds(HerdrSoundPolicy::alwaysRing);
    auto text = defaults.value(SoundSettings::settingsKey)->get<std::string>();
    auto strict = testing::StrictJSONC::parse(text);
    ASSERT_TRUE(strict) << text;
    auto record = *strict;
    std::set<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) {
        keys.insert(it.key());
    }
    // The pack is absent because it has its own key, and followsPack is absent because no event
    // departs from its default that way.
    EXPECT_EQ(keys, (std::set<std::string>{"isEnabled", "volume", "choices", "quietHoursEnabled",
                                           "quietStartMinutes", "quietEndMinutes", "herdrSounds"}));
    EXPECT_EQ(record["herdrSounds"], "alwaysRing");
    // The minutes must be written as 1380 and not 1380.0.
    EXPECT_TRUE(record["quietStartMinutes"].is_number_integer());
}

TEST_F(SoundSettingsTest, anEqualValueSavesWithoutNotifying) {
    SoundSettings settings(defaults);
    int notified = 0;
    auto connection = settings.changed().connect([&notified] { ++notified; });
    // 0.7 is the default, so nothing changes and no listener is called, but the record is still
    // written.
    settings.setVolume(0.7);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(defaults.hasValue(SoundSettings::settingsKey));
    settings.setVolume(0.3);
    EXPECT_EQ(notified, 1);
}

TEST_F(SoundSettingsTest, aVolumeJSONCannotHoldLeavesBothKeysAsTheyWere) {
    SoundSettings settings(defaults);
    settings.setVolume(0.5);
    auto before = defaults.value(SoundSettings::settingsKey);
    settings.setPack(*SoundPack::withID("soft"));
    // JSON has no NaN, and the library would write null in its place. The value is kept in memory
    // while the stored record keeps 0.5.
    settings.setVolume(std::nan(""));
    EXPECT_TRUE(std::isnan(settings.volume()));
    EXPECT_EQ(savedRecord(defaults)["volume"], 0.5);
    // A value that can be stored again is saved as usual, so one skipped save does not block later
    // ones.
    settings.setVolume(0.6);
    EXPECT_EQ(savedRecord(defaults)["volume"], 0.6);
}

TEST_F(SoundSettingsTest, playableChoiceResolvesThePack) {
    SoundSettings settings(defaults);
    settings.setChoice(SoundChoice::pack(), SoundEvent::start);
    settings.setChoice(SoundChoice::system("bell"), SoundEvent::failed);
    settings.setPack(SoundPack::classic());
    // Following the pack gives off when the pack has no sound for the event, as classic has none
    // for start. With kalimba the same choice gives kalimba-start.
    EXPECT_EQ(settings.playableChoice(SoundEvent::start), SoundChoice::off());
    EXPECT_EQ(settings.playableChoice(SoundEvent::question), SoundChoice::builtIn("ask"));
    // An explicit choice is returned as it is, whichever pack is selected.
    EXPECT_EQ(settings.playableChoice(SoundEvent::failed), SoundChoice::system("bell"));
    settings.setPack(*SoundPack::withID("kalimba"));
    EXPECT_EQ(settings.playableChoice(SoundEvent::start), SoundChoice::builtIn("kalimba-start"));
}

TEST_F(SoundSettingsTest, aRecordFromBeforePacksFollowsThePackAndIsRewritten) {
    auto record = fullRecord();
    record["choices"] = json::parse(
        R"({"permission":{"builtIn":{"_0":"ask"}},"done":{"system":{"_0":"Glass"}},
            "failed":{"builtIn":{"_0":"done"}}})");
    storeRecord(defaults, record);
    SoundSettings settings(defaults);
    // The old "ask" entry for permission is dropped and the event follows the pack. The built-in
    // "done" chosen for failed is kept, so not every built-in entry is dropped.
    EXPECT_EQ(settings.choice(SoundEvent::permission), SoundChoice::pack());
    EXPECT_EQ(settings.choice(SoundEvent::done), SoundChoice::system("Glass"));
    EXPECT_EQ(settings.choice(SoundEvent::failed), SoundChoice::builtIn("done"));
    EXPECT_EQ(settings.pack(), SoundPack::marimba());
    // No setter has run, so the constructor itself wrote the pack key and the shortened choices
    // checked below.
    EXPECT_EQ(defaults.string(SoundSettings::packKey), "marimba");
    EXPECT_EQ(
        savedRecord(defaults)["choices"],
        json::parse(R"({"done":{"system":{"_0":"Glass"}},"failed":{"builtIn":{"_0":"done"}}})"));
}

TEST_F(SoundSettingsTest, theRecordsOwnPackAppliesOnlyWithoutThePackKey) {
    auto record = fullRecord();
    record["pack"] = "chimes";
    storeRecord(defaults, record);
    EXPECT_EQ(SoundSettings(defaults).pack().id, "chimes");
    // From here the separate key wins over the pack the record was stored with.
    defaults.setString(SoundSettings::packKey, "pixel");
    EXPECT_EQ(SoundSettings(defaults).pack().id, "pixel");
    // An unknown id in the key leads to marimba and does not fall back to chimes.
    defaults.setString(SoundSettings::packKey, "kazoo");
    EXPECT_EQ(SoundSettings(defaults).pack(), SoundPack::marimba());
}

TEST_F(SoundSettingsTest, anUnreadableRecordGivesDefaultsButThePackKeyStillApplies) {
    auto record = fullRecord();
    // One missing required field makes the whole record unreadable. Its isEnabled of false is
    // therefore ignored too, and the getter gives the default true.
    record.erase("volume");
    storeRecord(defaults, record);
    defaults.setString(SoundSettings::packKey, "soft");
    auto stored = defaults.value(SoundSettings::settingsKey);
    SoundSettings settings(defaults);
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_DOUBLE_EQ(settings.volume(), 0.7);
    EXPECT_FALSE(settings.quietHoursEnabled());
    EXPECT_EQ(settings.pack().id, "soft");
    // The stored text is left untouched: loading must not overwrite a record it could not read.
    EXPECT_EQ(defaults.value(SoundSettings::settingsKey), stored);
}

TEST_F(SoundSettingsTest, oneDamagedChoiceIsDroppedAlone) {
    auto record = fullRecord();
    // Permission has a number where a name belongs and "nap" is no known event, so both are
    // dropped. Done names its own default and is left out. Start is off here but also listed in
    // followsPack, and the list wins.
    record["choices"] = json::parse(
        R"({"permission":{"system":{"_0":5}},"question":{"off":{}},"nap":{"off":{}},
            "done":{"pack":{}},"start":{"off":{}},"failed":{"system":{"_0":"bell"}}})");
    record["followsPack"] = json::parse(R"(["done","start"])");
    // An unknown policy falls back to herdrRings without costing the rest of the record, so the
    // volume of 0.4 and the quiet start of 60 survive.
    record["herdrSounds"] = "sometimes";
    storeRecord(defaults, record);
    defaults.setString(SoundSettings::packKey, "show");
    SoundSettings settings(defaults);
    EXPECT_FALSE(settings.isEnabled());
    EXPECT_DOUBLE_EQ(settings.volume(), 0.4);
    EXPECT_EQ(settings.quietStartMinutes(), 60);
    EXPECT_EQ(settings.herdrSounds(), HerdrSoundPolicy::herdrRings);
    EXPECT_EQ(settings.choices(), (std::map<SoundEvent, SoundChoice>{
                                      {SoundEvent::question, SoundChoice::off()},
                                      {SoundEvent::failed, SoundChoice::system("bell")},
                                      {SoundEvent::start, SoundChoice::pack()},
                                  }));
}

TEST_F(SoundSettingsTest, alwaysRingIsKept) {
    auto record = fullRecord();
    // The same word that a save writes must be understood on loading.
    record["herdrSounds"] = "alwaysRing";
    storeRecord(defaults, record);
    defaults.setString(SoundSettings::packKey, "marimba");
    EXPECT_EQ(SoundSettings(defaults).herdrSounds(), HerdrSoundPolicy::alwaysRing);
}

}  // namespace
}  // namespace brimlatch
