// The real application process playing through a private sound server: what
// a held permission sounds like, that sound off stays silent, the pack
// preview's timing, and a machine with no sound server at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

#include "Shared/Paths/AppPaths.hpp"
#include "Sound/WavInfo.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/RunningApp.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/SoundServer.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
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

class ApplicationSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useAppHome(environment, home.path());
        environment.set("QT_QPA_PLATFORM", "offscreen");
        environment.unset("DISPLAY");
    }

    void useServer(const std::string& address) { environment.set("PULSE_SERVER", address); }
    std::unique_ptr<RunningApp> start(std::vector<std::string> arguments = {}) {
        auto app = std::make_unique<RunningApp>(home / "stderr", std::move(arguments));
        EXPECT_TRUE(eventually([&] { return fs::exists(support / "notch.sock"); }))
            << app->errors();
        return app;
    }
    void writeSettings(const json& settings) {
        fs::create_directories(home / ".config/Brimlatch");
        std::ofstream(home / ".config/Brimlatch/settings.json") << settings.dump();
    }
    /// A Claude Code session that then asks for permission through the real
    /// helper, which stays waiting.
    std::unique_ptr<SpindrelRun> askPermission() {
        json payload = {{"hook_event_name", "PreToolUse"},
                        {"session_id", "sound-e2e"},
                        {"cwd", home.path().string()},
                        {"tool_name", "Bash"},
                        {"tool_input", {{"command", "make test"}}}};
        RunOptions options;
        options.input = payload.dump();
        EXPECT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
        payload["hook_event_name"] = "PermissionRequest";
        return std::make_unique<SpindrelRun>(
            std::vector<std::string>{"--engine", "claude", "--decide-on", "PermissionRequest"},
            payload.dump());
    }
    bool isHeld() const {
        std::ifstream in(support / "sessions.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("needsPermission") != std::string::npos;
    }

    TempHome home;
    ScopedEnvironment environment;
    fs::path support = home / ".local/share/Brimlatch";
};

TEST_F(ApplicationSoundTest, AHeldPermissionPlaysAStreamThatReachesTheSink) {
    SoundServer server;
    if (!server.isRunning()) {
        GTEST_SKIP() << "no PulseAudio server could be started";
    }
    useServer(server.address());
    // The chimes ring longest, so the stream stays long enough to be seen.
    writeSettings({{"soundPack", "chimes"}});
    auto app = start();
    SoundServer::Recording recording(server);
    auto helper = askPermission();
    const std::string ours = "application.process.id = \"" + std::to_string(app->pid()) + "\"";
    // Within the wait, not within a time of its own: how soon is the sound
    // player's benchmark's to tell, and a loaded machine running every other
    // case beside this one took a little over a second.
    ASSERT_TRUE(eventually([&] { return server.sinkInputs().find(ours) != std::string::npos; }, 3s))
        << server.sinkInputs() << app->errors();
    std::this_thread::sleep_for(1500ms);
    auto samples = recording.finish();
    EXPECT_FALSE(burstStarts(samples).empty()) << samples.size() << " samples";
    // The chime does not answer: the helper still waits, and the saved sessions
    // (written a moment after a change) show the request held.
    EXPECT_FALSE(helper->hasEnded());
    EXPECT_TRUE(eventually([&] { return isHeld(); })) << app->errors();
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationSoundTest, SoundSwitchedOffInTheSettingsFileStaysSilent) {
    SoundServer server;
    if (!server.isRunning()) {
        GTEST_SKIP() << "no PulseAudio server could be started";
    }
    useServer(server.address());
    writeSettings({{"soundSettings", json{{"isEnabled", false},
                                          {"volume", 1},
                                          {"choices", json::object()},
                                          {"quietHoursEnabled", false},
                                          {"quietStartMinutes", 0},
                                          {"quietEndMinutes", 0}}
                                         .dump()},
                   {"soundPack", "pixel"}});
    auto app = start();
    SoundServer::Recording recording(server);
    auto helper = askPermission();
    ASSERT_TRUE(eventually([&] { return isHeld(); })) << app->errors();
    std::this_thread::sleep_for(1500ms);
    auto samples = recording.finish();
    EXPECT_GT(samples.size(), static_cast<std::size_t>(SoundServer::recordingRate));
    EXPECT_TRUE(burstStarts(samples).empty());
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationSoundTest, APackPreviewsSecondSoundFollowsTheFirstsLengthAndAPause) {
    SoundServer server;
    if (!server.isRunning()) {
        GTEST_SKIP() << "no PulseAudio server could be started";
    }
    useServer(server.address());
    auto first = WavInfo::read(bundlePath() / "Contents/Resources/Sounds/pixel-permission.wav");
    ASSERT_TRUE(first.info);
    SoundServer::Recording recording(server);
    auto app = start({"--test-preview-pack=pixel"});
    // The preview comes 3 s after start.
    std::this_thread::sleep_for(5500ms);
    auto samples = recording.finish();
    auto starts = burstStarts(samples);
    ASSERT_EQ(starts.size(), 2u) << app->errors();
    // Heard at the sink, a busy machine starts a stream late now and then:
    // the first sound's late start shortens the gap it is heard with, a late
    // second lengthens it. The exact pause is the player's, timed on the
    // virtual clock; here the second follows the whole first, soon after.
    const double gap = starts[1] - starts[0];
    EXPECT_GT(gap, first.info->duration()) << "the second sound cut into the first";
    EXPECT_LT(gap, first.info->duration() + 0.25 + 0.15) << "the second sound came late";
    EXPECT_EQ(app->terminate(), 0) << app->errors();
}

TEST_F(ApplicationSoundTest, WithoutASoundServerItSaysSoOnceAndStillAnswers) {
    useServer("unix:" + (home / "no-server").string());
    auto app = start();
    auto helper = askPermission();
    ASSERT_TRUE(eventually([&] { return isHeld(); })) << app->errors();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->terminate(), 0) << app->errors();
    EXPECT_EQ(occurrences(app->errors(), "]: sound: no audio output"), 1) << app->errors();
}

}  // namespace
}  // namespace brimlatch::testing
