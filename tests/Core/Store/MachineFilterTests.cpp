/*
 * Checks the machine filter by itself: turning it into stored text, reading it back, and matching
 * it against a session's optional machine name. Reading is strict about the text's form, while
 * matching ignores case.
 */
#include <gtest/gtest.h>

#include "Core/Store/MachineFilter.hpp"

using namespace brimlatch;

TEST(MachineFilter, StoredFormsReadBackAndOddTextMeansAll) {
    struct Case {
        std::optional<std::string> stored;
        MachineFilter expected;
    };
    // The fixed words are case-sensitive, so "This-Mac" and "MACHINE:mini" both mean all. What
    // follows "machine:" is kept exactly, spaces included, but an empty name also gives all.
    const std::vector<Case> cases = {
        {std::nullopt, MachineFilter::all()},
        {"", MachineFilter::all()},
        {"this-mac", MachineFilter::thisMac()},
        {"This-Mac", MachineFilter::all()},
        {"machine:mini", MachineFilter::machine("mini")},
        {"machine: Mini ", MachineFilter::machine(" Mini ")},
        {"machine:", MachineFilter::all()},
        {"MACHINE:mini", MachineFilter::all()},
        {"anything", MachineFilter::all()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MachineFilter::fromStored(c.stored), c.expected) << c.stored.value_or("<none>");
    }
    // Each kind of filter must survive a round trip, otherwise a saved choice would come back as a
    // different one.
    for (const auto& filter :
         {MachineFilter::all(), MachineFilter::thisMac(), MachineFilter::machine("dev-box")}) {
        EXPECT_EQ(MachineFilter::fromStored(filter.storedForm()), filter);
    }
    EXPECT_EQ(MachineFilter::all().storedForm(), "");
    EXPECT_EQ(MachineFilter::thisMac().storedForm(), "this-mac");
    EXPECT_EQ(MachineFilter::machine("m").storedForm(), "machine:m");
}

TEST(MachineFilter, MatchesByMachineIgnoringCase) {
    using M = std::optional<std::string>;
    EXPECT_TRUE(MachineFilter::all().matchesMachine(M{}));
    EXPECT_TRUE(MachineFilter::all().matchesMachine(M{"x"}));
    EXPECT_TRUE(MachineFilter::thisMac().matchesMachine(M{}));
    // An empty name is still a name: this-mac matches a missing machine and not an empty string.
    EXPECT_FALSE(MachineFilter::thisMac().matchesMachine(M{""}));
    EXPECT_FALSE(MachineFilter::thisMac().matchesMachine(M{"mini"}));
    EXPECT_TRUE(MachineFilter::machine("Mini").matchesMachine(M{"MINI"}));
    // Case folding has to reach beyond ASCII for this pair to match.
    EXPECT_TRUE(MachineFilter::machine("émile").matchesMachine(M{"ÉMILE"}));
    EXPECT_FALSE(MachineFilter::machine("mini").matchesMachine(M{}));
    EXPECT_FALSE(MachineFilter::machine("mini").matchesMachine(M{"mini-2"}));
}
