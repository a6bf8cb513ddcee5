// The open panel's session list on a real desktop, used as a user would:
// xdotool clicks open the panel, switch the unread filter and choose a
// machine from the machine menu, and the list follows in the running panel;
// the footer's notices open their settings pages and the Codex one goes away.
#include <gtest/gtest.h>

#include <QQuickItem>

#include <algorithm>
#include <chrono>

#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/List/ListServices.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Windows/Manager/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using testing::PanelDesktopTest;

class SessionListDesktopTest : public PanelDesktopTest {
  protected:
    void SetUp() override {
        PanelDesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        testing::addSession(store, "one", SessionStatus::working(), "/work/one");
        testing::addSession(store, "two", testing::permissionStatus(), "/work/two");
        testing::addSession(store, "three", SessionStatus::working(), "/work/three");
        startManager();
        model().configuredMachines = [] { return std::vector<std::string>{"build-box"}; };
    }

    NotchViewModel& model() { return controller(0).model(); }
    QQuickItem* root() { return controller(0).root(); }
    QQuickItem* shown(const QString& name) {
        return testing::findItem(root(), name, testing::ItemVisibility::shownOnly);
    }

    /// A real click at the item's centre, once the item is shown.
    bool click(const QString& name) {
        QQuickItem* item = nullptr;
        if (!until([&] { return (item = shown(name)) && item->width() > 0; })) {
            ADD_FAILURE() << "no " << name.toStdString() << " to click";
            return false;
        }
        const QPointF at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        return tool("xdotool", {"mousemove", std::to_string(int(at.x())),
                                std::to_string(int(at.y())), "click", "1"})
                   .exitCode == 0;
    }

    /// Clicks the item until `done` holds: a click aimed while the sheet
    /// still changes its height after the last one may be lost.
    bool clickUntil(const QString& name, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (!click(name)) {
                return false;
            }
            if (until(done, std::chrono::seconds(5))) {
                return true;
            }
        }
        return false;
    }

    /// The list's shown cards, top to bottom and left to right.
    std::vector<std::string> cards() {
        std::vector<std::tuple<double, double, std::string>> placed;
        collect(root(), placed);
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> ids;
        for (const auto& [y, x, id] : placed) {
            ids.push_back(id);
        }
        return ids;
    }

    static void collect(QQuickItem* item,
                        std::vector<std::tuple<double, double, std::string>>& placed) {
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == "sessionRow") {
            const auto at = item->mapToScene({0, 0});
            placed.emplace_back(at.y(), at.x(),
                                item->property("entry").toMap()["id"].toString().toStdString());
        }
        for (auto* child : item->childItems()) {
            collect(child, placed);
        }
    }
};

TEST_F(SessionListDesktopTest, filtersAndTheMachineMenuChangeTheListUnderRealClicks) {
    using Ids = std::vector<std::string>;
    ASSERT_TRUE(click("collapsedBar"));
    ASSERT_TRUE(until([&] {
        return model().presentation() == PanelPresentation::expanded && cards().size() == 3;
    })) << "the panel did not open on its list";

    // Only the session that asks is unread.
    EXPECT_TRUE(clickUntil("unreadSegment", [&] { return cards() == Ids{"two"}; }))
        << "the unread filter did not apply";
    EXPECT_TRUE(clickUntil("allSegment", [&] { return cards().size() == 3; }))
        << "the list did not come back: filter "
        << defaults.optionalString("sessionFilter").value_or("-") << ", " << cards().size()
        << " cards";

    // The machine menu hangs under its button; choosing a machine that runs
    // none of the sessions leaves the quiet state with its link.
    QQuickItem* popup = nullptr;
    ASSERT_TRUE(clickUntil("machineButton", [&] {
        return (popup = shown("machinePopup")) && popup->height() > 20;
    })) << "no machine menu";
    QQuickItem* button = shown("machineButton");
    ASSERT_TRUE(button);
    EXPECT_GE(popup->mapToGlobal(QPointF(0, 0)).y(),
              button->mapToGlobal(QPointF(0, button->height())).y());
    ASSERT_TRUE(clickUntil("row:machine:build-box", [&] {
        return defaults.optionalString("sessionMachineFilter") == "machine:build-box";
    })) << "the choice was not stored";
    EXPECT_TRUE(until([&] { return shown("nothingUnread") != nullptr && cards().empty(); }));
    EXPECT_TRUE(until([&] { return shown("machinePopup") == nullptr; })) << "the menu stayed";

    // Its link shows every machine again.
    EXPECT_TRUE(clickUntil("showAllLink", [&] { return cards().size() == 3; }))
        << "the link did not show all";
}

TEST_F(SessionListDesktopTest, theFooterNoticesAnswerRealClicks) {
    struct Seams {
        ~Seams() { ListServices::reset(); }
    } seams;
    UserDefaults healthDefaults;
    ListServices::installIntegrationHealth(std::make_shared<IntegrationHealth>(
        healthDefaults, CodexHookTrust::NeedsTrust{{{"stop", 0, 0}}}));
    ListServices::brokenMachines() = [] {
        return std::vector<BrokenMachine>{{"build-box", "build-box cannot be reached"},
                                          {"gpu", "gpu cannot be reached"}};
    };
    std::vector<ListServices::SettingsPage> opened;
    ListServices::openSettings() = [&](ListServices::SettingsPage page) { opened.push_back(page); };
    ListServices::changed().emit();
    ASSERT_TRUE(click("collapsedBar"));
    ASSERT_TRUE(until([&] {
        return model().presentation() == PanelPresentation::expanded && shown("codexNotice") &&
               shown("remoteNotice");
    })) << "the panel did not open on its notices";
    QQuickItem* remote = shown("remoteNotice");
    EXPECT_EQ(remote->property("text").toString(), "build-box cannot be reached");

    EXPECT_TRUE(clickUntil("remoteNoticePress", [&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), ListServices::SettingsPage::machines);
    opened.clear();
    EXPECT_TRUE(clickUntil("codexNoticePress", [&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), ListServices::SettingsPage::integrations);

    // The cross puts the notice away for this set of hooks.
    EXPECT_TRUE(clickUntil("codexNoticeDismiss", [&] { return shown("codexNotice") == nullptr; }))
        << "the notice stayed";
    EXPECT_EQ(healthDefaults.optionalString(IntegrationHealth::dismissedKey), "stop:0:0");
    EXPECT_TRUE(shown("remoteNotice")) << "the remote notice has no dismissal";
}

}  // namespace
}  // namespace brimlatch
