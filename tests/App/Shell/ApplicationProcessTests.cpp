// The real application process in a temporary home: started offscreen, driven
// with the real hook helper, and stopped with SIGTERM the way a session
// manager stops it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/RunningApp.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/StrictJSONC.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// The log's tag, "Brimlatch[<pid>]: ", comes before every line, once.
const std::string serverFailedLine = "]: hook server failed to start: ";

/// Polls a real process's effects on real files, up to `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(25ms);
    }
    return done();
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class ApplicationProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useAppHome(environment, home.path());
        environment.set("QT_QPA_PLATFORM", "offscreen");
        environment.unset("DISPLAY");
    }

    std::unique_ptr<RunningApp> start(std::vector<std::string> arguments = {"--mock-data"}) {
        return std::make_unique<RunningApp>(home / ("stderr-" + std::to_string(++runs)),
                                            std::move(arguments));
    }
    void consent() {
        fs::create_directories(home / ".config/Brimlatch");
        std::ofstream(home / ".config/Brimlatch/settings.json") << R"({"hooksConsented": true})";
    }
    fs::path socket() const { return support / "notch.sock"; }
    bool socketIsThere() const {
        struct stat info {};
        return ::lstat(socket().c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }
    std::optional<json> savedSessions() const {
        auto text = readFile(support / "sessions.json");
        if (!text) {
            return std::nullopt;
        }
        auto parsed = json::parse(*text, nullptr, false);
        return parsed.is_array() ? std::optional<json>(parsed) : std::nullopt;
    }
    std::set<std::string> savedIDs() const {
        std::set<std::string> ids;
        if (auto sessions = savedSessions()) {
            for (const auto& session : *sessions) {
                ids.insert(session.value("id", ""));
            }
        }
        return ids;
    }

    TempHome home;
    ScopedEnvironment environment;
    fs::path support = home / ".local/share/Brimlatch";
    int runs = 0;
};

TEST_F(ApplicationProcessTest, StartsInstallsHooksKeepingTheUsersBytesAndSavesAtSigterm) {
    const std::string userText =
        "{\n  // the model I like\n  \"model\": \"opus\",\n  /* permissions */\n"
        "  \"permissions\": {\"allow\": [\"Bash(ls:*)\",],},\n}\n";
    fs::create_directories(home / ".claude");
    std::ofstream(home / ".claude/settings.json") << userText;
    consent();

    auto app = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << app->errors();
    ASSERT_TRUE(eventually([&] { return !savedIDs().empty(); })) << app->errors();
    auto mockIDs = savedIDs();

    EXPECT_EQ(::access(AppPaths::installedHelper().c_str(), X_OK), 0);
    auto text = readFile(home / ".claude/settings.json").value_or("");
    auto parsed = StrictJSONC::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_NE(parsed->dump().find("--engine claude"), std::string::npos) << text;
    // Every byte of the user's text is still there, in order, around the
    // inserted hooks: dropping the "hooks" member gives the user's value,
    // and each of the user's lines survives as written.
    json withoutHooks = *parsed;
    withoutHooks.erase("hooks");
    EXPECT_EQ(withoutHooks, StrictJSONC::parse(userText).value());
    std::size_t at = 0;
    std::istringstream lines(userText);
    for (std::string line; std::getline(lines, line);) {
        if (line == "}") {
            continue;  // the closing brace follows the inserted member
        }
        auto found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "lost: " << line << "\nin:\n" << text;
        at = found + line.size();
    }

    ASSERT_EQ(app->terminate(), 0) << app->errors();
    EXPECT_FALSE(fs::exists(socket()));
    EXPECT_EQ(savedIDs(), mockIDs);
    EXPECT_EQ(fs::status(support / "sessions.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The next launch restores the saved sessions and saves them again. A
    // session comes back only while its terminal's owner may still run: this
    // test process stands in for it.
    auto saved = savedSessions().value();
    for (auto& session : saved) {
        session["terminal"]["ownerPID"] = ::getpid();
    }
    // Indented, unlike anything the store writes, to tell its save apart.
    const std::string handWritten = saved.dump(2);
    std::ofstream(support / "sessions.json", std::ios::trunc) << handWritten;
    auto again = start({});
    ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << again->errors();
    ASSERT_EQ(again->terminate(), 0) << again->errors();
    EXPECT_NE(readFile(support / "sessions.json"), handWritten);
    // Restoring gives a bare identifier its engine's namespace.
    std::set<std::string> bare;
    for (const auto& id : savedIDs()) {
        bare.insert(id.substr(id.find(':') + 1));
    }
    EXPECT_EQ(bare, mockIDs);
}

TEST_F(ApplicationProcessTest, ASecondInstanceLogsItsLineAndLeavesTheFirstAlone) {
    auto first = start();
    ASSERT_TRUE(eventually([&] { return socketIsThere() && !savedIDs().empty(); }))
        << first->errors();
    auto savedBefore = readFile(support / "sessions.json");
    struct stat socketBefore {};
    ASSERT_EQ(::lstat(socket().c_str(), &socketBefore), 0);

    RunOptions options;
    options.timeout = 30s;
    auto second = runProgram(applicationProgram(), {"--mock-data"}, options);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(occurrences(second.err, "]: another instance is already running; exiting."), 1)
        << second.err;
    const auto said = second.err.find("]: another instance");
    const auto line = second.err.rfind('\n', said);
    EXPECT_EQ(second.err.compare(line == std::string::npos ? 0 : line + 1, 10, "Brimlatch["), 0)
        << second.err;
    EXPECT_EQ(occurrences(second.err, "Brimlatch: "), 0) << "the tag twice: " << second.err;

    EXPECT_TRUE(first->isRunning());
    struct stat socketAfter {};
    ASSERT_EQ(::lstat(socket().c_str(), &socketAfter), 0);
    EXPECT_EQ(socketAfter.st_ino, socketBefore.st_ino);
    EXPECT_EQ(readFile(support / "sessions.json"), savedBefore);
    EXPECT_EQ(first->terminate(), 0) << first->errors();
}

TEST_F(ApplicationProcessTest, EveryQuitSignalReleasesAHeldRequestSavesAndRemovesTheSocket) {
    // SIGHUP is the terminal that started the application closing.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        const std::string session = "e2e-" + std::to_string(signal);
        auto app = start({});
        ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << app->errors();
        json payload = {{"hook_event_name", "PreToolUse"},
                        {"session_id", session},
                        {"cwd", home.path().string()},
                        {"tool_name", "Bash"},
                        {"tool_input", {{"command", "make test"}}}};
        RunOptions options;
        options.input = payload.dump();
        ASSERT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);

        payload["hook_event_name"] = "PermissionRequest";
        SpindrelRun helper({"--engine", "claude", "--decide-on", "PermissionRequest"},
                           payload.dump());
        // The held request is on the card: the saved card shows it waiting.
        ASSERT_TRUE(eventually([&] {
            if (auto sessions = savedSessions()) {
                for (const auto& saved : *sessions) {
                    if (saved.value("id", "") == "claude:" + session) {
                        return saved["status"].dump().find("needsPermission") != std::string::npos;
                    }
                }
            }
            return false;
        })) << app->errors();
        EXPECT_FALSE(helper.hasEnded());
        fs::remove(support / "sessions.json");

        ASSERT_EQ(app->terminate(signal), 0) << app->errors();
        ASSERT_TRUE(eventually([&] { return helper.hasEnded(); }, 15s));
        auto [out, status] = helper.wait();
        EXPECT_EQ(out, "");
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(fs::exists(socket()));
        // The final save wrote the session again.
        EXPECT_TRUE(savedIDs().contains("claude:" + session))
            << readFile(support / "sessions.json").value_or("no file") << app->errors();
    }
}

TEST_F(ApplicationProcessTest, OnlyAgentsWhoseFoldersExistGetAnAdapter) {
    // Qwen's folder exists, Codex's does not: a Qwen request is held on its
    // card, while a Codex request finds no adapter and goes back to the
    // agent's own prompt at once.
    fs::create_directories(home / ".qwen");
    auto app = start({});
    ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << app->errors();
    auto ask = [&](const std::string& engine, const std::string& session) {
        json payload = {{"hook_event_name", "PermissionRequest"},
                        {"session_id", session},
                        {"cwd", home.path().string()},
                        {"tool_name", "Bash"},
                        {"tool_input", {{"command", "ls"}}}};
        return std::make_unique<SpindrelRun>(
            std::vector<std::string>{"--engine", engine, "--decide-on", "PermissionRequest"},
            payload.dump());
    };
    auto codex = ask("codex", "c1");
    ASSERT_TRUE(eventually([&] { return codex->hasEnded(); }, 15s)) << app->errors();
    auto [codexOut, codexStatus] = codex->wait();
    EXPECT_EQ(codexOut, "");
    EXPECT_EQ(codexStatus, 0);

    auto qwen = ask("qwen", "q1");
    ASSERT_TRUE(eventually([&] { return savedIDs().contains("qwen:q1"); })) << app->errors();
    EXPECT_FALSE(qwen->hasEnded());
    EXPECT_FALSE(savedIDs().contains("codex:c1"));
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationProcessTest, AFolderInTheSocketsPlaceFailsOnlyTheHookServer) {
    fs::create_directories(socket());
    auto app = start();
    ASSERT_TRUE(eventually([&] { return !savedIDs().empty(); })) << app->errors();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(occurrences(app->errors(), serverFailedLine), 1) << app->errors();
    EXPECT_TRUE(fs::is_directory(socket()));
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationProcessTest, ALockThatCannotBeOpenedStopsTheApplication) {
    // A folder where the lock file belongs: without the lock nothing keeps a
    // second copy from taking this one's socket, so it does not run at all.
    fs::create_directories(support / "instance.lock");
    RunOptions options;
    options.timeout = 30s;
    auto run = runProgram(applicationProgram(), {"--mock-data"}, options);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "]: cannot take the single-instance lock (cannot open " +
                                       (support / "instance.lock").string()),
              1)
        << run.err;
    EXPECT_FALSE(socketIsThere());
    EXPECT_FALSE(fs::exists(support / "sessions.json"));
}

TEST_F(ApplicationProcessTest, ASocketPathTooLongForUnixSocketsIsAClearStartUpError) {
    // A 100-character home and no runtime folder: the socket would sit in the
    // data folder, 135 bytes away from the root.
    const std::string longHome =
        (home / std::string(100 - home.path().native().size() - 1, 'h')).native();
    ASSERT_EQ(longHome.size(), 100u);
    environment.set("BRIMLATCH_TEST_HOME", longHome);
    auto app = start();
    const fs::path data = fs::path(longHome) / ".local/share/Brimlatch";
    ASSERT_TRUE(eventually([&] { return fs::exists(data / "sessions.json"); })) << app->errors();
    EXPECT_TRUE(app->isRunning());
    const std::string expected = serverFailedLine + "the hook socket's path " +
                                 (data / "notch.sock").string() + " is " +
                                 std::to_string((data / "notch.sock").native().size()) +
                                 " bytes long, longer than the 103 a Unix socket allows";
    EXPECT_EQ(occurrences(app->errors(), expected), 1) << app->errors();
    EXPECT_NE(app->errors().find("Set XDG_RUNTIME_DIR to a shorter folder"), std::string::npos);
    EXPECT_EQ(app->terminate(), 0) << app->errors();

    // With a runtime folder the same home works.
    const fs::path runtime = home / "run";
    fs::create_directories(runtime);
    environment.set("XDG_RUNTIME_DIR", runtime.string());
    auto again = start({});
    EXPECT_TRUE(eventually([&] {
        struct stat info {};
        return ::lstat((runtime / "Brimlatch/notch.sock").c_str(), &info) == 0 &&
               S_ISSOCK(info.st_mode);
    })) << again->errors();
    EXPECT_EQ(occurrences(again->errors(), serverFailedLine), 0) << again->errors();
    EXPECT_EQ(again->terminate(), 0) << again->errors();
}

TEST_F(ApplicationProcessTest, AFormerInstallationMovesToTheXDGFoldersAndItsHooksAreHealed) {
    // What an earlier version left: its support folder with sessions and its
    // helper, its preferences with the hook consent, and Claude's hook
    // entries running the helper at its old path.
    const fs::path former = home / "Library/Application Support/Brimlatch";
    const fs::path oldHelper = former / "bin/spindrel";
    fs::create_directories(oldHelper.parent_path());
    fs::copy_file(spindrelPath(), oldHelper);
    std::ofstream(former / "silence-rules.json") << "[]";
    fs::create_directories(home / "Library/Preferences");
    std::ofstream(home / "Library/Preferences/app.brimlatch.Brimlatch.json")
        << R"({"hooksConsented": true})";
    const json oldEntry = {{"type", "command"},
                           {"command", "\"" + oldHelper.string() + "\" --engine claude"}};
    fs::create_directories(home / ".claude");
    std::ofstream(home / ".claude/settings.json")
        << json({{"hooks", {{"Stop", json::array({{{"hooks", json::array({oldEntry})}}})}}}})
               .dump(2);

    auto app = start({});
    ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << app->errors();
    EXPECT_FALSE(fs::exists(former));
    EXPECT_EQ(readFile(support / "silence-rules.json"), "[]");
    EXPECT_TRUE(fs::exists(home / ".config/Brimlatch/settings.json"));
    EXPECT_FALSE(fs::exists(home / "Library/Preferences/app.brimlatch.Brimlatch.json"));
    const std::string settings = readFile(home / ".claude/settings.json").value_or("");
    EXPECT_EQ(settings.find(oldHelper.string()), std::string::npos) << settings;
    // The file holds the command JSON-escaped: the helper's path in quotes.
    EXPECT_NE(settings.find((support / "bin/spindrel").string() + "\\\" --engine claude"),
              std::string::npos)
        << settings;
    EXPECT_EQ(::access((support / "bin/spindrel").c_str(), X_OK), 0);
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationProcessTest, AFirstLaunchWritesNoPreferencesUntilTheUserChangesOne) {
    auto app = start({});
    ASSERT_TRUE(eventually([&] { return socketIsThere(); })) << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
    EXPECT_FALSE(fs::exists(home / ".config/Brimlatch/settings.json"));
}

/// The viewable windows at the top of each X screen of `display`, as
/// (screen, horizontal centre) pairs: the panels hang from the top edge.
std::vector<std::pair<int, int>> topWindows(const std::string& display) {
    std::vector<std::pair<int, int>> found;
    int preferred = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &preferred);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return found;
    }
    int number = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem > 0;
         xcb_screen_next(&roots), ++number) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, roots.data->root), nullptr);
        if (!tree) {
            continue;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                geometry->y == 0 && geometry->width > 100) {
                found.emplace_back(number, geometry->x + geometry->width / 2);
            }
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return found;
}

// A bar on every monitor of every X screen, and on every Xinerama head of a
// screen that RandR sees as one monitor.
TEST_F(ApplicationProcessTest, EveryXScreenAndEveryHeadGetsAPanel) {
    VirtualDisplay screens(std::vector<std::string>{"1280x800x24", "1024x768x24"});
    if (screens.name().empty()) {
        GTEST_SKIP() << screens.failure();
    }
    VirtualDisplay heads(VirtualDisplay::XineramaHeads{screens.name(), {"800x600", "640x480"}});
    if (heads.name().empty()) {
        GTEST_SKIP() << heads.failure();
    }
    environment.set("QT_QPA_PLATFORM", "xcb");
    struct Case {
        std::string display;
        std::vector<std::pair<int, int>> centres;
    };
    const Case cases[] = {
        {screens.name(), {{0, 640}, {1, 512}}},
        {heads.name(), {{0, 400}, {0, 800 + 320}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.display);
        // The server takes connections before the application tries its one.
        ASSERT_TRUE(eventually([&] {
            xcb_connection_t* c = xcb_connect(row.display.c_str(), nullptr);
            const bool connects = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            return connects;
        }));
        environment.set("DISPLAY", row.display);
        auto panelsShown = [&] {
            const auto shown = topWindows(row.display);
            return std::all_of(row.centres.begin(), row.centres.end(), [&](const auto& centre) {
                return std::find(shown.begin(), shown.end(), centre) != shown.end();
            });
        };
        // On this loaded machine the toolkit now and then fails to reach a
        // display that has just come up, and the application gives up at
        // once: that start is tried once more.
        std::unique_ptr<RunningApp> app;
        bool shown = false;
        for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
            app = start();
            shown = eventually([&] { return panelsShown() || !app->isRunning(); }, 60s) &&
                    app->isRunning() && panelsShown();
        }
        EXPECT_TRUE(shown) << app->errors();
        app->terminate();
    }
}

/// The leftmost lit pixel's column in the top 50 rows of an X screen: where
/// the bar's first mark begins. A hovered bar grows, and its marks with it.
std::optional<int> leftmostLit(const std::string& display, int screen) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<int> column;
    if (!xcb_connection_has_error(c)) {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && roots.rem > 0; ++i) {
            xcb_screen_next(&roots);
        }
        const int width = roots.rem > 0 ? roots.data->width_in_pixels : 0;
        const int height = 50;
        auto* image = roots.rem > 0
                          ? xcb_get_image_reply(
                                c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, roots.data->root, 0, 0,
                                              static_cast<std::uint16_t>(width), height, ~0u),
                                nullptr)
                          : nullptr;
        // 24-bit screens hold a pixel in four bytes, blue first.
        if (image && xcb_get_image_data_length(image) >= width * height * 4) {
            const std::uint8_t* pixels = xcb_get_image_data(image);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width && (!column || x < *column); ++x) {
                    const std::uint8_t* pixel = pixels + 4 * (y * width + x);
                    if (std::max({pixel[0], pixel[1], pixel[2]}) > 90) {
                        column = x;
                    }
                }
            }
        }
        std::free(image);
    }
    xcb_disconnect(c);
    return column;
}

// The pointer on the second X screen's bar hovers that bar, and not the bar
// of the first X screen that has the same coordinates.
TEST_F(ApplicationProcessTest, ThePointerHoversTheBarOfTheXScreenItIsOn) {
    VirtualDisplay screens(std::vector<std::string>{"1280x800x24", "1280x800x24"});
    if (screens.name().empty()) {
        GTEST_SKIP() << screens.failure();
    }
    environment.set("QT_QPA_PLATFORM", "xcb");
    environment.set("DISPLAY", screens.name());
    auto tool = [&](std::vector<std::string> arguments) {
        return runOnDisplay(screens.name(), "xdotool", arguments).exitCode;
    };
    // The pointer starts well away from both bars.
    ASSERT_EQ(tool({"mousemove", "--screen", "0", "640", "600"}), 0);
    std::unique_ptr<RunningApp> app;
    bool shown = false;
    for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
        app = start();
        shown = eventually(
                    [&] {
                        const auto found = topWindows(screens.name());
                        return !app->isRunning() ||
                               (std::count(found.begin(), found.end(), std::pair{0, 640}) &&
                                std::count(found.begin(), found.end(), std::pair{1, 640}));
                    },
                    60s) &&
                app->isRunning();
    }
    ASSERT_TRUE(shown) << app->errors();
    // Both bars drawn with their marks.
    std::optional<int> first, second;
    ASSERT_TRUE(eventually([&] {
        first = leftmostLit(screens.name(), 0);
        second = leftmostLit(screens.name(), 1);
        return first && second;
    }));

    // A move through the input devices, as a hand makes it, onto the second
    // screen's bar.
    ASSERT_EQ(tool({"mousemove", "--screen", "1", "640", "4", "mousemove_relative", "1", "1"}), 0);
    EXPECT_TRUE(eventually([&] {
        const auto now = leftmostLit(screens.name(), 1);
        return now && *now < *second - 10;
    })) << "the second screen's bar did not grow under the pointer; "
        << app->errors();
    const auto firstNow = leftmostLit(screens.name(), 0);
    ASSERT_TRUE(firstNow);
    EXPECT_NEAR(*firstNow, *first, 3) << "the first screen's bar took a hover meant for the second";
    app->terminate();
}

}  // namespace
}  // namespace brimlatch::testing
