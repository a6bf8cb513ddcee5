// Every kind of conversation row from one realistic conversation, with a
// run, a call and a helper unfolded, photographed on the tests' own desktop
// for people to look at; the prompt bubble's azure is checked in pixels. A
// failure's text is selected with the real pointer and copied.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>

#include "UI/Conversation/ConversationRows.hpp"
#include "UI/Conversation/UnfoldedSet.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ConversationFixture.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using testing::ConversationFixture;

// Walks the visual tree depth first, the item itself included, and gives the first match or null.
// It follows childItems() and not QObject children, so it also finds items that a view or a
// repeater has placed under the root.
QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (auto* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// One JSON object per line, as in a transcript: four Read calls and then a Grep, each marked as
// belonging to a side chain. The first line has the uuid "ut0", the call id "t0" and the path
// "/work/reader/src/reader.rs"; the ids count up so that no two calls share one.
std::string helperTranscript() {
    const char* files[] = {"src/reader.rs", "src/chunk.rs", "src/lib.rs", "tests/blank.rs"};
    std::string text;
    int n = 0;
    for (const char* file : files) {
        const std::string id = "t" + std::to_string(n++);
        text += R"({"type":"assistant","isSidechain":true,"uuid":"u)" + id +
                R"(","message":{"content":[{"type":"tool_use","id":")" + id +
                R"(","name":"Read","input":{"file_path":"/work/reader/)" + file + R"("}}]}})" +
                "\n";
    }
    text +=
        R"({"type":"assistant","isSidechain":true,"uuid":"g","message":{"content":[{"type":"tool_use","id":"g1","name":"Grep","input":{"pattern":"parse_line("}}]}})"
        "\n";
    return text;
}

class ConversationRowsDesktopTest : public ::testing::Test {
  protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can count
    // on a display and a window manager.
    void SetUp() override {
        if (testing::panelDisplay().empty())
            GTEST_SKIP() << testing::panelDisplayFailure();
        windowManager = testing::startWindowManager(testing::panelDisplay());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        engine.addImportPath("qrc:/qt/qml");
        // The same instant that the tests put in their RowContext, so times reckoned by the
        // actor's clock and by the rows agree.
        actor.setWallDate(now);
    }

    // Keeps both queues moving, Qt's events and the actor's posted work, since a condition may
    // depend on either. The condition is tested before the deadline, so it gets at least one try,
    // and a slow condition can run past the limit.
    bool until(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            actor.runPending();
        }
        return true;
    }

    /// Runs a tool on the desktop while this process keeps answering it (the
    /// selections are served by our own event loop).
    testing::RunResult tool(const std::string& name, const std::vector<std::string>& arguments) {
        // Run on a second thread because the tool may need an answer from this process's event
        // loop before it can finish; calling it directly would leave each waiting for the other.
        // The captured references stay valid because get() returns only after the thread's work is
        // done.
        auto running = std::async(std::launch::async, [&] {
            return testing::runOnDisplay(testing::panelDisplay(), name, arguments);
        });
        until([&] {
            return running.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        });
        return running.get();
    }

    // From the item's own coordinates to the scene, then to the desktop, as the text arguments
    // that xdotool's mousemove takes.
    std::vector<std::string> at(QQuickItem* item, QPointF local) {
        const QPoint point = window.mapToGlobal(item->mapToScene(local).toPoint());
        return {std::to_string(point.x()), std::to_string(point.y())};
    }

    // Runs for the whole time whatever happens, for changes that have no condition to wait on.
    void pass(int milliseconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            actor.runPending();
        }
    }

    const Date now = Date::fromUnixSeconds(1'781'172'000);  // a Thursday in June 2026, 10:00 UTC
    testing::ManualMainActor actor;
    std::unique_ptr<testing::X11Peer> windowManager;
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last so that it is destroyed first, while the window it is shown in and the engine
    // that made it still exist. setParentItem() only places it in the window; this pointer owns
    // it.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ConversationRowsDesktopTest, everyKindOfRowIsPhotographed) {
    testing::TempFolder folder;
    // The transcript itself is empty. The helper's files lie in a folder named after it, and the
    // toolUseId in the meta file ties them to the call "toolu_01", the one unfolded below.
    testing::writeFixture(folder / "abc.jsonl", "");
    testing::writeFixture(folder / "abc" / "subagents" / "x.meta.json",
                          R"({"toolUseId":"toolu_01"})");
    testing::writeFixture(folder / "abc" / "subagents" / "x.jsonl", helperTranscript());

    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.Conversation\n"
        "ConversationRowsGallery { cwd: \"/work/reader\"; transcriptPath: \"" +
            QByteArray::fromStdString((folder / "abc.jsonl").string()) + "\" }",
        QUrl("qrc:/ConversationRowsDesktop.qml"));
    // Null if the QML did not load or its root is no visual item; the assertion then prints the
    // component's errors.
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    conversation::RowContext context{"/work/reader", "/home/u", now};
    root->setProperty(
        "rows", conversation::ConversationRows::rows(ConversationFixture::blocks(now), context));
    auto* unfolded = root->property("unfolded").value<conversation::UnfoldedSet*>();
    ASSERT_TRUE(unfolded);
    const QString run = ConversationFixture::runID;
    // Keys name a row by its id, and something inside a row by that id, a dash, and an index or a
    // call's id. The helper's key ends in the same "toolu_01" as its meta file.
    unfolded->setOpen(run, true);
    unfolded->setOpen(run + "-4", true);  // the test run with its long output
    unfolded->setOpen(QString(ConversationFixture::helpersID) + "-toolu_01", true);
    unfolded->setOpen("1536-0", true);  // the thinking
    window.setColor(Qt::black);
    window.setPosition(20, 20);
    root->setParentItem(window.contentItem());
    window.resize(int(root->width()), int(root->height()));
    window.show();
    // Events first, so that the unfolded rows can ask for their background work; then that work is
    // finished, and a second round lets its results be laid out. Draining without the first round
    // could find nothing to wait for.
    pass(300);
    actor.drainBackground();
    pass(300);
    // The rows may have grown since the window was first sized, and whatever lies outside the
    // window would be missing from the picture. The pause after it leaves time to paint at the new
    // size.
    window.resize(int(root->width()), int(root->height()));
    pass(500);

    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    const auto screenshots = testing::bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(screenshots);
    const auto file = screenshots / "conversation-rows.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string()))) << file;
    std::cout << "the conversation rows: " << file.string() << "\n";

    // The prompt bubble: azure at its leading edge, beside the text.
    QQuickItem* bubble = findNamed(root.get(), "promptBubble");
    ASSERT_TRUE(bubble);
    // Seven pixels in from the bubble's left edge at half its height.
    const QPointF point = bubble->mapToScene(QPointF(7, bubble->height() / 2));
    const double ratio = shot.devicePixelRatio();
    // Scene points are in logical pixels and the picture in device pixels: at a ratio of 2, the
    // scene point (27, 40) is the picture's pixel (54, 80).
    const QColor pixel = shot.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
    const QColor azure = latch::Palette::azure();
    // Three steps out of 255 are allowed per channel, for rounding in blending and colour
    // conversion.
    EXPECT_NEAR(pixel.red(), azure.red(), 3);
    EXPECT_NEAR(pixel.green(), azure.green(), 3);
    EXPECT_NEAR(pixel.blue(), azure.blue(), 3);
    // Does not look at the palette, so it also fails if the palette's azure stops being bluish.
    EXPECT_GT(pixel.blue(), pixel.red());
}

}  // namespace
}  // namespace brimlatch

namespace brimlatch {
namespace {

TEST_F(ConversationRowsDesktopTest, aFailureIsSelectedWithThePointerAndCopied) {
    const std::string failure = "cargo: error while loading shared libraries: libssl.so.3";
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.Conversation\n"
        "ConversationRowsGallery { width: 480 }",
        QUrl("qrc:/ConversationRowsSelection.qml"));
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    conversation::RowContext context{"/work/reader", "/home/u", now};
    // A single failed block, so the first item named "failureText" is the one that holds this
    // text.
    root->setProperty("rows",
                      conversation::ConversationRows::rows(
                          {ConversationBlock{ConversationBlock::Failed{"f", failure}}}, context));
    window.setColor(Qt::black);
    window.setPosition(30, 30);
    root->setParentItem(window.contentItem());
    window.resize(int(root->width()), int(root->height()));
    window.show();
    // Asked again while the window manager may still be starting, which
    // drops an early request.
    ASSERT_TRUE(until([&] {
        if (!window.isActive())
            window.requestActivate();
        return window.isExposed() && window.isActive();
    })) << "exposed "
        << window.isExposed() << ", active " << window.isActive();
    window.resize(int(root->width()), int(root->height()));
    pass(300);
    QQuickItem* text = findNamed(root.get(), "failureText");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->property("text").toString().toStdString(), failure);

    // Pressed on the first character and dragged past the last, by hand.
    auto dragAcross = [&] {
        std::vector<std::string> steps = {"mousemove"};
        for (const std::string& part : at(text, {1, text->height() / 2}))
            steps.push_back(part);
        steps.insert(steps.end(), {"mousedown", "1"});
        // Six moves, so the text sees a drag and not a single jump. For a text 300 wide they end
        // at x = 54, 104, 154, 204, 254 and 304, the last one 4 past the edge so that the final
        // character is included.
        for (int step = 1; step <= 6; ++step) {
            steps.push_back("mousemove");
            for (const std::string& part :
                 at(text, {text->width() * step / 6 + 4, text->height() / 2}))
                steps.push_back(part);
        }
        steps.insert(steps.end(), {"mouseup", "1"});
        return tool("xdotool", steps).exitCode == 0;
    };
    auto selected = [&] { return text->property("selectedText").toString().toStdString(); };
    // The selection becomes the desktop's primary selection. Tried again
    // while another test's window may cover ours or take the selection.
    std::string primary;
    EXPECT_TRUE(until(
        [&] {
            if (!window.isActive())
                window.requestActivate();
            // A failed drag ends the attempt at once; otherwise the selection has two seconds to
            // match. The 60-second limit outside is looked at only between attempts.
            if (!dragAcross() ||
                !until([&] { return selected() == failure; }, std::chrono::seconds(2)))
                return false;
            // This process owns the selection, so xclip gets its text from our event loop, which
            // tool() keeps running meanwhile.
            primary = tool("xclip", {"-o", "-selection", "primary"}).out;
            return primary == failure;
        },
        std::chrono::seconds(60)))
        << "selected: " << selected() << "; primary: " << primary;
    // Stops here if the text is not selected, since the copy key would then have nothing to put on
    // the clipboard.
    ASSERT_EQ(selected(), failure);

    // The copy key puts it on the clipboard.
    std::string copied;
    EXPECT_TRUE(until(
        [&] {
            if (!window.isActive())
                window.requestActivate();
            // The exit code is not looked at: the key may go to another window, and only the
            // clipboard's content shows whether it arrived. If not, the window is activated again
            // and the key pressed once more.
            tool("xdotool", {"key", "--clearmodifiers", "ctrl+c"});
            copied = tool("xclip", {"-o", "-selection", "clipboard"}).out;
            return copied == failure;
        },
        std::chrono::seconds(60)))
        << "clipboard: " << copied;
}

}  // namespace
}  // namespace brimlatch
