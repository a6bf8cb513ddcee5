// The companion of the running application on a real X11 desktop: the whole
// start-up, sessions fed through the real hook helper, and the bar's pixels
// read for colours that only one mood of the bundled art has.
#include <gtest/gtest.h>

#include <QImage>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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
constexpr int barHeight = 32;

// Colours of the bundled art (tools/CompanionArt): Wick's wax, its alert
// flame and the sparkles of its celebration.
constexpr std::uint32_t wax = 0xf6eacc;
constexpr std::uint32_t alertFlame = 0xff2460;
constexpr std::uint32_t sparkle = 0xffd640;

class ApplicationCompanionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display = std::make_unique<VirtualDisplay>(std::to_string(screenWidth) + "x" +
                                                   std::to_string(screenHeight) + "x24");
        if (display->name().empty()) {
            GTEST_SKIP() << display->failure();
        }
        windowManager = startWindowManager(display->name());
        ASSERT_TRUE(windowManager) << "openbox did not start";
        window = std::make_unique<X11Peer>(
            display->name(), "xterm",
            std::vector<std::string>{"-bg", "#00ff00", "-maximized", "-title", "beneath"});
        useAppHome(environment, home.path());
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", (home / "run").string());
        environment.unset("XDG_DATA_HOME");
        environment.set("DISPLAY", display->name());
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("QT_SCALE_FACTOR", "1");
    }

    /// Starts the application with the companion setting `selected` (none
    /// stored when empty).
    std::unique_ptr<RunningApp> start(const std::string& selected) {
        const auto settings = home / ".config" / "Brimlatch" / "settings.json";
        fs::create_directories(settings.parent_path());
        fs::permissions(settings.parent_path(), fs::perms::owner_all);
        json values = json::object();
        if (!selected.empty()) {
            values["selectedCharacterId"] = selected;
        }
        writeFileAtomically(settings, values.dump());
        return std::make_unique<RunningApp>(home / ("stderr-" + std::to_string(++runs)),
                                            std::vector<std::string>{});
    }

    bool socketIsThere() const {
        std::error_code failed;
        for (fs::recursive_directory_iterator entry(home.path(), failed), end;
             !failed && entry != end; entry.increment(failed)) {
            if (entry->path().filename() == "notch.sock") {
                return true;
            }
        }
        return false;
    }

    /// Sends one hook event of session "pal" through the helper.
    void hook(const std::string& event, json extra = json::object()) const {
        json payload = {
            {"hook_event_name", event}, {"session_id", "pal"}, {"cwd", home.path().string()}};
        payload.update(extra);
        RunOptions options;
        options.input = payload.dump();
        options.timeout = 30s;
        ASSERT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
    }

    /// How many pixels of the bar's strip across the top of the screen have
    /// exactly `colour`; the picture is kept under `name` when given.
    int barPixels(std::uint32_t colour, const std::string& name = "") const {
        auto image = grabScreen(display->name());
        if (!image) {
            return 0;
        }
        if (!name.empty()) {
            auto folder = bundlePath().parent_path() / "screenshots";
            fs::create_directories(folder);
            QImage picture(reinterpret_cast<const uchar*>(image->pixels.data()), image->width,
                           image->height, QImage::Format_RGB32);
            picture.copy(0, 0, screenWidth, 120)
                .save(QString::fromStdString((folder / (name + ".png")).string()));
        }
        int count = 0;
        for (int y = 0; y < barHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                count += (image->at(x, y) & 0xffffff) == colour;
            }
        }
        return count;
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<X11Peer> windowManager;
    std::unique_ptr<X11Peer> window;
    TempHome home;
    ScopedEnvironment environment;
    int runs = 0;
};

TEST_F(ApplicationCompanionTest, wickAlertsOnAHeldPermissionThenCelebratesTheTurnAndRests) {
    auto app = start("");
    ASSERT_TRUE(eventually([&] { return socketIsThere(); }, 60s)) << app->errors();
    EXPECT_EQ(barPixels(wax), 0) << "no session, no companion";

    json ask = {{"tool_name", "Bash"}, {"tool_input", {{"command", "make test"}}}};
    // A session asking for permission is shown at once, even without a
    // terminal of its own.
    hook("UserPromptSubmit", {{"prompt", "run the tests"}});
    hook("PreToolUse", ask);
    SpindrelRun held({"--engine", "claude", "--decide-on", "PermissionRequest"},
                     json({{"hook_event_name", "PermissionRequest"},
                           {"session_id", "pal"},
                           {"cwd", home.path().string()},
                           {"tool_name", "Bash"},
                           {"tool_input", {{"command", "make test"}}}})
                         .dump());
    ASSERT_TRUE(eventually([&] { return barPixels(alertFlame, "panels-companion") > 4; }, 30s))
        << app->errors();
    EXPECT_FALSE(held.hasEnded());

    // Answered in the terminal: the tool runs and the turn ends.
    hook("PostToolUse", ask);
    hook("Stop");
    // The bar announces the finished turn over its wings; Wick's cheer
    // waits for the announcement to leave and is then seen on the bar.
    ASSERT_TRUE(eventually([&] { return barPixels(sparkle, "panels-companion-cheer") > 0; }, 30s))
        << app->errors();
    const auto cheering = std::chrono::steady_clock::now();
    // Then the base mood: the finished session is displayed and nothing
    // happens, so Wick rests in the bar.
    ASSERT_TRUE(eventually(
        [&] { return barPixels(sparkle) == 0 && barPixels(wax, "panels-companion-rest") > 20; },
        30s))
        << app->errors();
    EXPECT_GE(std::chrono::steady_clock::now() - cheering, 2s) << "the cheer lasts its 3 s";
    EXPECT_EQ(barPixels(alertFlame), 0);
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationCompanionTest, noneAndTheUsageRingDrawNoCharacter) {
    for (const char* selected : {"none", "usage"}) {
        SCOPED_TRACE(selected);
        auto app = start(selected);
        ASSERT_TRUE(eventually([&] { return socketIsThere(); }, 60s)) << app->errors();
        hook("PreToolUse", {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}});
        SpindrelRun held({"--engine", "claude", "--decide-on", "PermissionRequest"},
                         json({{"hook_event_name", "PermissionRequest"},
                               {"session_id", "pal"},
                               {"cwd", home.path().string()},
                               {"tool_name", "Bash"},
                               {"tool_input", {{"command", "ls"}}}})
                             .dump());
        // The session shows, but no character.
        std::this_thread::sleep_for(5s);
        EXPECT_EQ(barPixels(wax, std::string("panels-companion-") + selected), 0);
        EXPECT_EQ(app->terminate(), 0) << app->errors();
        fs::remove_all(home / "run");
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace brimlatch::testing
