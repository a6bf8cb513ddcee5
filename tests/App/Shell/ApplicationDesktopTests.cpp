// The real application process on a real X11 desktop, as a user meets it:
// Xvfb with openbox, a maximised green window beneath the panel, and a
// compositing manager (xcompmgr) or a tray (trayer) started when the test
// says. The test looks at the screen's pixels, clicks with xdotool where the
// user would, and takes the display away. Screenshots go to the build's
// screenshots folder for people to look at.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QImage>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/RunningApp.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/ScreenPixels.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr std::uint32_t beneath = 0x00ff00;
/// The collapsed bar on a screen without a camera housing or a menu bar.
constexpr int barHeight = 32;

class ApplicationOnADesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display = std::make_unique<VirtualDisplay>(std::to_string(screenWidth) + "x" +
                                                   std::to_string(screenHeight) + "x24");
        if (display->name().empty()) {
            GTEST_SKIP() << display->failure();
        }
        windowManager = startWindowManager(display->name());
        ASSERT_TRUE(windowManager) << "openbox did not start";
        // The window the user works in, beneath the panel.
        window = std::make_unique<X11Peer>(
            display->name(), "xterm",
            std::vector<std::string>{"-bg", "#00ff00", "-maximized", "-title", "beneath"});
        ASSERT_TRUE(eventually([&] {
            auto shot = grabScreen(display->name());
            return shot && nearColour(shot->at(screenWidth / 2, screenHeight / 2), beneath, 0);
        })) << "the window beneath did not show";

        useAppHome(environment, home.path());
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", (home / "run").string());
        environment.unset("XDG_DATA_HOME");
        environment.set("DISPLAY", display->name());
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("QT_SCALE_FACTOR", "1");
    }

    std::unique_ptr<RunningApp> start(std::vector<std::string> arguments = {"--mock-data"}) {
        return std::make_unique<RunningApp>(home / ("stderr-" + std::to_string(++runs)),
                                            std::move(arguments));
    }

    /// A file of ours wherever the application keeps it under the home.
    std::optional<fs::path> find(const std::string& name) const {
        std::error_code failed;
        for (fs::recursive_directory_iterator entry(home.path(), failed), end;
             !failed && entry != end; entry.increment(failed)) {
            if (entry->path().filename() == name) {
                return entry->path();
            }
        }
        return std::nullopt;
    }
    bool socketIsThere() const {
        auto socket = find("notch.sock");
        struct stat info {};
        return socket && ::lstat(socket->c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }
    std::vector<std::string> savedIDs() const {
        std::vector<std::string> ids;
        auto saved = find("sessions.json");
        auto text = saved ? readFile(*saved) : std::nullopt;
        auto parsed = json::parse(text.value_or(""), nullptr, false);
        if (parsed.is_array()) {
            for (const auto& session : parsed) {
                ids.push_back(session.value("id", ""));
            }
        }
        return ids;
    }

    /// The panel window on the display: the application's shown window
    /// hanging from the top edge.
    std::optional<std::uint32_t> panelWindow() const {
        auto found = runOnDisplay(display->name(), "xdotool",
                                  {"search", "--onlyvisible", "--classname", "Brimlatch"});
        std::istringstream ids(found.out);
        for (std::string id; ids >> id;) {
            auto geometry =
                runOnDisplay(display->name(), "xdotool", {"getwindowgeometry", "--shell", id});
            if (geometry.out.find("Y=0\n") != std::string::npos &&
                geometry.out.find("WIDTH=840\n") != std::string::npos) {
                return static_cast<std::uint32_t>(std::stoul(id));
            }
        }
        return std::nullopt;
    }

    /// The centre of the first shown window of the application whose size
    /// `fits`.
    std::optional<std::pair<int, int>> windowCentre(
        const std::function<bool(int, int)>& fits) const {
        auto found = runOnDisplay(display->name(), "xdotool",
                                  {"search", "--onlyvisible", "--classname", "^Brimlatch$"});
        std::istringstream ids(found.out);
        for (std::string id; ids >> id;) {
            auto geometry =
                runOnDisplay(display->name(), "xdotool", {"getwindowgeometry", "--shell", id});
            std::map<std::string, int> values;
            std::istringstream lines(geometry.out);
            for (std::string line; std::getline(lines, line);) {
                auto equals = line.find('=');
                if (equals != std::string::npos && line.substr(0, equals) != "SCREEN") {
                    values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
                }
            }
            if (values.contains("WIDTH") && fits(values["WIDTH"], values["HEIGHT"])) {
                return std::pair{values["X"] + values["WIDTH"] / 2,
                                 values["Y"] + values["HEIGHT"] / 2};
            }
        }
        return std::nullopt;
    }

    std::optional<ScreenImage> shot(const std::string& name) const {
        auto image = grabScreen(display->name());
        if (image) {
            auto folder = bundlePath().parent_path() / "screenshots";
            fs::create_directories(folder);
            QImage picture(reinterpret_cast<const uchar*>(image->pixels.data()), image->width,
                           image->height, QImage::Format_RGB32);
            picture.save(QString::fromStdString((folder / (name + ".png")).string()));
        }
        return image;
    }
    /// 200 pixels below the collapsed bar, in the middle of the panel's
    /// window.
    static constexpr int belowBarX = screenWidth / 2;
    static constexpr int belowBarY = barHeight + 200;

    void click(int x, int y, int button = 1) const {
        runOnDisplay(
            display->name(), "xdotool",
            {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<X11Peer> windowManager;
    std::unique_ptr<X11Peer> window;
    TempHome home;
    ScopedEnvironment environment;
    int runs = 0;
};

TEST_F(ApplicationOnADesktopTest, WithoutACompositorOnlyThePanelsShapeIsDrawnWhateverComesAndGoes) {
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    const std::uint32_t panel = *panelWindow();
    auto shapedToTheBar = [&] {
        auto shape = boundingShape(display->name(), panel);
        return shape && shape->shaped && shape->height == barHeight && shape->width < 840;
    };
    ASSERT_TRUE(eventually(shapedToTheBar)) << app->errors();
    auto image = shot("desktop-no-compositor");
    ASSERT_TRUE(image);
    EXPECT_TRUE(nearColour(image->at(belowBarX, belowBarY), beneath, 0));
    // The bar itself is drawn.
    EXPECT_FALSE(nearColour(image->at(screenWidth / 2, barHeight / 2), beneath, 40));

    // A compositor started later draws the whole translucent window.
    {
        X11Peer compositor(display->name(), "xcompmgr");
        ASSERT_TRUE(eventually([&] {
            auto shape = boundingShape(display->name(), panel);
            return shape && !shape->shaped;
        })) << app->errors();
        ASSERT_TRUE(eventually([&] {
            // Once it has drawn the whole screen (the window manager's title
            // bar at the top left is not black), the panel is see-through.
            auto composited = shot("desktop-compositor");
            return composited && nearColour(composited->at(belowBarX, belowBarY), beneath, 0) &&
                   nearColour(composited->at(belowBarX - 300, barHeight + 16), beneath, 0) &&
                   !nearColour(composited->at(10, 5), 0x000000, 16);
        }));
    }
    // And once it stops, the shape is the bar's again.
    EXPECT_TRUE(eventually(shapedToTheBar)) << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationOnADesktopTest,
       ATrayStartedLaterShowsTheIconItsClickOpensThePanelAndItsMenuAsks) {
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    std::this_thread::sleep_for(5s);
    X11Peer tray(display->name(), "trayer",
                 {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                  "24", "--SetDockType", "true"});
    // The icon docks: the tray's one icon at the screen's bottom right.
    auto iconCentre = [&] { return windowCentre([](int width, int) { return width <= 32; }); };
    ASSERT_TRUE(eventually([&] { return iconCentre().has_value(); })) << app->errors();
    auto [x, y] = *iconCentre();
    shot("desktop-tray");

    // Its menu's first choice asks for consent, and the question is seen
    // where the collapsed panel's window hangs over the screen's middle.
    click(x, y, 3);
    std::this_thread::sleep_for(1s);
    runOnDisplay(display->name(), "xdotool", {"key", "Down", "Return"});
    std::optional<std::pair<int, int>> dialog;
    ASSERT_TRUE(eventually([&] {
        dialog = windowCentre([](int width, int) { return width > 32 && width != 840; });
        return dialog.has_value();
    })) << app->errors();
    EXPECT_TRUE(eventually([&] {
        auto image = shot("desktop-consent");
        if (!image) {
            return false;
        }
        // The dialog's light face, neither the window beneath nor an opaque
        // black panel.
        const std::uint32_t seen = image->at(dialog->first, dialog->second);
        return !nearColour(seen, beneath, 40) && ((seen >> 16) & 0xff) > 0x80 &&
               ((seen >> 8) & 0xff) > 0x80 && (seen & 0xff) > 0x80;
    })) << app->errors();
    // Codex appeared after launch: once consent is given its requests find
    // an adapter without a relaunch.
    fs::create_directories(home / ".codex");
    runOnDisplay(display->name(), "xdotool", {"key", "Return"});
    ASSERT_TRUE(eventually(
        [&] { return !windowCentre([](int width, int) { return width > 32 && width != 840; }); }));
    ASSERT_TRUE(eventually([&] {
        return readFile(home / ".codex/hooks.json").value_or("").find("--engine codex") !=
               std::string::npos;
    })) << app->errors();
    json ask = {{"hook_event_name", "PermissionRequest"},
                {"session_id", "late"},
                {"cwd", home.path().string()},
                {"tool_name", "Bash"},
                {"tool_input", {{"command", "ls"}}}};
    SpindrelRun codex({"--engine", "codex", "--decide-on", "PermissionRequest"}, ask.dump());
    EXPECT_TRUE(eventually([&] {
        auto ids = savedIDs();
        return std::find(ids.begin(), ids.end(), "codex:late") != ids.end();
    })) << app->errors();
    EXPECT_FALSE(codex.hasEnded());

    // A left click opens the panel on the screen under the pointer.
    ASSERT_TRUE(nearColour(grabScreen(display->name())->at(belowBarX, belowBarY), beneath, 0));
    click(x, y);
    EXPECT_TRUE(eventually([&] {
        auto image = shot("desktop-tray-click");
        return image && !nearColour(image->at(belowBarX, belowBarY), beneath, 40);
    })) << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationOnADesktopTest, LaunchingAgainOpensTheRunningCopysPanelUnderThePointer) {
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    runOnDisplay(display->name(), "xdotool", {"mousemove", "100", "400"});
    ASSERT_TRUE(nearColour(grabScreen(display->name())->at(belowBarX, belowBarY), beneath, 0));

    RunOptions options;
    options.timeout = 30s;
    auto second = runProgram(applicationProgram(), {}, options);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("]: another instance is already running; it opened its panel."),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(eventually([&] {
        auto image = shot("desktop-second-launch");
        return image && !nearColour(image->at(belowBarX, belowBarY), beneath, 40);
    })) << app->errors();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

// A second login of the same user (su, ssh with X forwarding) has its own
// runtime folder but the same home: its copy must not run beside the first
// one, whose sessions its save at quit would replace.
TEST_F(ApplicationOnADesktopTest, ACopyWithAnotherRuntimeFolderOnTheSameHomeOpensTheFirstsPanel) {
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    ASSERT_TRUE(eventually([&] { return !savedIDs().empty(); })) << app->errors();
    const auto data = find("sessions.json")->parent_path();
    const auto savedBefore = readFile(data / "sessions.json");
    runOnDisplay(display->name(), "xdotool", {"mousemove", "100", "400"});
    ASSERT_TRUE(nearColour(grabScreen(display->name())->at(belowBarX, belowBarY), beneath, 0));

    fs::create_directories(home / "run-elsewhere");
    fs::permissions(home / "run-elsewhere", fs::perms::owner_all);
    environment.set("XDG_RUNTIME_DIR", (home / "run-elsewhere").string());
    RunOptions options;
    options.timeout = 30s;
    auto second = runProgram(applicationProgram(), {}, options);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("]: another instance is already running on the data folder " +
                              data.string() + "; it opened its panel. Exiting."),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(eventually([&] {
        auto image = shot("desktop-second-login");
        return image && !nearColour(image->at(belowBarX, belowBarY), beneath, 40);
    })) << app->errors();
    // It took nothing of the first copy's and wrote nothing of its own.
    EXPECT_FALSE(fs::exists(home / "run-elsewhere/Brimlatch/notch.sock"));
    EXPECT_EQ(readFile(data / "sessions.json"), savedBefore);
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

// An open conversation page keeps to the panel's rounded outline: at its
// bottom corners the window beneath shows where a rectangle would have drawn
// the page. Drawn by the renderer a user's desktop runs (OpenGL, here Mesa's
// software one), under a compositor.
TEST_F(ApplicationOnADesktopTest, TheOpenPageKeepsToThePanelsRoundedCorners) {
    environment.unset("QT_QUICK_BACKEND");
    X11Peer compositor(display->name(), "xcompmgr");
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    runOnDisplay(display->name(), "xdotool", {"mousemove", "100", "400"});
    // The panel's own pixels are dark; the window beneath, even under the
    // panel's shadow, keeps a strong green.
    auto dark = [](std::uint32_t colour) {
        return ((colour >> 16) & 0xff) < 0x40 && ((colour >> 8) & 0xff) < 0x40 &&
               (colour & 0xff) < 0x40;
    };
    const int centre = screenWidth / 2;
    // The bar takes clicks once the panel has drawn it.
    ASSERT_TRUE(eventually([&] {
        auto image = grabScreen(display->name());
        return image && dark(image->at(centre, barHeight / 2));
    })) << app->errors();
    std::this_thread::sleep_for(2s);
    click(centre, barHeight / 2);
    ASSERT_TRUE(eventually([&] {
        auto image = shot("desktop-page-list");
        return image && !nearColour(image->at(centre, barHeight + 60), beneath, 60);
    })) << app->errors();
    std::this_thread::sleep_for(1s);
    // The first card, just under the bar.
    click(centre, barHeight + 22);

    // The panel's own pixels, whatever their colour: only the window beneath
    // is green, under the panel's shadow too.
    auto drawn = [](std::uint32_t colour) {
        return !(((colour >> 8) & 0xff) > 0x60 && ((colour >> 16) & 0xff) < 0x40 &&
                 (colour & 0xff) < 0x40);
    };
    // The page's bottom row: the last of the panel's pixels down the middle.
    auto bottomOf = [&](const ScreenImage& image) {
        int y = barHeight + 2;
        while (y + 1 < screenHeight && drawn(image.at(centre, y + 1))) {
            ++y;
        }
        return y;
    };
    auto leftEdgeAt = [&](const ScreenImage& image, int y) {
        // From the panel window's left edge: the window beneath has a frame.
        int x = (screenWidth - 840) / 2;
        while (x < centre && !drawn(image.at(x, y))) {
            ++x;
        }
        return x;
    };
    // The page grows into place on the open spring; once it rests, a rounded
    // corner starts well inside where the straight side runs, where a
    // rectangle's corner would start right under it.
    int side = 0;
    int corner = 0;
    EXPECT_TRUE(eventually([&] {
        auto image = shot("desktop-page-corners");
        if (!image) {
            return false;
        }
        const int bottom = bottomOf(*image);
        if (bottom <= barHeight + 60) {
            return false;
        }
        side = leftEdgeAt(*image, bottom - 45);
        corner = leftEdgeAt(*image, bottom - 1);
        return corner - side >= 8 && !drawn(image->at(side + 2, bottom - 1));
    })) << "side at x "
        << side << ", bottom row from x " << corner << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationOnADesktopTest, TheOpenListsFilterBarCountsAndMarksAllRead) {
    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    runOnDisplay(display->name(), "xdotool", {"mousemove", "100", "400"});
    auto dark = [](std::uint32_t colour) {
        return ((colour >> 16) & 0xff) < 0x40 && ((colour >> 8) & 0xff) < 0x40 &&
               (colour & 0xff) < 0x40;
    };
    // The open list under the bar: the sheet's near-black, or the amber of
    // a card lit by the request it waits on.
    auto listed = [&dark](std::uint32_t colour) {
        return dark(colour) || (((colour >> 16) & 0xff) > 0xd0 && (colour & 0xff) < 0x90);
    };
    auto light = [](std::uint32_t colour) {
        return ((colour >> 16) & 0xff) > 0x90 && ((colour >> 8) & 0xff) > 0x90 &&
               (colour & 0xff) > 0x90;
    };
    const int centre = screenWidth / 2;
    ASSERT_TRUE(eventually([&] {
        auto image = grabScreen(display->name());
        return image && dark(image->at(centre, barHeight / 2));
    })) << app->errors();
    std::this_thread::sleep_for(2s);
    // The pointer stays on the panel from here on, which keeps it open.
    click(centre, barHeight / 2);
    // The left wing of the open bar, from the panel's edge to the camera.
    const int from = centre - 420;
    auto lightIn = [&](const ScreenImage& image, int y) {
        std::vector<int> xs;
        for (int x = from; x < centre - 60; ++x) {
            if (light(image.at(x, y))) {
                xs.push_back(x);
            }
        }
        return xs;
    };
    std::optional<ScreenImage> image;
    ASSERT_TRUE(eventually([&] {
        image = shot("list");
        return image && listed(image->at(centre, barHeight + 60)) &&
               !lightIn(*image, barHeight / 2).empty();
    })) << app->errors();
    std::this_thread::sleep_for(1s);
    image = shot("list");
    ASSERT_TRUE(image);
    ASSERT_TRUE(listed(image->at(centre, barHeight + 60))) << "the panel closed";
    // The segments' words lead the wing; the last light mark in it belongs to
    // the trailing control, mark all read while the mock sessions have unread
    // finishes.
    int first = centre;
    int last = 0;
    for (int y = barHeight / 2 - 6; y <= barHeight / 2 + 6; ++y) {
        for (const int x : lightIn(*image, y)) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    ASSERT_GT(last, from + 60);
    click(last - 4, barHeight / 2);
    // The receipt's green check mark appears in the wing, which is the
    // panel's own dark ground from the first segment on.
    auto green = [](std::uint32_t colour) {
        return ((colour >> 8) & 0xff) > 0x90 && ((colour >> 16) & 0xff) < 0x80;
    };
    EXPECT_TRUE(eventually([&] {
        auto marked = shot("list-marked");
        if (!marked || !listed(marked->at(centre, barHeight + 60))) {
            return false;
        }
        for (int y = barHeight / 2 - 6; y <= barHeight / 2 + 6; ++y) {
            for (int x = first; x < centre - 60; ++x) {
                if (green(marked->at(x, y))) {
                    return true;
                }
            }
        }
        return false;
    })) << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationOnADesktopTest, LosingTheDisplaySavesReleasesHeldRequestsAndRemovesTheSocket) {
    auto app = start({});
    ASSERT_TRUE(eventually([&] { return socketIsThere() && panelWindow(); }, 60s)) << app->errors();
    json payload = {{"hook_event_name", "PreToolUse"},
                    {"session_id", "gone"},
                    {"cwd", home.path().string()},
                    {"tool_name", "Bash"},
                    {"tool_input", {{"command", "make test"}}}};
    RunOptions options;
    options.input = payload.dump();
    ASSERT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
    payload["hook_event_name"] = "PermissionRequest";
    SpindrelRun helper({"--engine", "claude", "--decide-on", "PermissionRequest"}, payload.dump());
    std::this_thread::sleep_for(1s);
    ASSERT_FALSE(helper.hasEnded());
    if (auto saved = find("sessions.json")) {
        fs::remove(*saved);
    }

    display->stop();
    EXPECT_TRUE(app->wait(30s).has_value()) << app->errors();
    ASSERT_TRUE(eventually([&] { return helper.hasEnded(); }, 15s));
    auto [out, status] = helper.wait();
    EXPECT_EQ(out, "");
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(socketIsThere());
    auto ids = savedIDs();
    EXPECT_NE(std::find(ids.begin(), ids.end(), "claude:gone"), ids.end()) << app->errors();
}

}  // namespace
}  // namespace brimlatch::testing
