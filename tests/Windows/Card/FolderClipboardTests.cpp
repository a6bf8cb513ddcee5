// A click on a card's folder puts the full path on the desktop's clipboard,
// where another X client reads it; a named pasteboard leaves the clipboard
// alone.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include "UI/Card/FolderCopy.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/Windows/PanelDesktop.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

/// The clipboard as `xclip` reads it. Our own process owns the selection and
/// answers xclip's request from its event loop, so the loop keeps running
/// while xclip waits.
QString clipboardSeenByAnotherClient() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    if (!xclip.waitForStarted(5000)) {
        ADD_FAILURE() << "xclip did not start";
        return {};
    }
    QElapsedTimer waited;
    waited.start();
    while (xclip.state() != QProcess::NotRunning && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TEST(FolderClipboard, aClickCopiesTheFullPathForOtherClientsToRead) {
    if (brimlatch::testing::panelDisplay().empty()) {
        GTEST_SKIP() << brimlatch::testing::panelDisplayFailure();
    }
    brimlatch::testing::ManualMainActor actor;
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 300; height: 40
    FolderSubtitle { objectName: "folder"; folder: "api"; fullPath: "/home/someone/code/api ü" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* folder = scene.item("folder");
    scene.click(folder);
    EXPECT_EQ(clipboardSeenByAnotherClient(), "/home/someone/code/api ü");

    QGuiApplication::clipboard()->setText("kept");
    folder->setProperty("pasteboard", "show");
    scene.click(folder);
    EXPECT_EQ(card::FolderCopy::contents("show"), "/home/someone/code/api ü");
    EXPECT_EQ(clipboardSeenByAnotherClient(), "kept");
    actor.advance(2s);
}

}  // namespace
