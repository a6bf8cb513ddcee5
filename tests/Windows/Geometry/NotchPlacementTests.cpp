/*
 * Checks the path from a stored setting to the set of screens that show the notch. The text is
 * first parsed into a NotchPlacement, and the resolver then applies that placement to the attached
 * screens, the last clicked screen and the two flags about full-screen windows. Both steps are
 * covered by tables of cases, the second of them through the real parser, so a change in parsing
 * can also fail the resolver tests. Results are sets, so the order of the screens shown is not
 * checked.
 */
#include "Windows/Geometry/NotchPlacement.hpp"

#include <gtest/gtest.h>

#include "Windows/Geometry/NotchPlacementResolver.hpp"

using namespace brimlatch;
using P = NotchPlacement;
using Ids = std::set<std::string>;

TEST(NotchPlacement, ParsesTheStoredTextExactly) {
    struct Row {
        std::optional<std::string> stored;
        NotchPlacement expected;
    };
    // Matching is exact in case and spacing, and text that is not recognised means all displays.
    // After the prefix "display:" the rest is taken as the id unchanged, even if it holds another
    // colon: "display:display:x" names the screen "display:x".
    const Row rows[] = {
        {std::nullopt, P::allDisplays{}},
        {"", P::allDisplays{}},
        {"display", P::allDisplays{}},
        {"allDisplays", P::allDisplays{}},
        {"display:", P::display{""}},
        {"display:37D8832A-2D66-02CA-B9F7-8F30A301B230",
         P::display{"37D8832A-2D66-02CA-B9F7-8F30A301B230"}},
        {"display:display:x", P::display{"display:x"}},
        {"lastClicked", P::lastClicked{}},
        {"LastClicked", P::allDisplays{}},
        {"builtInOnly", P::builtIn{}},
        {"builtIn", P::allDisplays{}},
        {" builtInOnly", P::allDisplays{}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NotchPlacement(row.stored), row.expected) << row.stored.value_or("(absent)");
    }
}

TEST(NotchPlacementResolver, PlacementAgainstTheAttachedScreens) {
    const ScreenFacts laptop{"B", true, false};
    const ScreenFacts left{"E1", false, false};
    const ScreenFacts right{"E2", false, false};
    // The built-in screen is deliberately second here: when "B" is chosen without a click, it is
    // because it is built in and not because it comes first.
    const std::vector<ScreenFacts> all{left, laptop, right};
    const std::vector<ScreenFacts> externals{left, right};
    struct Row {
        const char* name;
        std::vector<ScreenFacts> attached;
        std::optional<std::string> stored;
        std::optional<std::string> lastClicked;
        Ids shown;
    };
    // A named display or the built-in one that is not attached gives an empty set, with no
    // substitute. Only lastClicked falls back, first to the built-in screen and then to the first
    // attached one, which is E1 when the lid is closed.
    const Row rows[] = {
        {"absent", all, std::nullopt, std::nullopt, {"B", "E1", "E2"}},
        {"empty text", all, "", std::nullopt, {"B", "E1", "E2"}},
        {"display without colon", all, "display", std::nullopt, {"B", "E1", "E2"}},
        {"display with empty id", all, "display:", std::nullopt, {}},
        {"one display", all, "display:E2", std::nullopt, {"E2"}},
        {"one display, other case", all, "display:e2", std::nullopt, {}},
        {"one display not attached", externals, "display:B", std::nullopt, {}},
        {"built-in", all, "builtInOnly", std::nullopt, {"B"}},
        {"built-in, lid closed", externals, "builtInOnly", std::nullopt, {}},
        {"last clicked, no click yet", all, "lastClicked", std::nullopt, {"B"}},
        {"last clicked, no click, no built-in", externals, "lastClicked", std::nullopt, {"E1"}},
        {"last clicked", all, "lastClicked", "E2", {"E2"}},
        {"last clicked screen gone", externals, "lastClicked", "B", {"E1"}},
        {"last clicked, nothing attached", {}, "lastClicked", "B", {}},
        {"all, nothing attached", {}, std::nullopt, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        // No screen in this table is covered, so the two flags at the end do not affect the
        // results.
        EXPECT_EQ(NotchPlacementResolver::activeScreenIDs(row.attached, NotchPlacement(row.stored),
                                                          row.lastClicked, true, false),
                  row.shown)
            << row.name;
    }
}

TEST(NotchPlacementResolver, CoveredScreensStayOnlyWhileSomethingNeedsAttention) {
    // The third field marks a screen covered by a full-screen window, here the built-in one only.
    const std::vector<ScreenFacts> attached{{"B", true, true}, {"E1", false, false}};
    struct Row {
        const char* stored;
        bool hidesOverFullScreen;
        bool needsAttention;
        Ids shown;
    };
    // A covered screen drops out when hiding is on and nothing needs attention; E1 is unaffected.
    // The lastClicked row shows the order of the steps: the built-in screen is chosen first and
    // then removed, so the set stays empty and E1 does not take its place.
    const Row rows[] = {
        {"display:B", true, false, {}},           {"display:B", true, true, {"B"}},
        {"display:B", false, false, {"B"}},       {"allDisplays", true, false, {"E1"}},
        {"allDisplays", true, true, {"B", "E1"}}, {"lastClicked", true, false, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NotchPlacementResolver::activeScreenIDs(attached, NotchPlacement(row.stored),
                                                          std::nullopt, row.hidesOverFullScreen,
                                                          row.needsAttention),
                  row.shown)
            << row.stored << " " << row.hidesOverFullScreen << row.needsAttention;
    }
}
