// The real application process in a temporary home: started offscreen, driven
// with the real hook helper, and stopped with SIGTERM the way a session
// manager stops it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

const std::string serverFailedLine = "Brimlatch: hook server failed to start: ";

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
        // Every agent folder named outright, so that no login shell is asked.
        environment.set("CLAUDE_CONFIG_DIR", (home / ".claude").string());
        environment.set("CODEX_HOME", (home / ".codex").string());
        environment.set("QWEN_HOME", (home / ".qwen").string());
        environment.set("GEMINI_CLI_HOME", home.path().string());
        environment.set("QT_QPA_PLATFORM", "offscreen");
        environment.unset("XDG_CONFIG_HOME");
        environment.unset("DBUS_SESSION_BUS_ADDRESS");
        environment.unset("DISPLAY");
        // Qt's own caches are not ours to account for at exit.
        environment.set("ASAN_OPTIONS", "detect_leaks=0");
    }

    std::unique_ptr<RunningApp> start(std::vector<std::string> arguments = {"--mock-data"}) {
        return std::make_unique<RunningApp>(home / ("stderr-" + std::to_string(++runs)),
                                            std::move(arguments));
    }
    void consent() {
        fs::create_directories(home / "Library/Preferences");
        std::ofstream(home / "Library/Preferences/app.brimlatch.Brimlatch.json")
            << R"({"hooksConsented": true})";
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
    fs::path support = home / "Library/Application Support/Brimlatch";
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
    EXPECT_EQ(occurrences(second.err, "Brimlatch: another instance is already running; exiting."),
              1)
        << second.err;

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

}  // namespace
}  // namespace brimlatch::testing
