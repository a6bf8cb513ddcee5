/*
 * Starts the test program a second time on a virtual display and, in that second run, drives the
 * whole application through real X input. The first run passes its settings on through the
 * environment and judges the second by its exit code and printed summary. In the second, startApp
 * fills the process-wide slots and keeps the exposed panel, from which the searches and clicks
 * start, and stopApp takes it all down again. The waits go through until, which keeps the event
 * loop turning while it polls a condition.
 */
#include "tests/App/Shell/WholeAppDesktop.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "App/Shell/AppDelegate.hpp"
#include "App/Shell/QtDisplayConfiguration.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "UI/Latch/PanelRegions.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScreenPixels.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {

// The skip and the assertion below return from this function alone, so whatever a calling case has
// after the call still runs. The locals are destroyed in reverse order, the window manager's
// handle before the display's.
void runOnOwnDesktop(const char* variable, const std::string& filter) {
    VirtualDisplay display{"1280x800x24"};
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = startWindowManager(display.name());
    ASSERT_TRUE(windowManager) << "openbox did not take the display";
    TempHome home;

    RunOptions options;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"QT_QUICK_BACKEND", "software"},
                           // Every agent folder named outright: no login shell is asked.
                           {"CLAUDE_CONFIG_DIR", (home / ".claude").string()},
                           {"CODEX_HOME", (home / ".codex").string()},
                           {"QWEN_HOME", (home / ".qwen").string()},
                           {"GEMINI_CLI_HOME", home.path().string()},
                           // Qt's own caches are not ours to account for at exit.
                           {"ASAN_OPTIONS", "detect_leaks=0"},
                           {variable, "1"}};
    // An inherited shard index could hand the one case to another shard, so that nothing runs. The
    // last two variables would lead the second run out to the real user's settings and session
    // bus.
    options.unsetEnvironment = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER",
                                "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    options.timeout = std::chrono::seconds(240);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = runProgram(self, {"--gtest_filter=" + filter}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Exit code 0 is not enough: a filter that matches nothing and a skipped case give it too. One
    // case must be reported as passed.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

WholeAppDesktop::WholeAppDesktop(const char* variable) : variable_(variable) {}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them. After TearDown this call finds nothing left to do.
WholeAppDesktop::~WholeAppDesktop() {
    stopApp();
}

void WholeAppDesktop::SetUp() {
    // A skip here keeps the case's body from running, but gtest still calls TearDown, so stopApp
    // must cope with an application that was not started.
    if (!std::getenv(variable_) || QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "runs on the desktop its first run starts";
    }
}

void WholeAppDesktop::TearDown() {
    stopApp();
}

// The settings and the display source go into their slots before the delegate is made; it takes
// the settings by reference and must not outlive them. A failed assertion returns at once and
// leaves what was made so far for stopApp.
void WholeAppDesktop::startApp() {
    // The application's own account of what it did (why a held request was
    // let go, say) goes with the run's output, which a failed road prints.
    previousSink_ = setDiagnosticSink([](std::string_view line) {
        std::fprintf(stderr, "diagnostic: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    runtime_.emplace();
    defaults_ = std::make_unique<UserDefaults>(UserDefaults::standardFile());
    UserDefaults::installStandard(defaults_.get());
    displays_ = std::make_unique<QtDisplayConfiguration>();
    DisplayConfiguration::install(displays_.get());
    delegate_ = std::make_unique<AppDelegate>(*defaults_);
    ASSERT_EQ(delegate_->applicationDidFinishLaunching({}), AppDelegate::Outcome::finished);
    // The pointer rests away from the bar, which it would otherwise open.
    movePointer(5, 790);
    ASSERT_TRUE(until([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* shown = dynamic_cast<NotchPanel*>(window);
            if (shown && shown->isExposed()) {
                panel_ = shown;
                return true;
            }
        }
        return false;
    })) << "no panel shown";
}

// Each step has its own check, so a start-up that stopped halfway and a second call are both
// handled. The delegate goes first, as it refers to the settings, and a slot is emptied before its
// object is destroyed, so that no dangling pointer is left in it.
void WholeAppDesktop::stopApp() {
    if (delegate_) {
        delegate_->applicationWillTerminate();
        delegate_.reset();
    }
    panel_ = nullptr;
    if (displays_) {
        DisplayConfiguration::install(nullptr);
        displays_.reset();
    }
    if (defaults_) {
        UserDefaults::installStandard(nullptr);
        defaults_.reset();
    }
    runtime_.reset();
    // Only now: the runtime's workers report through the sink until they
    // have stopped, and the sink is not swapped under a running report.
    if (previousSink_) {
        setDiagnosticSink(*previousSink_);
        previousSink_.reset();
    }
}

QQuickItem* WholeAppDesktop::content() const {
    return panel_ ? panel_->contentItem() : nullptr;
}

// The views must be the first child of the panel's content item. An empty child list and a missing
// property both come out as null, so a panel not yet filled gives null.
NotchViewModelBridge* WholeAppDesktop::viewModel() const {
    QQuickItem* root = content();
    QQuickItem* views = root ? root->childItems().value(0) : nullptr;
    return views ? views->property("viewModel").value<NotchViewModelBridge*>() : nullptr;
}

// The condition is tested before the clock, so one that already holds returns true without
// handling an event, and one that comes true in the last pass still counts. A slow handler can
// overrun the limit.
bool WholeAppDesktop::until(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void WholeAppDesktop::pass(int milliseconds) {
    until([] { return false; }, milliseconds);
}

// Global coordinates go to xdotool as they are, cut to whole numbers, which fits as long as one Qt
// unit is one screen pixel. The application sees the click as an X event, so callers run the event
// loop afterwards.
void WholeAppDesktop::clickAt(QQuickItem* item, int button) {
    ASSERT_TRUE(item);
    const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
    ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                           {"mousemove", std::to_string(int(centre.x())),
                            std::to_string(int(centre.y())), "click", std::to_string(button)})
                  .exitCode,
              0);
}

void WholeAppDesktop::clickAt(QQuickItem* item, QPointF point) {
    ASSERT_TRUE(item);
    const QPointF at = item->mapToGlobal(point);
    ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                           {"mousemove", std::to_string(int(at.x())), std::to_string(int(at.y())),
                            "click", "1"})
                  .exitCode,
              0);
}

// The item must exist on entry. done is first asked after the first click, and a return of 0 means
// the item went away before it. A round waits up to 8 s for the item to settle, 8 s for it to be
// drawn and 4 s for done, so four rounds can take some 80 s.
int WholeAppDesktop::clickUntil(QQuickItem* item, const std::function<bool()>& done) {
    // The first click may have answered: the item can be gone by then.
    const QPointer<QQuickItem> target = item;
    int clicks = 0;
    do {
        // The pointer comes first and the click once the item stays put
        // under it: an item can still move there (a card's hover actions, a
        // late layout), and a busy machine lays that out before the click.
        const QPointF centre =
            target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2));
        movePointer(int(centre.x()), int(centre.y()));
        settle(target);
        if (!target) {
            break;
        }
        // An item laid out in place can still lie outside the opening column
        // drawn around it: a click there falls through to what lies beneath.
        until([&] { return !target || isDrawnAt(target); }, 8000);
        if (!target) {
            break;
        }
        clickAt(target);
        ++clicks;
    } while (!until(done, 4000) && clicks < 4 && target && target->isVisible());
    return clicks;
}

bool WholeAppDesktop::isDrawnAt(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const auto* regions = item->window() ? latch::PanelRegions::of(item->window()) : nullptr;
    const auto surfaces = regions ? regions->surfaces() : std::vector<QRectF>{};
    if (surfaces.empty()) {
        return true;  // not a panel's item
    }
    // regions is not null here: without it surfaces would be empty and the method would have
    // returned.
    for (const auto& frames : {surfaces, regions->popups()}) {
        for (const QRectF& frame : frames) {
            if (frame.contains(centre)) {
                return true;
            }
        }
    }
    return false;
}

// Watches the item's top left corner and restarts the clock whenever it moves: an item that last
// moves at 1000 ms is let through just after 1400. A change of size alone goes unnoticed, and
// after 8 s it returns without failing.
void WholeAppDesktop::settle(QQuickItem* item) {
    const QPointer<QQuickItem> watched = item;
    QPointF last = watched ? watched->mapToGlobal(QPointF()) : QPointF();
    QElapsedTimer still;
    still.start();
    until(
        [&] {
            if (!watched) {
                return true;
            }
            const QPointF now = watched->mapToGlobal(QPointF());
            if (now != last) {
                last = now;
                still.restart();
            }
            return still.elapsed() > 400;
        },
        8000);
}

void WholeAppDesktop::movePointer(int x, int y) {
    ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                           {"mousemove", std::to_string(x), std::to_string(y)})
                  .exitCode,
              0);
}

// Tests the children, not root itself. A hidden child is passed over with everything below it, and
// a parent is offered to wanted before its children.
QQuickItem* WholeAppDesktop::find(QQuickItem* root,
                                  const std::function<bool(QQuickItem*)>& wanted) {
    if (!root) {
        return nullptr;
    }
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        if (wanted(child)) {
            return child;
        }
        if (QQuickItem* below = find(child, wanted)) {
            return below;
        }
    }
    return nullptr;
}

void WholeAppDesktop::photograph(const std::string& name) {
    auto image = grabScreen(std::getenv("DISPLAY"));
    ASSERT_TRUE(image) << "the screen could not be read";
    const auto folder = bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / (name + ".png");
    // QImage reads the grabbed pixels in place, so image must outlive picture. As no row length is
    // given, the rows must be packed at four bytes a pixel.
    QImage picture(reinterpret_cast<const uchar*>(image->pixels.data()), image->width,
                   image->height, QImage::Format_RGB32);
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()))) << file;
    std::cout << "the picture: " << file.string() << "\n";
}

QQuickItem* WholeAppDesktop::cardOf(const std::string& session) const {
    // A session that just finished can open the panel onto a spotlight of
    // it, whose card is the session's card all the same.
    for (const char* name : {"sessionRow", "spotlightCard"}) {
        for (QQuickItem* row : shownItems(content(), name)) {
            if (row->property("entry").toMap()["id"].toString().toStdString() == session) {
                return row;
            }
        }
    }
    return nullptr;
}

// A panel that is already expanded is waited on without a click. found is set anew on every pass,
// so it cannot be left over from an earlier one. Three attempts of 8 s make about 24 s at most,
// also when there is no view model and nothing is clicked.
QQuickItem* WholeAppDesktop::openPanelUntil(const std::function<QQuickItem*()>& shown) {
    using Presentation = NotchViewModelBridge::Presentation;
    NotchViewModelBridge* model = viewModel();
    QQuickItem* found = nullptr;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
        if (model && model->presentation() != Presentation::Expanded) {
            if (QQuickItem* bar = findItem(content(), "collapsedBar", ItemVisibility::shownOnly)) {
                clickAt(bar);
            }
        }
        until(
            [&] {
                found =
                    model && model->presentation() == Presentation::Expanded ? shown() : nullptr;
                return found != nullptr;
            },
            8000);
    }
    return found;
}

}  // namespace brimlatch::testing
