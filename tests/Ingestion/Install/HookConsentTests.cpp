/*
 * Checks the migration that turns a played intro into stored hook consent, but only where no
 * answer was stored before.
 */
#include "Ingestion/Install/HookConsent.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch {
namespace {

TEST(HookConsent, OnlyAnUnsetFlagOfAnIntroWatcherBecomesConsent) {
    struct Case {
        std::optional<bool> stored;
        bool playedIntro;
        std::optional<bool> after;
    };
    // An unset flag is a third state beside yes and no: a stored no survives a played intro, and a
    // stored yes does not need one.
    const Case cases[] = {
        {std::nullopt, true, true},
        {std::nullopt, false, std::nullopt},
        {false, true, false},
        {true, false, true},
    };
    for (const auto& row : cases) {
        UserDefaults defaults;
        if (row.stored) {
            defaults.setBoolean("hooksConsented", *row.stored);
        }
        HookConsent::migrate(defaults, row.playedIntro);
        // Presence is checked apart from the value, so that no answer and a stored no cannot be
        // confused.
        EXPECT_EQ(defaults.hasValue("hooksConsented"), row.after.has_value());
        if (row.after) {
            EXPECT_EQ(defaults.boolean("hooksConsented"), *row.after);
        }
    }
}

}  // namespace
}  // namespace brimlatch
