/*
 * Checks which choices a machine filter menu builds from the configured names plus the machines of
 * the given sessions, and how stored text is resolved against those choices. The helpers make
 * sessions that differ just in id and machine, and reduce a menu to the stored forms of its
 * choices, so a test can compare the whole menu, order included, as a list of strings.
 */
#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"
#include "Core/Store/MachineFilterMenu.hpp"

using namespace brimlatch;

namespace {

std::vector<Session> onMachines(const std::vector<std::optional<std::string>>& machines) {
    std::vector<Session> sessions;
    for (const auto& machine : machines) {
        Session session;
        session.id = "s" + std::to_string(sessions.size());
        session.machine = machine;
        sessions.push_back(session);
    }
    return sessions;
}

std::vector<std::string> names(const MachineFilterMenu& menu) {
    std::vector<std::string> written;
    for (const auto& choice : menu.choices) {
        written.push_back(choice.storedForm());
    }
    return written;
}

}  // namespace

TEST(MachineFilterMenu, OffersEachMachineOnceInFileBrowserOrder) {
    // "mini" and "MINI-10" match configured names apart from case, so they add no entry and the
    // configured spelling is kept; the session without a machine adds none either. "mini-2" is new
    // and sorts before "mini-10" because 2 is less than 10, where plain text order would put
    // "mini-10" first.
    const MachineFilterMenu menu({"mini-10", "Mini"},
                                 onMachines({"mini", std::nullopt, "mini-2", "MINI-10"}));
    EXPECT_EQ(names(menu), (std::vector<std::string>{"", "this-mac", "machine:Mini",
                                                     "machine:mini-2", "machine:mini-10"}));
}

TEST(MachineFilterMenu, WithoutConfiguredMachinesThereIsNoMenuAndEverythingIsAll) {
    const MachineFilterMenu menu({}, onMachines({"mini"}));
    EXPECT_TRUE(menu.choices.empty());
    for (const auto& stored : {"this-mac", "machine:mini", ""}) {
        EXPECT_EQ(menu.resolve(std::string(stored)), MachineFilter::all()) << stored;
    }
}

TEST(MachineFilterMenu, ResolvesTheStoredTextAgainstItsChoices) {
    // "build" becomes a choice through a session alone. "machine:MINI" must come back in the
    // menu's own spelling, "Mini", while "machine:gone" is well formed but matches no choice and
    // so falls back to all.
    const MachineFilterMenu menu({"Mini"}, onMachines({"mini", "build"}));
    struct Case {
        std::optional<std::string> stored;
        MachineFilter expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, MachineFilter::all()},
        {"this-mac", MachineFilter::thisMac()},
        {"machine:MINI", MachineFilter::machine("Mini")},
        {"machine:build", MachineFilter::machine("build")},
        {"machine:gone", MachineFilter::all()},
        {"nonsense", MachineFilter::all()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu.resolve(c.stored), c.expected) << c.stored.value_or("<none>");
    }
}
