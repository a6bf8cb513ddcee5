// The open panel's session list on a real desktop, used as a user would:
// xdotool clicks open the panel, switch the unread filter, choose a machine
// from the machine menu and a companion from the footer's grid, and the list
// follows in the running panel; the footer's notices open their settings pages
// and the Codex one goes away.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Characters/Companions/CharacterCatalog.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Companions/CompanionSelection.hpp"
#include "UI/List/ListServices.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/UI/Companions/CharacterFixtures.hpp"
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
        // The pickers show the characters the build drew.
        characters = CharacterCatalog::bundled();
        testing::useBundledArt();
        testing::addSession(store, "one", SessionStatus::working(), "/work/one");
        testing::addSession(store, "two", testing::permissionStatus(), "/work/two");
        testing::addSession(store, "three", SessionStatus::working(), "/work/three");
        startManager();
        model().configuredMachines = [] { return std::vector<std::string>{"build-box"}; };
    }

    void TearDown() override {
        PanelDesktopTest::TearDown();
        CharacterCatalog::replaceBundled(characters);
    }

    NotchViewModel& model() { return controller(0).model(); }
    QQuickItem* root() { return controller(0).root(); }
    QQuickItem* shown(const QString& name) {
        return testing::findItem(root(), name, testing::ItemVisibility::shownOnly);
    }

    /// The item's centre on the screen once it has stopped moving: the
    /// panel's springs carry the bar's controls and the sheet's rows for a
    /// while after the model has changed, and xdotool's click lands a good
    /// part of a second after it is aimed.
    std::optional<QPointF> restingCentre(const QString& name) {
        std::optional<QPointF> last;
        int still = 0;
        const bool rests = until([&] {
            QQuickItem* item = shown(name);
            if (!item || item->width() <= 0) {
                still = 0;
                last.reset();
                return false;
            }
            const QPointF at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
            still = last && (*last - at).manhattanLength() < 0.5 ? still + 1 : 0;
            last = at;
            // Unmoved over several turns of at least 20 ms each, and no
            // spring of the panel still running (a loaded machine may draw
            // no frame for a while).
            return still >= 5 && !springsRun();
        });
        if (!rests) {
            ADD_FAILURE() << "no " << name.toStdString() << " at rest to click";
            return std::nullopt;
        }
        return last;
    }

    bool springsRun() {
        const auto springs = root()->findChildren<QObject*>();
        return std::any_of(springs.begin(), springs.end(), [](QObject* object) {
            return object->inherits("brimlatch::latch::SpringDriver") &&
                   object->property("running").toBool();
        });
    }

    bool clickAt(QPointF at) {
        return tool("xdotool", {"mousemove", std::to_string(int(at.x())),
                                std::to_string(int(at.y())), "click", "1"})
                   .exitCode == 0;
    }

    /// A real click at the item's centre, once the item is shown and at rest.
    bool click(const QString& name) {
        const auto at = restingCentre(name);
        return at && clickAt(*at);
    }

    /// The X window the pointer is over at `at`, as the server picks it
    /// (input shapes included).
    std::string windowUnder(QPointF at) {
        tool("xdotool", {"mousemove", std::to_string(int(at.x())), std::to_string(int(at.y()))});
        const std::string out = tool("xdotool", {"getmouselocation", "--shell"}).out;
        const auto found = out.find("WINDOW=");
        return found == std::string::npos
                   ? std::string()
                   : out.substr(found + 7, out.find('\n', found) - found - 7);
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

    std::vector<NotchCharacter> characters;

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

    // Only the session that asks is unread. Each click is aimed once: none
    // is tried again.
    ASSERT_TRUE(click("unreadSegment"));
    EXPECT_TRUE(until([&] { return cards() == Ids{"two"}; })) << "the unread filter did not apply";
    ASSERT_TRUE(click("allSegment"));
    EXPECT_TRUE(until([&] { return cards().size() == 3; }))
        << "the list did not come back: filter "
        << defaults.optionalString("sessionFilter").value_or("-") << ", " << cards().size()
        << " cards";

    // The machine menu hangs under its button; choosing a machine that runs
    // none of the sessions leaves the quiet state with its link.
    ASSERT_TRUE(click("machineButton"));
    QQuickItem* popup = nullptr;
    ASSERT_TRUE(until([&] { return (popup = shown("machinePopup")) && popup->height() > 20; }))
        << "no machine menu";
    QQuickItem* button = shown("machineButton");
    ASSERT_TRUE(button);
    EXPECT_GE(popup->mapToGlobal(QPointF(0, 0)).y(),
              button->mapToGlobal(QPointF(0, button->height())).y());
    ASSERT_TRUE(click("row:machine:build-box"));
    EXPECT_TRUE(until([&] {
        return defaults.optionalString("sessionMachineFilter") == "machine:build-box";
    })) << "the choice was not stored";
    EXPECT_TRUE(until([&] { return shown("nothingUnread") != nullptr && cards().empty(); }));
    EXPECT_TRUE(until([&] { return shown("machinePopup") == nullptr; })) << "the menu stayed";

    // Its link shows every machine again.
    ASSERT_TRUE(click("showAllLink"));
    EXPECT_TRUE(until([&] { return cards().size() == 3; })) << "the link did not show all";
}

// Two quick clicks, the second sent while the sheet still changes its height
// after the first: both land where they are aimed. The view model's closing
// of the machine menu on a filter choice reaches the menu the panel draws.
TEST_F(SessionListDesktopTest, aSecondQuickClickWhileTheSheetChangesHeightLands) {
    ASSERT_TRUE(click("collapsedBar"));
    ASSERT_TRUE(until([&] {
        return model().presentation() == PanelPresentation::expanded && cards().size() == 3;
    }));
    const auto unread = restingCentre("unreadSegment");
    const auto all = restingCentre("allSegment");
    ASSERT_TRUE(unread && all);
    int choices = 0;
    auto counted = defaults.observe("sessionFilter", [&] { ++choices; });
    const auto text = [](double value) { return std::to_string(int(value)); };
    for (const char* gap : {"0.1", "0.05"}) {
        choices = 0;
        // Sent from another thread, so that the panel runs between the two.
        std::atomic<bool> sent{false};
        std::thread user([&] {
            tool("xdotool",
                 {"mousemove", text(unread->x()), text(unread->y()), "click", "1", "sleep", gap,
                  "mousemove", text(all->x()), text(all->y()), "click", "1"});
            sent = true;
        });
        const bool done = until([&] { return sent && choices == 2 && cards().size() == 3; });
        user.join();
        EXPECT_TRUE(done) << "gap " << gap << ": " << choices << " choices, filter "
                          << defaults.optionalString("sessionFilter").value_or("-") << ", "
                          << cards().size() << " cards";
        if (!done) {
            return;
        }
        EXPECT_EQ(defaults.optionalString("sessionFilter"), "all");
    }

    // A filter chosen while the machine menu is open closes the menu.
    ASSERT_TRUE(click("machineButton"));
    ASSERT_TRUE(until([&] { return shown("machinePopup") != nullptr; })) << "no machine menu";
    ASSERT_TRUE(clickAt(*unread));
    EXPECT_TRUE(until([&] { return cards() == std::vector<std::string>{"two"}; }));
    EXPECT_TRUE(until([&] { return shown("machinePopup") == nullptr && !pickers.openID(); }))
        << "the menu stayed open: " << pickers.openID().value_or("-");
}

// The footer's companion picker opens the companion grid over the list; a
// tile plays its choose clip, then the choice is stored and the bar's
// companion follows; clicks beside the grid or off the panel close it, and
// the grid's whole rectangle takes clicks.
TEST_F(SessionListDesktopTest, theFooterPickerOpensTheCompanionGridAndATileCommitsAfterItsClip) {
    ASSERT_TRUE(click("collapsedBar"));
    ASSERT_TRUE(until([&] {
        return model().presentation() == PanelPresentation::expanded && cards().size() == 3;
    }));
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(until([&] { return (picker = shown("companionPicker")) != nullptr; }));
    const auto value = [&] {
        QQuickItem* item = testing::findItem(shown("companionPicker"), "value");
        return item ? item->property("text").toString().toStdString() : std::string("-");
    };
    EXPECT_EQ(value(), "Wick") << "nothing stored shows the default companion";
    int writes = 0;
    auto counted = defaults.observe(CompanionPicking::settingKey, [&] { ++writes; });

    ASSERT_TRUE(click("companionPicker"));
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(until([&] { return (grid = shown("gridPopup")) && grid->height() > 20; }))
        << "no grid; open picker " << pickers.openID().value_or("-");
    EXPECT_EQ(pickers.openID(), "companion");
    // What lies above the picker is dimmed.
    EXPECT_TRUE(until([&] {
        QQuickItem* backdrop = shown("pickerBackdrop");
        QQuickItem* pill = shown("companionPicker");
        return backdrop && pill && backdrop->height() > 100 &&
               std::abs(backdrop->mapToGlobal(QPointF(0, backdrop->height())).y() -
                        (pill->mapToGlobal(QPointF(0, 0)).y() - 4)) < 1;
    })) << "no backdrop above the picker";
    ASSERT_TRUE(shown("gridTile:wick"));
    EXPECT_TRUE(shown("gridTile:wick")->property("isSelected").toBool());

    // Wherever the grid is drawn, the server gives the pointer to the panel,
    // not to what lies beneath the panel's window.
    ASSERT_TRUE(restingCentre("gridPopup"));
    const QRectF drawn(grid->mapToGlobal(QPointF(0, 0)), grid->size());
    const QPointF column = shown("collapsedBar")->mapToGlobal(QPointF(0, 0));
    const std::string panel = windowUnder(drawn.center());
    const std::string beneath = windowUnder(QPointF(column.x() - 20, drawn.center().y()));
    EXPECT_NE(panel, beneath) << "the grid passes clicks through";
    for (const QPointF corner :
         {drawn.topLeft() + QPointF(2, 2), drawn.topRight() + QPointF(-3, 2),
          drawn.bottomLeft() + QPointF(2, -3), drawn.bottomRight() + QPointF(-3, -3)}) {
        EXPECT_EQ(windowUnder(corner), panel) << corner.x() << "," << corner.y();
    }
    ASSERT_TRUE(until([&] { return shown("gridPopup") != nullptr; })) << "hovering closed it";

    // A tile plays its clip, on the actor's clock, before the choice counts.
    const double seconds = CompanionSelection().chooseSeconds("bit");
    ASSERT_GT(seconds, 0.2);
    ASSERT_TRUE(click("gridTile:bit"));
    ASSERT_TRUE(until([&] { return pickers.choosingID() == "bit"; })) << "the tile did not choose";
    EXPECT_TRUE(shown("gridTile:bit")->property("isChoosing").toBool());
    {
        // The grid with its tile playing, for people to look at.
        QQuickItem* sheet = shown("column");
        ASSERT_TRUE(sheet);
        const QRect frame =
            QRectF(sheet->mapToGlobal(QPointF(0, 0)), sheet->size()).toAlignedRect();
        until([] { return false; }, std::chrono::milliseconds(300));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(frame);
        const auto folder = testing::bundlePath().parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot.save(QString::fromStdString((folder / "list-companions.png").string())));
    }
    actor.advance(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds - 0.1)));
    until([] { return true; });
    EXPECT_EQ(pickers.choosingID(), "bit") << "committed before the clip ended";
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(defaults.optionalString(CompanionPicking::settingKey));
    actor.advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(until([&] { return shown("gridPopup") == nullptr; })) << "the grid stayed";
    EXPECT_EQ(defaults.optionalString(CompanionPicking::settingKey), "bit");
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(until([&] {
        QQuickItem* wing = testing::findItem(root(), "companion");
        QQuickItem* character = wing ? testing::findItem(wing, "character") : nullptr;
        return character && character->property("characterId").toString() == "bit";
    })) << "the bar's companion did not follow";
    EXPECT_TRUE(until([&] { return value() == "Bit"; })) << value();

    // A click beside the grid, on the list's footer, closes it and chooses nothing.
    ASSERT_TRUE(click("companionPicker"));
    ASSERT_TRUE(until([&] { return shown("gridPopup") != nullptr; }));
    QQuickItem* band = shown("footerBand");
    ASSERT_TRUE(band);
    ASSERT_TRUE(clickAt(band->mapToGlobal(QPointF(40, band->height() / 2))));
    EXPECT_TRUE(until([&] { return shown("gridPopup") == nullptr && !pickers.openID(); }))
        << "a click on the list left the grid open";

    // And so does a press off the panel.
    ASSERT_TRUE(click("companionPicker"));
    ASSERT_TRUE(until([&] { return shown("gridPopup") != nullptr; }));
    ASSERT_TRUE(clickAt(QPointF(100, 700)));
    EXPECT_TRUE(until([&] { return shown("gridPopup") == nullptr && !pickers.openID(); }))
        << "a press off the panel left the grid open";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults.optionalString(CompanionPicking::settingKey), "bit");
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

    EXPECT_TRUE(click("remoteNoticePress") && until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), ListServices::SettingsPage::machines);
    opened.clear();
    EXPECT_TRUE(click("codexNoticePress") && until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), ListServices::SettingsPage::integrations);

    // The cross puts the notice away for this set of hooks.
    EXPECT_TRUE(click("codexNoticeDismiss") &&
                until([&] { return shown("codexNotice") == nullptr; }))
        << "the notice stayed";
    EXPECT_EQ(healthDefaults.optionalString(IntegrationHealth::dismissedKey), "stop:0:0");
    EXPECT_TRUE(shown("remoteNotice")) << "the remote notice has no dismissal";
}

}  // namespace
}  // namespace brimlatch
