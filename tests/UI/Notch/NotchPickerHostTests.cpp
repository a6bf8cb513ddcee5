// The pickers joined to the shared picker state, offscreen: pills that show
// and toggle the state, the popup drawn by the area's host against the pill
// that opened it, and the ways it closes.
#include "UI/Pickers/NotchPickers.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>

#include <functional>
#include <memory>

#include "UI/Latch/EscapeCloses.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Pickers/NotchPicker.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

/// Runs an action whenever a QML signal without arguments is emitted, the
/// way the toolkit's own signal spy listens.
class Relay : public QObject {
  public:
    // Connects by method index, so no slot has to be declared for the meta-object compiler. The
    // signal is given as a normalised signature such as "activated()", without the prefix that
    // SIGNAL() adds. An unknown signature gives index -1, which fails the expectation with the
    // signature in the message.
    Relay(QObject* sender, const char* signal, std::function<void()> action)
        : action_(std::move(action)) {
        const int index = sender->metaObject()->indexOfSignal(signal);
        EXPECT_GE(index, 0) << signal;
        // This class has no meta-object of its own, so the first index past QObject's own methods
        // is free. Connecting to it makes each emission arrive in qt_metacall below under that
        // number.
        QMetaObject::connect(sender, index, this, QObject::staticMetaObject.methodCount());
    }
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override {
        // The base class handles its own methods and takes their count off the id. The connected
        // number therefore comes back as 0, and a negative id means that QObject has already dealt
        // with the call.
        id = QObject::qt_metacall(call, id, arguments);
        if (id >= 0 && call == QMetaObject::InvokeMetaMethod) {
            if (id == 0) {
                action_();
            }
            // Takes off the single method this class answers for, as generated code does, so that
            // a further subclass would count its own methods from 0.
            --id;
        }
        return id;
    }

  private:
    std::function<void()> action_;
};

QQuickItem* find(QQuickItem* item, const QString& name) {
    return brimlatch::testing::findItem(item, name, brimlatch::testing::ItemVisibility::shownOnly);
}

// Converts the item's own rectangle, which starts at (0, 0), into the coordinates of `space`.
// Frames of items with different parents can then be compared directly.
QRectF frameIn(QQuickItem* item, QQuickItem* space) {
    return item->mapRectToItem(space, QRectF(0, 0, item->width(), item->height()));
}

class NotchPickerHostTest : public ::testing::Test {
  protected:
    NotchPickerHostTest() {
        latch::Figtree::load(figtreeTestFolder());
        // The factory is static and outlives the fixture. With no monitor handed out, the Escape
        // test depends on the key event sent to the scene's window, not on the machine's real
        // input. The destructor puts the system monitor back for whatever test runs next.
        latch::EscapeCloses::setMonitorFactory(
            []() -> std::unique_ptr<InputMonitor> { return nullptr; });
    }
    ~NotchPickerHostTest() override {
        // Takes the scene down while the state and the pickers, which the relays' actions use, are
        // still alive.
        unload();
        latch::EscapeCloses::setMonitorFactory([] { return InputMonitor::system(); });
    }

    /// Closed popups hand their items to deleteLater, which the application's
    /// event loop would run.
    void unload() {
        // The relays go first, since they are connected to items of the scene and their actions
        // reach into this fixture. Of the two rounds of deferred deletion, the first finishes
        // popups closed earlier, while their scene still exists, and the second runs what taking
        // down the scene has queued.
        relays.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scene.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The account pill at (300, `accountY`), the machine pill at (20, 350),
    /// the companion pill at (150, 350); beneath them all an area that
    /// counts the presses reaching it.
    void load(double accountY = 350) {
        // Starting from an empty fixture lets one test load several layouts in turn. The picker
        // state is not reset here, so a picker left open stays open in the next scene.
        unload();
        const QByteArray body =
            "import Brimlatch.Notch\n"
            "Item {\n"
            "    width: 400; height: 400\n"
            "    property int beneath: 0\n"
            "    MouseArea { anchors.fill: parent; onPressed: parent.beneath++ }\n"
            "    NotchPickerControl { objectName: \"account\"; x: 300; y: " +
            QByteArray::number(accountY) +
            "; pickerID: \"account\"; label: \"Account\"; value: \"Codex\";"
            " pickers: host.pickers }\n"
            R"(
    NotchPickerControl { objectName: "machine"; x: 20; y: 350; pickerID: "machine"; label: "Machine"; value: "All"; pickers: host.pickers }
    NotchPickerControl { objectName: "companion"; x: 150; y: 350; pickerID: "companion"; label: "Companion"; value: "Otter"; pickers: host.pickers }
    NotchPickerHost {
        id: host
        objectName: "host"
        anchors.fill: parent
        companionTile: Rectangle {
            required property var modelData
            objectName: "tile:" + modelData.id
            width: 54; height: 56
            MouseArea { anchors.fill: parent; onClicked: host.pickers.chooseCompanion(parent.modelData.id, 1.5) }
        }
    }
}
)";
        scene = std::make_unique<QmlScene>("Brimlatch.Pickers", body);
        // A failed assertion leaves this helper but not the calling test, which goes on with
        // whatever was set up so far.
        ASSERT_TRUE(scene->root());
        // The link object comes from the host's own property, and the pills in the scene are bound
        // to the same one. It has to be read again on each load, because every load builds a new
        // host.
        pickers = scene->item("host")->property("pickers").value<NotchPickers*>();
        ASSERT_TRUE(pickers);
        pickers->setState(state);
        // A pill just emits activated(), and the relay turns that into a press on the C++ picker,
        // which changes the shared state. The companion pill has no relay, so its test toggles the
        // state directly.
        relays.push_back(std::make_unique<Relay>(scene->item("account"), "activated()",
                                                 [this] { account.press(state); }));
        relays.push_back(std::make_unique<Relay>(scene->item("machine"), "activated()",
                                                 [this] { machine.press(state); }));
        QmlScene::settle();
    }

    QQuickItem* listPopup() const { return measured("listPopup"); }
    QQuickItem* gridPopup() const { return measured("gridPopup"); }
    /// The popup of that name once it has laid out its rows (the window
    /// lays them out on its own turn), or nothing when none shows.
    QQuickItem* measured(const char* name) const {
        QElapsedTimer waited;
        waited.start();
        // With no popup shown this returns null at once, so checks that a popup is absent do not
        // wait. One that stays unsized is returned after five seconds, and the caller's size
        // checks then fail.
        QQuickItem* popup = find(scene->root(), name);
        // Before that it is no wider than its padding, its rows clipped away.
        while (popup && (popup->width() <= 10 || popup->height() <= 10) &&
               waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Looked up again after each round of events, because those events may have removed or
            // replaced the popup.
            popup = find(scene->root(), name);
        }
        return popup;
    }
    bool isOpen(const char* pill) const { return scene->item(pill)->property("isOpen").toBool(); }
    int beneath() const { return scene->root()->property("beneath").toInt(); }
    // Sends a press and a release at a point in the window, for places where there is no item to
    // click. The release reports no button as held, as a real one does. The scene settles after
    // each event, so the release meets whatever the press has changed.
    void pressAt(QPointF point) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(
                type, point, point, scene->window().mapToGlobal(point), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&scene->window(), &event);
            QmlScene::settle();
        }
    }

    // Declared ahead of the state, so it is built before it and destroyed after it. Time moves
    // when a test advances it, which lets the companion test step over a delay without waiting.
    brimlatch::testing::ManualMainActor actor;
    NotchPickerState state;
    std::string selection = "codex";
    std::string machineSelection = "all";
    // The id has to equal the pickerID of the pill in load(), since that is how an open picker
    // finds the pill to sit against. The two functions bind the picker to `selection`, so a test
    // can read a chosen row there.
    NotchPicker<std::string> account{
        "account",
        "Account",
        {{"claude", "Claude"}, {"codex", "Codex"}, {"both", "Both"}},
        {[this] { return selection; }, [this](const std::string& value) { selection = value; }}};
    NotchPicker<std::string> machine{
        "machine",
        "Machine",
        {{"all", "All Machines"}, {"here", "This Computer"}},
        {[this] { return machineSelection; },
         [this](const std::string& value) { machineSelection = value; }}};
    std::unique_ptr<QmlScene> scene;
    NotchPickers* pickers = nullptr;
    std::vector<std::unique_ptr<Relay>> relays;
};

TEST_F(NotchPickerHostTest, thePillsShowTheSharedState) {
    load();
    EXPECT_FALSE(isOpen("account"));
    account.press(state);
    QmlScene::settle();
    EXPECT_TRUE(isOpen("account"));
    EXPECT_FALSE(isOpen("machine"));
    // The fill is read while the picker is open: an open pill wears the raised tone.
    EXPECT_EQ(scene->item("account")->property("fillColour").value<QColor>(),
              latch::Ink::onDark(latch::Ink::Role::Raised2));

    // Opened elsewhere (another screen's pill), it shows here as well.
    state.toggle("machine", NotchPickerState::list{machine.rows()});
    QmlScene::settle();
    EXPECT_FALSE(isOpen("account"));
    EXPECT_TRUE(isOpen("machine"));
    state.dismiss();
    QmlScene::settle();
    EXPECT_FALSE(isOpen("machine"));
}

TEST_F(NotchPickerHostTest, pressingAPillOpensItsPopupAnotherSwitchesAndPressingItAgainCloses) {
    load();
    scene->click(scene->item("account"));
    ASSERT_EQ(state.openID(), "account");
    ASSERT_TRUE(listPopup());
    EXPECT_TRUE(find(listPopup(), "row:codex"));

    // Another pill while one is open: its popup takes the place in one step.
    scene->click(scene->item("machine"));
    EXPECT_EQ(state.openID(), "machine");
    ASSERT_TRUE(listPopup());
    EXPECT_TRUE(find(listPopup(), "row:here"));

    // The same click that opened the picker now closes it, because a press on the open id toggles
    // it off.
    scene->click(scene->item("machine"));
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_FALSE(listPopup());
    EXPECT_FALSE(isOpen("machine"));
    EXPECT_EQ(beneath(), 0) << "the pills took their own presses";
}

TEST_F(NotchPickerHostTest, thePopupWaitsForItsPillAndOpensUpwardsAgainstIt) {
    // Three rows are 82 points tall: they fit above a low pill, and scroll at
    // the least maximum of 72 above a pill near the top.
    struct Case {
        double pillY;
        double maxHeight;
        double height;
    };
    // The maximum is the pill's top less 12: 350 - 12 = 338, of which 6 are the gap to the pill
    // and 6 stay free at the top. For a pill at 40 that would leave 28, so the floor of 72
    // applies, and the popup then reaches from 34 up to -38, past the top of the area.
    for (const Case& c : {Case{350, 338, 82}, Case{40, 72, 72}}) {
        SCOPED_TRACE(c.pillY);
        load(c.pillY);
        // The state accepts an id that no pill in the scene carries. The picker counts as open
        // there, yet the host has no anchor and so draws nothing.
        state.toggle("ghost", NotchPickerState::list{account.rows()});
        QmlScene::settle();
        EXPECT_FALSE(pickers->hasOpenAnchor());
        EXPECT_FALSE(listPopup()) << "no pill of that id has said where it is";

        state.dismiss();
        account.press(state);
        QmlScene::settle();
        QQuickItem* popup = listPopup();
        ASSERT_TRUE(popup);
        const QRectF pill = frameIn(scene->item("account"), scene->root());
        const QRectF shown = frameIn(popup, scene->root());
        EXPECT_DOUBLE_EQ(popup->property("maxHeight").toDouble(), c.maxHeight);
        EXPECT_DOUBLE_EQ(shown.height(), c.height);
        EXPECT_DOUBLE_EQ(shown.bottom(), pill.top() - 6);
        EXPECT_DOUBLE_EQ(shown.right(), pill.right());

        // The pill moving takes the popup with it; the pill hidden, it goes.
        scene->item("account")->setX(250);
        QmlScene::settle();
        // The popup is fetched afresh after the move, and its right edge still lines up with the
        // pill's: the new x of 250 plus the unchanged width.
        EXPECT_DOUBLE_EQ(frameIn(listPopup(), scene->root()).right(), 250 + pill.width());
        scene->item("account")->setVisible(false);
        QmlScene::settle();
        EXPECT_FALSE(listPopup());
        // The state outlives the scene that the next case rebuilds, so it is closed here to let
        // that case begin with nothing open.
        state.dismiss();
    }
}

TEST_F(NotchPickerHostTest, ofTwoPillsWithOneIdTheOneReportingLaterPlacesThePopup) {
    // The second pill starts without `pickers`, so it cannot report a position yet. The test
    // decides when it joins, which fixes the order of the two reports.
    QmlScene twice("Brimlatch.Pickers", R"(
import Brimlatch.Notch
Item {
    width: 400; height: 400
    NotchPickerHost { id: host; objectName: "host"; anchors.fill: parent }
    NotchPickerControl { objectName: "first"; x: 10; y: 300; pickerID: "account"; pickers: host.pickers }
    NotchPickerControl { objectName: "second"; x: 200; y: 200; pickerID: "account" }
}
)");
    ASSERT_TRUE(twice.root());
    auto* shared = twice.item("host")->property("pickers").value<NotchPickers*>();
    shared->setState(state);
    account.press(state);
    QmlScene::settle();
    // The host fills the root, so an anchor in the host's coordinates can be compared with a frame
    // measured in the root's.
    EXPECT_EQ(shared->openAnchor(), frameIn(twice.item("first"), twice.root()));

    // The value is wrapped as a pointer to the base type NotchPickerLink, the type under which the
    // pill takes its link.
    twice.item("second")->setProperty("pickers",
                                      QVariant::fromValue<latch::NotchPickerLink*>(shared));
    QmlScene::settle();
    EXPECT_EQ(shared->openAnchor(), frameIn(twice.item("second"), twice.root()));
    twice.item("second")->setVisible(false);
    QmlScene::settle();
    // Hiding the later pill withdraws its report, and the earlier one, still visible, places the
    // popup again.
    EXPECT_EQ(shared->openAnchor(), frameIn(twice.item("first"), twice.root()));
    state.dismiss();
    // This scene is local to the test, so unload() does not cover it. Its closed popup is deleted
    // here while the scene still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NotchPickerHostTest, aPressOutsideThePopupClosesItAndGoesNoFurther) {
    load();
    account.press(state);
    QmlScene::settle();
    ASSERT_TRUE(listPopup());
    const QRectF popup = frameIn(listPopup(), scene->root());
    // Two points inside the corner is still the popup's padding, so the press hits the popup but
    // none of its rows.
    pressAt(popup.topLeft() + QPointF(2, 2));
    EXPECT_EQ(state.openID(), "account") << "a press on the popup's own edge keeps it";

    pressAt({10, 10});
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_FALSE(listPopup());
    // The press that closes the popup is used up by the host. The same point does reach the area
    // beneath once nothing is open, which shows that the zero here is not a matter of position.
    EXPECT_EQ(beneath(), 0);

    // With nothing open the host lets presses through.
    pressAt({10, 10});
    EXPECT_EQ(beneath(), 1);
}

// The area's list is hidden (its panel not expanded): the open picker draws
// nothing there and takes no press, until the area shows again. Shown, what
// lies above the pill is dimmed, and a press on the dimming closes the popup.
TEST_F(NotchPickerHostTest, aHiddenAreaDrawsNoPopupAndAShownOneDimsAboveThePill) {
    load();
    QQuickItem* host = scene->item("host");
    host->setProperty("active", false);
    account.press(state);
    QmlScene::settle();
    EXPECT_FALSE(find(scene->root(), "listPopup"));
    EXPECT_FALSE(find(scene->root(), "pickerBackdrop"));
    pressAt({10, 10});
    EXPECT_EQ(beneath(), 1) << "the hidden area took the press";
    // Hiding the area leaves the picker open in the state. That is why setting `active` again
    // brings the popup back without another press.
    EXPECT_EQ(state.openID(), "account");

    host->setProperty("active", true);
    QmlScene::settle();
    ASSERT_TRUE(listPopup());
    // It fades in.
    QQuickItem* backdrop = brimlatch::testing::findItem(scene->root(), "pickerBackdrop");
    ASSERT_TRUE(backdrop);
    QElapsedTimer waited;
    waited.start();
    // Waits for the fade to reach its final value, with a limit of five seconds so that a stuck
    // animation fails the test instead of hanging it.
    while (backdrop->opacity() < 0.72 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_DOUBLE_EQ(backdrop->opacity(), 0.72);
    // The pill's top is at 350, so the dimming ends at 346, two points below the popup's bottom
    // edge at 344, and covers the full width of the area.
    EXPECT_DOUBLE_EQ(frameIn(backdrop, scene->root()).bottom(), 350 - 4);
    EXPECT_DOUBLE_EQ(frameIn(backdrop, scene->root()).width(), 400);
    pressAt({10, 10});
    EXPECT_EQ(state.openID(), std::nullopt);
    // Still 1 from the press made while the area was hidden: the dimming kept this one to itself.
    EXPECT_EQ(beneath(), 1);
}

TEST_F(NotchPickerHostTest, choosingARowSetsTheValueAndClosesAndEscapeCloses) {
    load();
    account.press(state);
    QmlScene::settle();
    ASSERT_TRUE(listPopup());
    scene->click(find(listPopup(), "row:both"));
    EXPECT_EQ(selection, "both");
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_FALSE(listPopup());

    account.press(state);
    QmlScene::settle();
    ASSERT_TRUE(listPopup());
    // Sent to the window itself, since the fixture has replaced the system-wide input monitor with
    // none.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&scene->window(), &escape);
    QmlScene::settle();
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_EQ(selection, "both");
}

TEST_F(NotchPickerHostTest, theCompanionGridOpensAgainstItsPillAndChoosesThroughTheState) {
    load();
    std::vector<std::string> commits;
    NotchPickerState::CompanionGrid grid{
        {{"none", "None", CompanionChoice::Kind::none},
         {"otter", "Otter", CompanionChoice::Kind::character}},
        "none",
        [&commits](const std::string& id) { commits.push_back(id); }};
    state.toggle("companion", NotchPickerState::companions{grid});
    QmlScene::settle();
    EXPECT_FALSE(listPopup());
    QQuickItem* popup = gridPopup();
    ASSERT_TRUE(popup);
    const QRectF pill = frameIn(scene->item("companion"), scene->root());
    const QRectF shown = frameIn(popup, scene->root());
    // One row of tiles 56 tall plus 10 of padding.
    EXPECT_DOUBLE_EQ(shown.height(), 66);
    EXPECT_DOUBLE_EQ(shown.bottom(), pill.top() - 6);
    EXPECT_DOUBLE_EQ(shown.right(), pill.right());

    // The tile's click calls chooseCompanion with a duration of 1.5, in seconds. Until that time
    // has passed the id is held as the one being chosen and the commit function is not called.
    scene->click(find(popup, "tile:otter"));
    EXPECT_EQ(pickers->choosingID(), "otter");
    EXPECT_TRUE(commits.empty()) << "the choice waits for its clip";
    // Advances the manual clock by exactly those 1.5 seconds, after which the choice is committed
    // once and the grid closes.
    actor.advance(1500ms);
    QmlScene::settle();
    EXPECT_EQ(commits, std::vector<std::string>{"otter"});
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_FALSE(gridPopup());
}

}  // namespace
