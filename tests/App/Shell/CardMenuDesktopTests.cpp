// A card's context menu and its Accessibility ask in the running panel: the
// whole start-up runs in a second run of this program on a desktop of its
// own (Xvfb and openbox), sessions arrive through the real hook helper, and
// xdotool right-clicks a card, photographs the open menu and clicks its
// items where they are drawn, also where the menu reaches past the sheet
// (the menu must be part of the panel's clickable region). The ask the jump
// offers for a session shows on that session's card and its "Not now"
// withdraws it.
#include <gtest/gtest.h>

#include <QQuickItem>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Actions/Landing/AccessibilityAsk.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Latch/PanelRegions.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/App/Shell/WholeAppDesktop.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/SpindrelRun.hpp"

namespace brimlatch::testing {
namespace {

using json = nlohmann::json;

constexpr const char* menuVariable = "BRIMLATCH_CARD_MENU_DESKTOP";

TEST(CardMenuOnTheDesktop, aRightClickOpensACardsMenuWhoseItemsActWhereTheyAreDrawn) {
    runOnOwnDesktop(menuVariable, "CardMenuDesktop.*");
}

class CardMenuDesktop : public WholeAppDesktop {
  protected:
    CardMenuDesktop() : WholeAppDesktop(menuVariable) {}

    /// A session at work in this folder, reported through a shell as a hook
    /// command; returns once the store holds it.
    void working(const std::string& session) {
        json event = {{"hook_event_name", "PreToolUse"},
                      {"session_id", session},
                      {"cwd", std::filesystem::current_path().string()},
                      {"tool_name", "Read"},
                      {"tool_input", {{"file_path", "/work/project/auth.cpp"}}}};
        SpindrelRun helper({"--engine", "claude"}, event.dump(), SpindrelRun::Start::throughShell);
        EXPECT_EQ(helper.wait().second, 0);
        EXPECT_TRUE(until([&] { return store().sessions().contains("claude:" + session); }))
            << session << " never reached the store";
        // A hook run by a shell without a terminal proves nothing about the
        // session; admitted as when its terminal is found.
        store().admit("claude:" + session);
    }

    SessionStore& store() const { return viewModel()->model().store(); }

    /// The shown row of the open card menu titled `title`, or nothing.
    QQuickItem* menuRow(const QString& title) const {
        for (QQuickItem* row : shownItems(content(), "menuItem")) {
            if (row->property("title") == title) {
                return row;
            }
        }
        return nullptr;
    }

    /// Right-clicks the card of `session` (re-opening the panel if it
    /// closed) until its menu shows the row `title`; that row.
    QQuickItem* openMenuOn(const std::string& session, const QString& title) {
        QQuickItem* row = nullptr;
        for (int attempt = 0; attempt < 3 && !row; ++attempt) {
            QQuickItem* card = openPanelUntil([&] { return cardOf("claude:" + session); });
            if (!card) {
                continue;
            }
            // Pointed at first, pressed once the card stays put where the
            // panel draws it: a list still settling (a card gone, an ask
            // withdrawn) moves the card from under a press made at once.
            const QPointF centre =
                card->mapToGlobal(QPointF(card->width() / 2, card->height() / 2));
            movePointer(int(centre.x()), int(centre.y()));
            settle(card);
            card = cardOf("claude:" + session);
            if (!card || !until([&] { return isDrawnAt(card); }, 8000)) {
                continue;
            }
            clickAt(card, 3);
            until([&] { return (row = menuRow(title)) != nullptr; }, 8000);
        }
        return row;
    }
};

TEST_F(CardMenuDesktop, itemsActOnTheirSessionsAndTheAskShowsOnItsCard) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());
    working("menu-hide");
    working("menu-open");

    {
        // An item low in the menu hides its session: its card leaves the list.
        QQuickItem* hide = openMenuOn("menu-hide", "Hide this session");
        ASSERT_TRUE(hide) << "the card's menu did not open";
        pass(400);
        photograph("panels-card-menu");
        hide = menuRow("Hide this session");
        ASSERT_TRUE(hide) << "the menu closed before the press";
        // Pressed near its end, past the card and the sheet: only the
        // menu's own region takes the click there.
        const QPointF end(hide->width() - 12, hide->height() / 2);
        const QPointF inWindow = hide->mapToScene(end);
        const auto surfaces = latch::PanelRegions::of(panel())->surfaces();
        ASSERT_FALSE(surfaces.empty());
        for (const QRectF& surface : surfaces) {
            EXPECT_FALSE(surface.contains(inWindow)) << "the point lies on the sheet";
        }
        clickAt(hide, end);
        EXPECT_TRUE(until([&] {
            return store().silence().isSilenced(store().sessions().at("claude:menu-hide"));
        })) << "the session was not hidden";
        EXPECT_TRUE(until([&] { return menuRow("Hide this session") == nullptr; }))
            << "the menu stayed open";
        EXPECT_TRUE(until([&] { return cardOf("claude:menu-hide") == nullptr; }))
            << "the hidden session's card stayed in the list";
    }

    {
        // The ask for access shows on the card of the session it names, in
        // the panel module's view, and "Not now" withdraws it.
        AccessibilityAsk& ask = AccessibilityAsk::shared();
        ask.offer(store().sessions().at("claude:menu-open"));
        QQuickItem* notNow = openPanelUntil([&]() -> QQuickItem* {
            QQuickItem* card = cardOf("claude:menu-open");
            return card ? findItem(card, "askNotNow", ItemVisibility::shownOnly) : nullptr;
        });
        ASSERT_TRUE(notNow) << "the card shows no ask";
        QQuickItem* line = findItem(cardOf("claude:menu-open"), "askLine");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->property("text").toString(),
                  "To jump to the exact tab, Brimlatch needs Accessibility.");
        pass(400);
        clickAt(notNow);
        EXPECT_TRUE(until([&] { return !ask.sessionID().has_value(); })) << "the ask stayed";
        // Gone from the card, whether or not the panel is still open.
        EXPECT_TRUE(until([&] { return !findItem(content(), "askNotNow"); }))
            << "the card still shows the ask";
    }

    {
        // "Open Conversation" opens the session's page in the panel.
        QQuickItem* open = openMenuOn("menu-open", "Open Conversation");
        ASSERT_TRUE(open) << "the card's menu did not open";
        pass(400);
        open = menuRow("Open Conversation");
        ASSERT_TRUE(open) << "the menu closed before the press";
        clickAt(open);
        EXPECT_TRUE(until([&] { return store().openConversationID() == "claude:menu-open"; }))
            << "the conversation was not opened";
        EXPECT_TRUE(until([&] {
            return findItem(content(), "pageHeader", ItemVisibility::shownOnly) != nullptr;
        })) << "the page did not show";
    }
}

}  // namespace
}  // namespace brimlatch::testing
