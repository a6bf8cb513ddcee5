// The ask for access on a card: the words of each stage, its two answers,
// and a picture of a card offering it.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>

#include <filesystem>
#include <string>

#include "Actions/Landing/AccessibilityAsk.hpp"
#include "UI/Notch/NotchContainerModel.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace {

using brimlatch::AccessibilityAsk;
using brimlatch::NotchContainerModel;

// Turns the words for a stage into the string list that the view's `lines` property takes. They
// come from the same function the app uses, while the tests spell out the expected sentences, so a
// change of wording shows up as a failure.
QVariant linesFor(std::optional<AccessibilityAsk::Stage> stage) {
    QStringList lines;
    for (const auto& line : brimlatch::accessibilityAskLines(stage))
        lines.append(QString::fromStdString(line));
    return lines;
}

// The card counts the two answers in properties of its root, where the test can read them after a
// click. It starts in the offered stage but with no `lines`, which the test has to supply.
const QByteArray card = R"(
Rectangle {
    width: 420; height: 150; radius: 12; color: LatchPalette.tile
    property int accepts: 0
    property int dismissals: 0
    AccessibilityAskView {
        objectName: "ask"
        x: 14; y: 14; width: parent.width - 28
        stage: NotchContainerModel.AskOffered
        onAccepted: parent.accepts += 1
        onDismissed: parent.dismissals += 1
    }
}
)";

TEST(AccessibilityAskView, ShowsEachStagesWordsAndAnswers) {
    QmlScene scene("Brimlatch.Notch", card);
    auto* ask = scene.item("ask");
    ASSERT_TRUE(ask);
    // Stage and words are separate properties of the view, so each later step of this test sets
    // both before it looks at the result.
    ask->setProperty("lines", linesFor(AccessibilityAsk::Stage::offered));
    QmlScene::settle();
    EXPECT_EQ(scene.item("askLine")->property("text").toString(),
              "To jump to the exact tab, Brimlatch needs Accessibility.");
    EXPECT_TRUE(scene.item("askDetail")->isVisible());
    EXPECT_TRUE(scene.item("askContinue")->isVisible());
    EXPECT_FALSE(scene.item("askOpenSettings")->isVisible());
    auto* spinner = scene.item("askSpinner");
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isVisible());
    // Checked apart from visibility, because a hidden spinner could still be turning.
    EXPECT_FALSE(spinner->property("spinning").toBool());

    const auto folder = brimlatch::testing::bundlePath().parent_path() / "screenshots";
    // Saving does not create folders, so this one has to exist first; a folder left from an
    // earlier run is no error.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(scene.window().grabWindow().save(
        QString::fromStdString((folder / "jump-ask.png").string())));

    scene.click(scene.item("askContinue"));
    scene.click(scene.item("askNotNow"));
    // Exactly one each shows that neither button also triggers the other's answer.
    EXPECT_EQ(scene.root()->property("accepts").toInt(), 1);
    EXPECT_EQ(scene.root()->property("dismissals").toInt(), 1);

    // The clicks above only raised the counters. Moving on to the next stage is left to whoever
    // owns the view, here the test.
    ask->setProperty("stage", int(NotchContainerModel::AskWaiting));
    ask->setProperty("lines", linesFor(AccessibilityAsk::Stage::waiting));
    QmlScene::settle();
    EXPECT_FALSE(scene.item("askContinue")->isVisible());
    EXPECT_TRUE(scene.item("askOpenSettings")->isVisible());
    EXPECT_FALSE(scene.item("askDetail")->isVisible());
    EXPECT_EQ(
        scene.item("askLine")->property("text").toString(),
        "Turn Brimlatch on in System Settings > Privacy & Security > Accessibility. The jump goes "
        "through the moment it is on.");
    // Only the wait turns the spinner; it stops as soon as the stage moves on.
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->property("spinning").toBool());

    ask->setProperty("stage", int(NotchContainerModel::AskGranted));
    ask->setProperty("lines", linesFor(AccessibilityAsk::Stage::granted));
    QmlScene::settle();
    EXPECT_EQ(scene.item("askLine")->property("text").toString(),
              "Switched on. Jumping there now.");
    EXPECT_FALSE(spinner->isVisible());
    // Leaving the wait has to stop the spinner as well as hide it.
    EXPECT_FALSE(spinner->property("spinning").toBool());
    EXPECT_FALSE(scene.item("askOpenSettings")->isVisible());
}

}  // namespace
