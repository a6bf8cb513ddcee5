// Agent prose on the tests' own desktop: the copy button pressed with a real
// pointer leaves the whole code on the X clipboard, and a gallery of prose is
// photographed for people to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>

#include "UI/Conversation/CodeBlockLayout.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch {
namespace {

class ProseDesktopTest : public ::testing::Test {
  protected:
    // Skipping or failing here keeps the test body from running. The import path has to be set
    // before show() loads QML that names the Brimlatch modules.
    void SetUp() override {
        if (testing::panelDisplay().empty())
            GTEST_SKIP() << testing::panelDisplayFailure();
        windowManager = testing::startWindowManager(testing::panelDisplay());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        engine.addImportPath("qrc:/qt/qml");
    }

    /// Shows `body` (QML importing the prose views) in a window of its own.
    QQuickItem* show(const QByteArray& body) {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.Conversation\n" + body,
            QUrl("qrc:/ProseDesktop.qml"));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // The caller gets null instead and has to assert on it.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return nullptr;
        // The component can go out of scope after this function: the created item is held by
        // `root`, and the window only displays it.
        window.setColor(Qt::black);
        window.resize(int(root->width()), int(root->height()));
        window.setPosition(40, 40);
        root->setParentItem(window.contentItem());
        window.show();
        // Exposed means the window is on screen and can be painted and clicked; the pause after it
        // lets the layout settle before a caller measures positions.
        EXPECT_TRUE(until([&] { return window.isExposed(); }));
        pass(300);
        return root.get();
    }

    // Processes Qt's events and the actor's posted work in turn, so a condition may depend on
    // either. It is tested before the deadline, so it gets at least one try.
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

    void pass(int milliseconds) {
        // The condition never holds, so this runs to the limit; the false that comes back means
        // only that the time is up.
        until([] { return false; }, std::chrono::milliseconds(milliseconds));
    }

    /// Runs a tool on the desktop while this process keeps answering it (the
    /// clipboard is served by our own event loop).
    testing::RunResult tool(const std::string& name, const std::vector<std::string>& arguments) {
        // On a second thread, so that this one can go on answering clipboard requests. If the 20
        // seconds of until() run out first, get() still waits for the tool to end, but without
        // processing events.
        auto running = std::async(std::launch::async, [&] {
            return testing::runOnDisplay(testing::panelDisplay(), name, arguments);
        });
        until([&] {
            return running.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        });
        return running.get();
    }

    // Depth first through the visual children, the item itself included; the first match wins, and
    // null means there is none.
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (auto* found = find(child, name))
                return found;
        }
        return nullptr;
    }

    testing::ManualMainActor actor;
    std::unique_ptr<testing::X11Peer> windowManager;
    QQmlEngine engine;
    QQuickWindow window;
    // Last, so that it is destroyed before the window and the engine it depends on.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ProseDesktopTest, theCopyButtonOfAFoldedBlockCopiesEveryLine) {
    QStringList lines;
    for (int i = 1; i <= 25; ++i)
        lines << QString("print(%1)").arg(i);
    // Joined with a backslash and an n, which the QML string literal turns into line breaks. A
    // real line break here would fall inside the quoted literal.
    QQuickItem* view = show("CodeBlockView { width: 420; language: \"py\"; code: \"" +
                            lines.join("\\n").toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* layout = view->property("layout").value<conversation::CodeBlockLayout*>();
    ASSERT_TRUE(layout);
    // Without a fold no line would be hidden, and the test would say nothing about copying more
    // than is shown.
    ASSERT_TRUE(layout->foldable());
    QQuickItem* button = find(view, "copyButton");
    ASSERT_TRUE(button);
    // xdotool moves the pointer in desktop coordinates, so the button's centre goes from item to
    // scene to desktop.
    const QPoint centre = window.mapToGlobal(
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    ASSERT_EQ(tool("xdotool", {"mousemove", std::to_string(centre.x()), std::to_string(centre.y()),
                               "click", "1"})
                  .exitCode,
              0);
    // xdotool's zero exit only says the click was sent; the layout's own flag shows that the
    // button took it.
    ASSERT_TRUE(until([&] { return layout->copied(); })) << "the press did not reach the button";
    auto clipboard = tool("xclip", {"-o", "-selection", "clipboard"});
    EXPECT_EQ(clipboard.exitCode, 0);
    // Compared with real line breaks, from print(1) to print(25), so a missing line or an extra
    // break at the end fails.
    EXPECT_EQ(QString::fromStdString(clipboard.out), lines.join('\n'));
}

TEST_F(ProseDesktopTest, aGalleryOfProseIsPhotographed) {
    testing::TempFolder project;
    testing::writeFixture(project / "a.txt", "a");
    std::filesystem::create_directories(project / "src");
    QQuickItem* gallery = show("ProseGallery { linkFolder: \"" +
                               QByteArray::fromStdString(project.path().string()) + "\" }");
    ASSERT_TRUE(gallery);
    // Background work is finished first because it can change the gallery's size; the window then
    // takes that size, and the pause lets it paint before the picture is taken.
    actor.drainBackground();
    window.resize(int(gallery->width()), int(gallery->height()));
    pass(500);
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    const auto folder = testing::bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / "prose.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string()))) << file;
    std::cout << "the prose gallery: " << file.string() << "\n";

    // The added row of the diff: its tint over the code card over the sheet,
    // at its far end, where no glyph is.
    QQuickItem* added = nullptr;
    // find() looks at names alone, and here the row's mark must match too. The function is held in
    // a std::function so that it can call itself; once a row is found the walk goes on but keeps
    // the first.
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (!added && item->objectName() == "codeRow" && item->property("mark").toInt() == 1)
            added = item;
        for (QQuickItem* child : item->childItems())
            look(child);
    };
    look(gallery);
    ASSERT_TRUE(added);
    const QPointF point = added->mapToScene(QPointF(added->width() - 6, added->height() / 2));
    const double ratio = shot.devicePixelRatio();
    // The picture is in device pixels, so the scene point is scaled: at a ratio of 2, (100, 30)
    // becomes (200, 60).
    const QColor pixel = shot.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
    // Lays a translucent colour over an opaque one, channel by channel. White at alpha 0.2 over a
    // grey of 0.5 gives 1.0 × 0.2 + 0.5 × 0.8 = 0.6. The result is opaque, so it can serve as the
    // ground for the next layer.
    auto over = [](QColor under, QColor top) {
        const double a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
                                top.greenF() * a + under.greenF() * (1 - a),
                                top.blueF() * a + under.blueF() * (1 - a));
    };
    // Built from the bottom up, the card over the sheet and then the tint over both. The order
    // matters: swapping the two layers would give another colour.
    const QColor expected =
        over(over(latch::Palette::sheet(), latch::Ink::onDark(latch::Ink::Role::Sunken)),
             latch::Palette::syntaxAddedLine());
    // A few steps of difference are allowed, since each layer's blending may round.
    EXPECT_NEAR(pixel.red(), expected.red(), 3);
    EXPECT_NEAR(pixel.green(), expected.green(), 3);
    EXPECT_NEAR(pixel.blue(), expected.blue(), 3);
    // Independent of the computed colour: an added row has to look greener than it is red.
    EXPECT_GT(pixel.green(), pixel.red());
}

}  // namespace
}  // namespace brimlatch
