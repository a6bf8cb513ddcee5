// The hook helper as agents run it: the real executable, a listener standing
// in for the application, and a temporary home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/FakeAgentChain.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/spindrel/HookListener.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using testing::HookListener;
using testing::readFixture;
using testing::RunOptions;
using testing::RunResult;
using testing::TempHome;
using testing::writeFixture;

const std::vector<std::string> terminalKeys(TerminalEnvironment::keys.begin(),
                                            TerminalEnvironment::keys.end());

// The path contains a space, so the command carries its own quotes. The removal tests look for the
// word spindrel in the settings file to tell whether this entry is still there.
const std::string ourCommand =
    "\"/home/u/Library/Application Support/Brimlatch/bin/spindrel\" --engine claude";

// The event name is assigned and so replaces one in extra, while emplace leaves a session id that
// extra already has: {"session_id": "abc"} stays abc, and without one the result has s-1.
std::string event(const std::string& name, json extra = json::object()) {
    extra["hook_event_name"] = name;
    extra.emplace("session_id", "s-1");
    return extra.dump();
}

// The system clock is used because the result is compared with times another process took and with
// stamps stored as Unix seconds; a steady clock has no common meaning there.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class HookHelperTests : public ::testing::Test {
  protected:
    // Must stay the first member: members are initialised in the order of declaration, and
    // claudeSettings is built from it.
    TempHome home;
    fs::path socketPath = AppPaths::appSupport() / "notch.sock";
    fs::path claudeSettings = home / ".claude/settings.json";

    /// The agents' folder variables point into the home, so the helper never
    /// asks the login shell (which could name the real folders); the
    /// terminal variables are cleared unless a test sets them.
    RunOptions options(std::string input, std::map<std::string, std::string> environment = {}) {
        RunOptions run;
        run.input = std::move(input);
        run.environment = {
            {"CLAUDE_CONFIG_DIR", (home / ".claude").native()},
            {"CODEX_HOME", (home / ".codex").native()},
            {"GEMINI_CLI_HOME", home.path().native()},
            {"QWEN_HOME", (home / ".qwen").native()},
        };
        // merge() does not replace keys that exist already, so the four folder variables above win
        // over the same names passed by a test. A test cannot redirect them through this argument.
        run.environment.merge(environment);
        // The full list goes along even when a test sets one of these variables; the value set
        // must win over the clearing, which the first envelope test relies on for TERM_PROGRAM.
        run.unsetEnvironment = terminalKeys;
        return run;
    }

    // Serves tests that start a terminal child or agent themselves and need just the variables.
    // The input and the list of variables to unset are dropped, so such a child is not told to
    // clear the terminal variables.
    std::map<std::string, std::string> runEnvironment(
        std::map<std::string, std::string> extra = {}) {
        auto run = options("", std::move(extra));
        return run.environment;
    }

    // Runs the build's copy inside its bundle. Tests that need the application to count as missing
    // use installedSpindrel() instead, because this copy records its bundle as the application and
    // ends the absence.
    RunResult spindrel(const std::vector<std::string>& arguments, const std::string& input,
                       std::map<std::string, std::string> environment = {}) {
        return testing::runProgram(testing::spindrelPath(), arguments,
                                   options(input, std::move(environment)));
    }

    /// Runs the copy the agents' hook entries run, in the support folder: the
    /// build's copy sits inside a bundle, which it would find and record as
    /// the moved application.
    RunResult installedSpindrel(const std::vector<std::string>& arguments,
                                const std::string& input) {
        const fs::path installed = AppPaths::installedHelper();
        // The copy is made once per home, so a test that runs the helper several times keeps using
        // the same file.
        if (!fs::exists(installed)) {
            fs::create_directories(installed.parent_path());
            fs::copy_file(testing::spindrelPath(), installed);
        }
        return testing::runProgram(installed, arguments, options(input));
    }

    // Standard output is left out on purpose, since a decision is printed there; each test checks
    // it for itself. Text on the error stream counts as a failure even when the exit status is 0.
    static void expectQuietSuccess(const RunResult& result) {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.signal, 0);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.err, "");
    }

    /// The application recorded at a path where nothing is any more.
    void recordMissingApplication() {
        // The Gone folder is not created, so the recorded path leads nowhere while the record
        // itself exists.
        writeFixture(HookCleanup::appPathFile(), (home / "Gone/Brimlatch.app").native());
    }

    // The comments and the trailing comma make this invalid as strict JSON, so a removal that
    // parsed and rewrote the file would lose them and be noticed. Dumping the command as a JSON
    // string escapes its inner quotes, as a settings file needs.
    std::string claudeSettingsWithComments() {
        return std::string(R"({
  // chosen by hand
  "model": "opus",
  "hooks": {
    "PreToolUse": [
      { "matcher": "*", "hooks": [ { "type": "command", "command": )") +
               json(ourCommand).dump() + R"( } ] }
    ]
  }, /* keep me */
  "theme": "dark",
}
)";
    }
};

// MARK: - The envelope

TEST_F(HookHelperTests, ObservedEventCarriesPayloadAndEveryMetaMember) {
    // An answer is on offer although the event is only observed, so the empty output below shows
    // that the helper did not pass it on. The hex escape ends before the s, which is not a hex
    // digit.
    HookListener listener(socketPath, {.reply = {"\x06should not be read"}});
    const json payload = {{"hook_event_name", "PreToolUse"},
                          {"tool_name", "Bash"},
                          {"tool_input", {{"command", "ls /tmp"}}},
                          {"session_id", "abc"},
                          {"n", 1.5}};
    double before = nowSeconds();
    // ZELLIJ is set but empty, which differs from being unset: the envelope has to carry it as an
    // empty string.
    auto result = spindrel({}, payload.dump(),
                           {{"TERM_PROGRAM", "BrimTerm"}, {"TMUX_PANE", "%3"}, {"ZELLIJ", ""}});
    double after = nowSeconds();
    expectQuietSuccess(result);
    EXPECT_EQ(result.out, "");

    listener.finish();
    auto envelopes = listener.envelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    EXPECT_TRUE(listener.garbage().empty());
    const json& envelope = envelopes.front();
    EXPECT_EQ(envelope.size(), 2u);
    EXPECT_EQ(envelope["payload"], payload);

    const json& meta = envelope["meta"];
    std::set<std::string> keys;
    for (const auto& [key, value] : meta.items()) {
        keys.insert(key);
    }
    // The comparison is exact, so it also proves that an observed event carries neither mode nor
    // decisionId. A new meta member has to be added here.
    EXPECT_EQ(keys, (std::set<std::string>{"tty", "ttyOwnerPid", "ancestorPids", "sharedServerPid",
                                           "pid", "ppid", "receivedAt", "engine", "env"}));
    EXPECT_EQ(meta["engine"], "claude");
    EXPECT_TRUE(meta["pid"].is_number_integer());
    EXPECT_GT(meta["pid"].get<int>(), 1);
    // The helper is a direct child of this test process, so its parent pid and its first ancestor
    // are both our own pid.
    EXPECT_EQ(meta["ppid"], ::getpid());
    ASSERT_TRUE(meta["ancestorPids"].is_array());
    ASSERT_FALSE(meta["ancestorPids"].empty());
    EXPECT_LE(meta["ancestorPids"].size(), 15u);
    EXPECT_EQ(meta["ancestorPids"][0], ::getpid());
    // Pid 1 is not listed as an ancestor. If the test itself was started by pid 1, as in some
    // containers, the chain may end with the test and there is no second entry to check.
    if (getppid() > 1) {
        ASSERT_GE(meta["ancestorPids"].size(), 2u);
        EXPECT_EQ(meta["ancestorPids"][1], ::getppid());
    }
    EXPECT_TRUE(meta["sharedServerPid"].is_null());
    // Whether the test runs under a terminal is up to whoever runs it; the
    // pair must agree and name an ancestor.
    EXPECT_EQ(meta["tty"].is_null(), meta["ttyOwnerPid"].is_null());
    if (!meta["tty"].is_null()) {
        EXPECT_TRUE(meta["tty"].is_string());
        auto owner = meta["ttyOwnerPid"];
        bool isAncestor = false;
        for (const auto& pid : meta["ancestorPids"]) {
            isAncestor = isAncestor || pid == owner;
        }
        EXPECT_TRUE(isAncestor);
    }
    EXPECT_TRUE(meta["receivedAt"].is_number_float());
    // The two clock readings bracket the run; a millisecond of slack on either side allows for
    // rounding of the fractional seconds.
    EXPECT_GE(meta["receivedAt"].get<double>(), before - 0.001);
    EXPECT_LE(meta["receivedAt"].get<double>(), after + 0.001);
    EXPECT_EQ(meta["env"],
              (json{{"TERM_PROGRAM", "BrimTerm"}, {"TMUX_PANE", "%3"}, {"ZELLIJ", ""}}));
}

TEST_F(HookHelperTests, InvalidUTF8InTheEnvironmentIsCarriedRepaired) {
    HookListener listener(socketPath);
    // The byte FF cannot occur in UTF-8. It has to arrive as U+FFFD, the three bytes EF BF BD,
    // with the text on both sides kept, rather than cost the variable or the whole envelope.
    expectQuietSuccess(spindrel({}, event("PreToolUse"), {{"TERM_PROGRAM", "Brim\xffTerm"}}));
    listener.finish();
    auto envelopes = listener.envelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    EXPECT_EQ(envelopes.front()["meta"]["env"]["TERM_PROGRAM"], "Brim\xEF\xBF\xBDTerm");
}

TEST_F(HookHelperTests, DecideEventPrintsExactlyTheDecisionAroundLeaseBytes) {
    const std::string decision =
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
    // The decision is cut after 20 bytes, with 0x06 bytes before, between and after the pieces.
    // The output has to be the two pieces joined, with none of those bytes left in it.
    HookListener listener(socketPath, {.reply = {"\x06", "\x06\x06" + decision.substr(0, 20),
                                                 "\x06", decision.substr(20), "\x06\x06"}});
    double before = nowSeconds();
    auto result = spindrel({"--engine", "claude"}, event("PermissionRequest"));
    double after = nowSeconds();
    expectQuietSuccess(result);
    EXPECT_EQ(result.out, decision);

    auto envelopes = listener.waitForEnvelopes(1);
    ASSERT_EQ(envelopes.size(), 1u);
    const json& meta = envelopes.front()["meta"];
    EXPECT_EQ(meta["mode"], "decide");
    ASSERT_TRUE(meta["decisionId"].is_string());
    const std::string id = meta["decisionId"];
    // The id is the helper's pid, a hyphen and a time in whole milliseconds, for example
    // 4321-1700000000123. The pid has to match the one in the same envelope.
    auto hyphen = id.find('-');
    ASSERT_NE(hyphen, std::string::npos) << id;
    EXPECT_EQ(id.substr(0, hyphen), std::to_string(meta["pid"].get<int>()));
    double milliseconds = std::stod(id.substr(hyphen + 1));
    // The id drops fractions, so the lower bound is rounded down too: a start at 1700000000.1239
    // seconds gives 1700000000123, less one for slack. Comparing with the unrounded value could
    // fail within the same millisecond.
    EXPECT_GE(milliseconds, std::floor(before * 1000) - 1);
    EXPECT_LE(milliseconds, after * 1000 + 1);
    EXPECT_EQ(id.find('.'), std::string::npos);
}

TEST_F(HookHelperTests, ReplyWithoutADecisionPrintsNothing) {
    // Two ways to end without an answer: the listener sends just 0x06 bytes, or it sends no bytes
    // at all. Both must leave the output empty, so the agent does not read a stray byte as a
    // decision.
    for (const std::vector<std::string>& reply :
         {std::vector<std::string>{"\x06", "\x06", "\x06"}, std::vector<std::string>{}}) {
        HookListener listener(socketPath, {.reply = reply});
        auto result = spindrel({}, event("PermissionRequest"));
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(listener.waitForEnvelopes(1).size(), 1u);
    }
}

TEST_F(HookHelperTests, CommandLineChoosesWhatIsDecided) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string event;
        bool decided;
        // Rows that leave this out expect the engine the helper assumes when the option is
        // missing. The row with --engine as the last argument expects the same, because no value
        // follows it.
        std::string engine = "claude";
    };
    const Case cases[] = {
        {"defaults decide a permission request", {}, "PermissionRequest", true},
        {"defaults observe everything else", {}, "PreToolUse", false},
        {"engine as the last argument keeps the default",
         {"--engine"},
         "PermissionRequest",
         true,
         "claude"},
        {"engine given", {"--engine", "cursor"}, "PermissionRequest", true, "cursor"},
        {"only the first occurrence counts",
         {"--engine", "qwen", "--engine", "gemini"},
         "PermissionRequest",
         true,
         "qwen"},
        {"trimmed list with empty pieces",
         {"--decide-on", " PermissionRequest , Stop,,"},
         "Stop",
         true},
        {"empty list decides nothing", {"--decide-on", ""}, "PermissionRequest", false},
        {"observe marker", {"--decide-on", "__brimlatch_observe__"}, "PermissionRequest", false},
        {"joined with an equals sign is not an option", {"--decide-on=Stop"}, "Stop", false},
        {"gemini never decides BeforeTool",
         {"--engine", "gemini", "--decide-on", "BeforeTool"},
         "BeforeTool",
         false,
         "gemini"},
        {"qwen never decides PreToolUse",
         {"--engine", "qwen", "--decide-on", "PreToolUse,PermissionRequest"},
         "PreToolUse",
         false,
         "qwen"},
        {"qwen still decides a permission request",
         {"--engine", "qwen", "--decide-on", "PreToolUse,PermissionRequest"},
         "PermissionRequest",
         true,
         "qwen"},
    };
    for (const auto& c : cases) {
        // The same answer is offered in each case, so an empty output comes from the helper's own
        // choice to observe and not from a silent listener.
        HookListener listener(socketPath, {.reply = {"\x06", "answer"}});
        auto result = spindrel(c.arguments, event(c.event));
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, c.decided ? "answer" : "") << c.name;
        listener.finish();
        auto envelopes = listener.envelopes();
        ASSERT_EQ(envelopes.size(), 1u) << c.name;
        const json& meta = envelopes.front()["meta"];
        // mode and decisionId appear together or not at all; an observed event must have neither.
        EXPECT_EQ(meta.contains("mode"), c.decided) << c.name;
        EXPECT_EQ(meta.contains("decisionId"), c.decided) << c.name;
        EXPECT_EQ(meta["engine"], c.engine) << c.name;
    }
}

TEST_F(HookHelperTests, UnreadableInputStillSendsAnEmptyPayload) {
    // The two blobs lie on either side of the input limit: 600 000 characters come through as an
    // empty payload, 500 000 as the whole object. If the limit moves, both sizes have to stay on
    // their own side of it.
    json large = {{"hook_event_name", "PermissionRequest"}, {"blob", std::string(600000, 'x')}};
    json fits = {{"hook_event_name", "PreToolUse"}, {"blob", std::string(500000, 'y')}};
    struct Case {
        const char* name;
        std::string input;
        json payload;
    };
    const Case cases[] = {
        {"empty", "", json::object()},
        {"not JSON", "hello", json::object()},
        {"an array", R"([{"hook_event_name":"PermissionRequest"}])", json::object()},
        {"a string", R"("PermissionRequest")", json::object()},
        {"cut past the limit", large.dump(), json::object()},
        {"just under the limit", fits.dump(), fits},
    };
    for (const auto& c : cases) {
        HookListener listener(socketPath, {.reply = {"decided"}});
        // Both event names are to be decided here. A PermissionRequest whose input could not be
        // read is still just observed, because its name is lost with the rest of the payload.
        auto result = spindrel({"--decide-on", "PermissionRequest,PreToolUse"}, c.input);
        expectQuietSuccess(result);
        listener.finish();
        auto envelopes = listener.envelopes();
        ASSERT_EQ(envelopes.size(), 1u) << c.name;
        EXPECT_EQ(envelopes.front()["payload"], c.payload) << c.name;
        // value() falls back to the empty string for the empty payloads, so of all rows only the
        // one just under the limit, a PreToolUse, expects a decision.
        bool decided = c.payload.value("hook_event_name", "") == "PreToolUse";
        EXPECT_EQ(envelopes.front()["meta"].contains("mode"), decided) << c.name;
        EXPECT_EQ(result.out, decided ? "decided" : "") << c.name;
    }
}

TEST_F(HookHelperTests, HostileInputStillEndsWithStatusZero) {
    const auto nestedObject = [](size_t depth) {
        // {"hook_event_name":"PreToolUse","deep":[[...]]} with `depth` levels in all.
        return R"({"hook_event_name":"PreToolUse","deep":)" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "}";
    };
    // The outer object counts as one level, so depth 512 is that object around 511 arrays and
    // still has to arrive whole. With 512 arrays, depth 513, the payload becomes an empty object.
    const json withinTheLimit = json::parse(nestedObject(512));
    json twoMegabytes = {{"hook_event_name", "PreToolUse"},
                         {"blob", std::string(2 * 1024 * 1024, 'm')}};
    struct Case {
        const char* name;
        std::string input;
        json payload;
    };
    const Case cases[] = {
        {"a whole document nested 250 000 deep", nestedObject(250000), json::object()},
        {"300 000 opening brackets", std::string(300000, '['), json::object()},
        {"300 000 opening braces after a key",
         R"({"hook_event_name":"PreToolUse","x":)" + std::string(300000, '{'), json::object()},
        {"nested exactly as deep as the limit", nestedObject(512), withinTheLimit},
        {"nested one level deeper", nestedObject(513), json::object()},
        {"a lone high surrogate at the end of a prompt",
         R"({"hook_event_name":"UserPromptSubmit","prompt":"cut \ud83d"})",
         {{"hook_event_name", "UserPromptSubmit"}, {"prompt", "cut \xEF\xBF\xBD"}}},
        {"a lone low surrogate and a whole pair",
         R"({"hook_event_name":"UserPromptSubmit","prompt":"\udc00 \ud83d\ude00"})",
         {{"hook_event_name", "UserPromptSubmit"}, {"prompt", "\xEF\xBF\xBD \xF0\x9F\x98\x80"}}},
        {"a two-megabyte object", twoMegabytes.dump(), json::object()},
        {"two megabytes of opening brackets", std::string(2 * 1024 * 1024, '['), json::object()},
        {"two megabytes of lone surrogates",
         "{\"prompt\":\"" +
             [] {
                 std::string many;
                 // Each copy adds six characters of escape text, so about 350 000 copies are
                 // needed to pass two megabytes. The loop tests the size before it appends, so the
                 // text ends at or slightly above that mark.
                 while (many.size() < 2 * 1024 * 1024) {
                     many += "\\ud83d";
                 }
                 return many;
             }(),
         json::object()},
    };
    for (const auto& c : cases) {
        HookListener listener(socketPath);
        auto result = spindrel({}, c.input);
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "") << c.name;
        listener.finish();
        auto envelopes = listener.envelopes();
        ASSERT_EQ(envelopes.size(), 1u) << c.name;
        EXPECT_EQ(envelopes.front()["payload"], c.payload) << c.name;
    }
}

// A parser that refuses the lone surrogate would leave an empty payload, and an empty payload is
// observed rather than decided. The agent would then get no answer to a valid request.
TEST_F(HookHelperTests, ALoneSurrogateDoesNotKeepARequestFromBeingDecided) {
    HookListener listener(socketPath, {.reply = {"\x06", "allowed"}});
    auto result = spindrel(
        {}, R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_input":"\ud83d"})");
    expectQuietSuccess(result);
    EXPECT_EQ(result.out, "allowed");
    auto envelopes = listener.waitForEnvelopes(1);
    ASSERT_EQ(envelopes.size(), 1u);
    EXPECT_EQ(envelopes.front()["payload"]["tool_input"], "\xEF\xBF\xBD");
    EXPECT_EQ(envelopes.front()["meta"]["mode"], "decide");
}

// MARK: - Ending quietly

TEST_F(HookHelperTests, NoListenerEndsQuietly) {
    // By default the first event is decided and the second observed, so both ways through the
    // helper meet the missing socket.
    for (const char* name : {"PermissionRequest", "PreToolUse"}) {
        auto result = spindrel({}, event(name));
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "");
    }
    // Something at the path that is not a listener.
    writeFixture(socketPath, "stale");
    // The path now exists as a plain file, so connecting fails for another reason than a missing
    // path and has to end just as quietly.
    auto result = spindrel({}, event("PermissionRequest"));
    expectQuietSuccess(result);
}

TEST_F(HookHelperTests, TooLongSocketPathIsNotTried) {
    // A home whose socket path needs 105 bytes: Linux could bind it, but the
    // limit both sides agree on is 104 bytes with the terminating zero.
    const std::string tail = "/.local/share/Brimlatch/notch.sock";
    // The padding fills what the home and the 34-character tail leave of 105: a home of 30
    // characters including the slash gets 41 letters. The subtraction is unsigned, so the
    // temporary home with its slash must not be longer than 71 characters.
    std::string deep = home.path().native() + "/";
    deep += std::string(105 - deep.size() - tail.size(), 'd');
    ASSERT_EQ((deep + tail).size(), 105u);
    HookListener listener(deep + tail, {.reply = {"answer"}});
    auto result = spindrel({}, event("PermissionRequest"), {{"BRIMLATCH_TEST_HOME", deep}});
    expectQuietSuccess(result);
    EXPECT_EQ(result.out, "");
    listener.finish();
    // The listener is up at that very path with an answer ready, so zero connections mean the
    // helper declined to try, not that it tried and failed.
    EXPECT_EQ(listener.acceptedConnections(), 0u);
}

TEST_F(HookHelperTests, HelperFindsTheSocketWhereTheApplicationListens) {
    // The application's side is AppPaths::hookSocket() in this process's
    // environment; the helper runs with the environment an agent has, which
    // may lack the runtime variable (over ssh, from cron).
    const fs::path runtime = home / "xdg-runtime";
    // Takes the place of the system's folder of per-user runtime folders, through
    // BRIMLATCH_TEST_RUN_USER. The helper without XDG_RUNTIME_DIR has to find the socket below it
    // in the folder named after the user id.
    const fs::path perUserRoot = home / "run-user";
    const fs::path ownPerUser = perUserRoot / std::to_string(::getuid());
    fs::create_directories(runtime);
    fs::create_directories(ownPerUser);
    // One character goes to the slash and the rest is filled with h up to 100. With the 34
    // characters of the data folder's socket path that makes 134, more than a socket address can
    // hold, so only the runtime folder can work for this home.
    const std::string longHome =
        (home / std::string(100 - home.path().native().size() - 1, 'h')).native();
    ASSERT_EQ(longHome.size(), 100u);
    // application is what both sides have in their environment; helperLacks names what is then
    // taken away from the helper alone. expected is the path on which the two must still agree.
    struct Case {
        const char* name;
        std::map<std::string, std::string> application;
        std::vector<std::string> helperLacks;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG variables set",
         {{"XDG_RUNTIME_DIR", runtime.native()}, {"XDG_DATA_HOME", (home / "data").native()}},
         {},
         runtime / "Brimlatch/notch.sock"},
        {"agent without the runtime variable",
         {{"XDG_RUNTIME_DIR", ownPerUser.native()},
          {"BRIMLATCH_TEST_RUN_USER", perUserRoot.native()}},
         {"XDG_RUNTIME_DIR"},
         ownPerUser / "Brimlatch/notch.sock"},
        {"no runtime folder anywhere", {}, {}, home / ".local/share/Brimlatch/notch.sock"},
        {"relative variables ignored",
         {{"XDG_RUNTIME_DIR", "xdg-runtime"}, {"XDG_DATA_HOME", "data"}},
         {},
         home / ".local/share/Brimlatch/notch.sock"},
        {"a 100-character home with a runtime folder",
         {{"BRIMLATCH_TEST_HOME", longHome}, {"XDG_RUNTIME_DIR", runtime.native()}},
         {},
         runtime / "Brimlatch/notch.sock"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each row gets its own object, filled before hookSocket() is asked, because the expected
        // path follows from these variables.
        testing::ScopedEnvironment application;
        for (const auto& [name, value] : test.application) {
            application.set(name, value);
        }
        ASSERT_EQ(AppPaths::hookSocket(), test.expected);
        // A stale socket file earlier in the helper's list must not stop it.
        const fs::path stale = AppPaths::appSupport() / "notch.sock";
        // In some rows the data folder's path is the expected socket itself, and a plain file
        // written there would take the listener's place.
        if (stale != test.expected) {
            writeFixture(stale, "stale");
        }
        HookListener listener(test.expected);
        RunOptions run = options(event("Stop"));
        // merge() moves entries out of its source, and the row is const, so it is given a copy.
        run.environment.merge(std::map<std::string, std::string>(test.application));
        // This has to follow the merge, which would put the variable back. Erasing it from the map
        // is not enough either: this process has it set, and the child would inherit it unless it
        // is also on the unset list.
        for (const auto& name : test.helperLacks) {
            run.environment.erase(name);
            run.unsetEnvironment.push_back(name);
        }
        expectQuietSuccess(testing::runProgram(testing::spindrelPath(), {}, run));
        EXPECT_EQ(listener.waitForEnvelopes(1).size(), 1u);
        listener.finish();
        fs::remove(stale);
    }
}

TEST_F(HookHelperTests, PermissionDeniedIsNeverSentNorChecksForRemoval) {
    {
        HookListener listener(socketPath, {.reply = {"answer"}});
        // Even naming the event in --decide-on must not get it sent: the listener below sees no
        // connection at all.
        auto result = spindrel({"--decide-on", "PermissionDenied"}, event("PermissionDenied"));
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "");
        listener.finish();
        EXPECT_EQ(listener.acceptedConnections(), 0u);
    }
    // Even with the application gone for good, nothing is stripped.
    recordMissingApplication();
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 3600));
    const std::string text = claudeSettingsWithComments();
    writeFixture(claudeSettings, text);
    // With PreToolUse the same state leads to removal, as StripWaitsForTheHookLock shows, so the
    // unchanged text here is due to the event's name.
    expectQuietSuccess(installedSpindrel({}, event("PermissionDenied")));
    EXPECT_EQ(readFixture(claudeSettings), text);
}

TEST_F(HookHelperTests, ApplicationClosingMidWriteEndsWithStatusZero) {
    // Larger than the socket buffers, so the helper is still writing when
    // the application hangs up.
    const std::string big = event("PermissionRequest", {{"blob", std::string(500000, 'z')}});
    // The first value makes the helper decide and the second makes it observe, so both kinds of
    // write meet a connection that closes.
    for (const char* decideOn : {"PermissionRequest", "__brimlatch_observe__"}) {
        HookListener listener(socketPath, {.reply = {}, .closeAtOnce = true});
        auto result = spindrel({"--decide-on", decideOn}, big);
        // Writing to a closed socket raises SIGPIPE, which ends a process by default. The check
        // for signal 0 in expectQuietSuccess() is the one that catches this.
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "");
        listener.finish();
        EXPECT_EQ(listener.acceptedConnections(), 1u);
    }
}

/// A listener that takes connections into its backlog and never reads them;
/// accepting is left to the test.
class StuckListener {
  public:
    explicit StuckListener(const fs::path& path) : path_(path) {
        fs::create_directories(path.parent_path());
        // bind() fails if the path exists, and a socket file outlives the socket that made it, so
        // leftovers are removed first.
        fs::remove(path);
        server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is left alone, so the path stays terminated
        // even if it had to be cut.
        std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
        EXPECT_EQ(::bind(server_, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
        // On Linux a backlog of 0 still lets one connection wait, so very few clients are needed
        // to fill it.
        EXPECT_EQ(::listen(server_, 0), 0);
    }
    ~StuckListener() {
        for (int fd : clients_) {
            ::close(fd);
        }
        ::close(server_);
        fs::remove(path_);
    }
    /// Fills the backlog, so that the next connect waits.
    void fillBacklog() {
        // The sockets do not block, so a full backlog shows as a failed connect and ends the loop;
        // a blocking one would hang the test here. 64 is just an upper bound.
        for (int attempt = 0; attempt < 64; ++attempt) {
            int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0) {
                ::close(client);
                break;
            }
            // The client is kept open until the destructor closes it, and its place in the queue
            // is freed by acceptOne().
            clients_.push_back(client);
        }
        EXPECT_FALSE(clients_.empty());
    }
    /// Accepts the oldest waiting connection and keeps it, unread.
    void acceptOne() {
        // Blocks until a connection is waiting. On an empty backlog that is the helper's own;
        // after fillBacklog() it is one of the test's clients, and taking it off the queue makes
        // room for the helper, whose connection then stays unaccepted.
        const int accepted = ::accept(server_, nullptr, nullptr);
        EXPECT_GE(accepted, 0);
        // Keeping the descriptor open matters: closing it would end the helper's write with an
        // error instead of leaving it stalled.
        clients_.push_back(accepted);
    }

  private:
    fs::path path_;
    int server_ = -1;
    sockaddr_un address_{};
    std::vector<int> clients_;
};

TEST_F(HookHelperTests, EachPathEndsByItsOneDeadlineWhateverTheApplicationIsStuckOn) {
    // The envelope is larger than the socket's buffers, so a write into a
    // connection nobody reads stalls part-way.
    const std::string big = std::string(500000, 'q');
    // These are the places where the helper can hang: in the write on an accepted connection, in
    // the connect, and in the connect followed by the write.
    enum class Stuck { acceptsNeverReads, neverAccepts, freesAPlaceLateThenNeverReads };
    struct Case {
        std::string name;
        bool decide;
        Stuck stuck;
        // The lower bounds sit just under the deadlines, about 10 seconds for deciding and half a
        // second for observing. They catch a helper that gives up early and would pass the upper
        // bound alone.
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds below;  // with room for a sanitized helper on a busy machine
    };
    // The deadline starts once the envelope is built: a sanitized helper
    // reading and parsing half a megabyte on a loaded machine has taken over
    // two seconds before it, so the bounds leave four; an unbounded wait or
    // a second deadline would still be far past them.
    const std::vector<Case> cases = {
        {"decide, accepted and never read", true, Stuck::acceptsNeverReads, 9500ms, 14000ms},
        {"decide, never accepted", true, Stuck::neverAccepts, 9500ms, 14000ms},
        // Connecting took half the deadline: the write has only what is left.
        {"decide, connected late and never read", true, Stuck::freesAPlaceLateThenNeverReads,
         9500ms, 14000ms},
        {"observe, accepted and never read", false, Stuck::acceptsNeverReads, 400ms, 4500ms},
        {"observe, never accepted", false, Stuck::neverAccepts, 400ms, 4500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckListener listener(socketPath);
        if (c.stuck != Stuck::acceptsNeverReads) {
            listener.fillBacklog();
        }
        RunResult result;
        std::chrono::steady_clock::duration took{};
        // The helper runs on a thread of its own because the listener has to act while it waits.
        // The thread writes result and took, which may be read only after join().
        std::thread helper([&] {
            const auto started = std::chrono::steady_clock::now();
            // The event is the same in all rows. Naming Stop instead in --decide-on turns it into
            // an observed one, which has the short deadline.
            result = spindrel({"--decide-on", c.decide ? "PermissionRequest" : "Stop"},
                              event("PermissionRequest", {{"blob", big}}));
            took = std::chrono::steady_clock::now() - started;
        });
        if (c.stuck == Stuck::acceptsNeverReads) {
            listener.acceptOne();
        } else if (c.stuck == Stuck::freesAPlaceLateThenNeverReads) {
            // Five seconds are half of the deciding deadline. A helper that started its clock
            // again once connected would end after about 15 seconds and miss the 14-second bound.
            std::this_thread::sleep_for(5s);
            listener.acceptOne();  // a place in the backlog frees; the helper gets in
        }
        helper.join();
        expectQuietSuccess(result);
        EXPECT_EQ(result.out, "");
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
    }
}

// MARK: - The process tree

TEST_F(HookHelperTests, TheAgentAboveTheShellRunningItsHookOwnsTheTerminal) {
    // The hook command as an agent's shell gets it, with the helper's own
    // variables set for it; the agent runs it in its terminal.
    const std::string hook = "\"$SPINDREL\"";
    // A hook command that names a script: dash runs the script in a shell
    // of its own below the "-c" shell, which stays.
    testing::TempFolder scripts;
    // The lines after the body keep the script's shell alive until the body has ended. Were the
    // body the last command, some shells would replace themselves with it, and the process level
    // this test needs would vanish.
    const auto script = [&](const std::string& name, const std::string& body) {
        const fs::path path = scripts / name;
        writeFixture(path, "#!/bin/sh\n" + body + "\nstatus=$?\nexit $status\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.native();
    };
    const std::string wrap = script("wrap.sh", hook);
    // Adds one more script shell: outer.sh starts a shell for wrap.sh, which in turn starts the
    // helper.
    const std::string outer = script("outer.sh", "/bin/sh " + wrap);
    struct Case {
        std::string name;
        std::vector<std::string> wrapper;
    };
    // The number of shells between agent and helper varies from none that remain, where the shell
    // becomes the helper, to several. In each row the terminal's owner has to be the agent.
    const std::vector<Case> cases = {
        {"a wrapper script through sh -c", {"/bin/sh", "-c", wrap}},
        {"a wrapper script run by its shell", {"/bin/sh", "-e", wrap}},
        {"a wrapper script that runs another", {"/bin/sh", "-c", outer}},
        {"sh -c, which stays", {"/bin/sh", "-c", hook}},
        {"bash -c, which becomes the helper", {"/bin/bash", "-c", hook}},
        {"dash -c with exec", {"/bin/dash", "-c", "exec " + hook}},
        {"bash -ec with more after it", {"/bin/bash", "-ec", hook + "; exit $?"}},
        {"sh -c within sh -c", {"/bin/sh", "-c", "/bin/sh -c '" + hook + "'; exit $?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookListener listener(socketPath);
        testing::TempFolder work;
        testing::TerminalAgent agent(
            work.path(), c.wrapper,
            runEnvironment({{"SPINDREL", testing::spindrelPath().native()}}));
        ASSERT_GT(agent.pid(), 0);
        agent.runHook("event", event("PreToolUse"));
        auto envelopes = listener.waitForEnvelopes(1);
        ASSERT_EQ(envelopes.size(), 1u);
        const json& meta = envelopes.front()["meta"];
        EXPECT_EQ(meta["tty"], agent.ttyName());
        EXPECT_EQ(meta["ttyOwnerPid"], agent.pid());
        // The parent chain is kept as it is, shells included.
        const auto ancestors = meta["ancestorPids"].get<std::vector<int>>();
        // The nearest process comes first, and it is often a shell and not the agent; only the
        // owner of the terminal is looked up past the shells.
        EXPECT_EQ(ancestors.front(), meta["ppid"]);
        EXPECT_NE(std::find(ancestors.begin(), ancestors.end(), agent.pid()), ancestors.end());
        EXPECT_TRUE(meta["sharedServerPid"].is_null());
    }
}

TEST_F(HookHelperTests, AShellWithoutALiveAgentAboveItKeepsTheTerminal) {
    // One listener serves all three parts, so the expected count grows from 1 to 3 and the newest
    // envelope is the one at the back.
    HookListener listener(socketPath);
    writeFixture(home / "input.json", event("PreToolUse"));
    auto environment = runEnvironment({{"SPINDREL", testing::spindrelPath().native()},
                                       {"INPUT", (home / "input.json").native()}});

    // Started in the terminal by itself: nothing above it is in the terminal.
    {
        // The exit after the helper keeps the shell from replacing itself with it, so the shell is
        // still there as a process and can be named as owner.
        testing::PtyChild shell("/bin/sh", {"-c", "\"$SPINDREL\" < \"$INPUT\"; exit 0"},
                                environment);
        EXPECT_EQ(shell.wait(20s), 0);
        auto envelopes = listener.waitForEnvelopes(1);
        ASSERT_EQ(envelopes.size(), 1u);
        EXPECT_EQ(envelopes.back()["meta"]["tty"], shell.ttyName());
        EXPECT_EQ(envelopes.back()["meta"]["ttyOwnerPid"], shell.pid());
    }

    // A login shell in the terminal is never passed over, even when a shell
    // it started runs the helper.
    {
        // A home of its own: the machine's profile is not this test's.
        auto loginEnvironment = environment;
        loginEnvironment["HOME"] = home.path().native();
        testing::PtyChild login("/bin/sh", {"-l"}, loginEnvironment);
        // Typed into the terminal as a user would do it. The inner sh runs the helper and the
        // login shell waits above it; the closing exit ends the login shell, without which wait()
        // would run into its limit.
        const std::string typed = "/bin/sh -c '\"$SPINDREL\" < \"$INPUT\"'; exit 0\n";
        ASSERT_EQ(::write(login.masterFd(), typed.data(), typed.size()),
                  static_cast<ssize_t>(typed.size()));
        EXPECT_EQ(login.wait(20s), 0);
        auto envelopes = listener.waitForEnvelopes(2);
        ASSERT_EQ(envelopes.size(), 2u);
        EXPECT_EQ(envelopes.back()["meta"]["tty"], login.ttyName());
        EXPECT_EQ(envelopes.back()["meta"]["ttyOwnerPid"], login.pid());
    }

    // The agent went away before its hook shell started the helper: the
    // orphaned shell is what still holds the terminal.
    {
        testing::TempFolder work;
        // A shell sets PPID when it starts and does not update it, so the loop keeps testing the
        // agent even after the shell has been adopted. kill -0 sends no signal and also succeeds
        // for a zombie, so the loop ends once the killed agent has been reaped.
        testing::TerminalAgent agent(
            work.path(),
            {"/bin/sh", "-c",
             "echo \"waiting on $PPID\"; while kill -0 \"$PPID\" 2>/dev/null; do sleep 0.02; "
             "done; \"$SPINDREL\"; exit 0"},
            environment);
        ASSERT_GT(agent.pid(), 0);
        agent.runHook("late", event("PreToolUse"));
        // The hook's shell has begun, and so knows its parent, before the
        // agent goes: an opened output alone only says the agent forked it.
        const auto waiting = [&] {
            // The file can exist while it is still empty. The line break shows that echo has
            // written its whole line, and with it the agent's pid.
            return fs::exists(work / "late.out") &&
                   agent.output("late").find('\n') != std::string::npos;
        };
        // Waits at most 2000 times 10 ms, about 20 seconds. If the line does not come, the
        // assertion below fails and shows what was there instead.
        for (int tries = 0; tries < 2000 && !waiting(); ++tries) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(agent.output("late"), "waiting on " + std::to_string(agent.pid()) + "\n");
        agent.kill();
        auto envelopes = listener.waitForEnvelopes(3);
        ASSERT_EQ(envelopes.size(), 3u);
        const json& meta = envelopes.back()["meta"];
        EXPECT_EQ(meta["tty"], agent.ttyName());
        // The helper's direct parent is the orphaned hook shell, and with the agent gone that
        // shell is the owner, not the dead agent's pid.
        EXPECT_EQ(meta["ttyOwnerPid"], meta["ppid"]);
        EXPECT_NE(meta["ttyOwnerPid"], agent.pid());
    }
}

TEST_F(HookHelperTests, ParentPidOneLeavesNoAncestors) {
    HookListener listener(socketPath);
    writeFixture(home / "input.json", event("PreToolUse"));
    // The subshell outlives its parent and then becomes the helper, so the
    // helper's parent is whoever adopts orphans.
    const std::string script =
        "parent=$$; ( while kill -0 \"$parent\" 2>/dev/null; do sleep 0.01; done; "
        "exec \"$SPINDREL\" < \"$INPUT\" ) > /dev/null 2>&1 < /dev/null & exit 0";
    // The outer shell exits at once and leaves the subshell behind, with its streams on /dev/null
    // so that it does not hold the runner's pipes open. The later redirection from INPUT replaces
    // /dev/null as the helper's input.
    auto result = testing::runProgram("/bin/sh", {"-c", script},
                                      options("", {{"SPINDREL", testing::spindrelPath().native()},
                                                   {"INPUT", (home / "input.json").native()},
                                                   {"TERM_PROGRAM", "BrimTerm"}}));
    ASSERT_EQ(result.exitCode, 0);
    auto envelopes = listener.waitForEnvelopes(1);
    ASSERT_EQ(envelopes.size(), 1u);
    const json& meta = envelopes.front()["meta"];
    // Where a subreaper adopts orphans the parent has another pid and real ancestors, so the
    // expectations below do not apply.
    if (meta["ppid"] != 1) {
        GTEST_SKIP() << "orphans here are adopted by a subreaper (pid " << meta["ppid"]
                     << "), not by pid 1";
    }
    // Pid 1 is reported as ppid but not as an ancestor, so the list is empty, not [1].
    EXPECT_EQ(meta["ancestorPids"], json::array());
    EXPECT_TRUE(meta["tty"].is_null());
    EXPECT_TRUE(meta["ttyOwnerPid"].is_null());
    EXPECT_TRUE(meta["sharedServerPid"].is_null());
    // The terminal variables are still carried without ancestors, unlike below a shared server,
    // where env has to be empty.
    EXPECT_EQ(meta["env"], (json{{"TERM_PROGRAM", "BrimTerm"}}));
}

TEST_F(HookHelperTests, SharedCodexAppServerCutsTheWalk) {
    struct Case {
        std::vector<std::string> serverArguments;
        std::string engine;
        bool shared;
    };
    const Case cases[] = {
        {{"app-server", "--managed-daemon"}, "codex", true},
        {{"app-server", "--listen", "ws://127.0.0.1:4500"}, "codex", true},
        {{"app-server", "--listen=unix:///tmp/codex.sock"}, "codex", true},
        {{"app-server", "--listen", "off", "--listen", "ws://x"}, "codex", true},
        {{"app-server", "--listen", "off"}, "codex", false},
        {{"app-server", "--listen", "stdio://"}, "codex", false},
        {{"app-server", "--listen="}, "codex", false},
        {{"app-server", "--listen"}, "codex", false},
        {{"--managed-daemon", "app-server"}, "codex", false},
        {{"exec", "--managed-daemon"}, "codex", false},
        {{"app-server", "--managed-daemon"}, "claude", false},
    };
    writeFixture(home / "input.json", event("PreToolUse"));
    for (const auto& c : cases) {
        std::string label = c.engine;
        for (const auto& argument : c.serverArguments) {
            label += " " + argument;
        }
        HookListener listener(socketPath);
        // The server stand-in: a shell without a terminal whose arguments
        // read like the server's; it runs the helper as its child.
        std::vector<std::string> arguments{
            "-w", "/bin/sh", "-c", "\"$SPINDREL\" --engine \"$ENGINE\" < \"$INPUT\"; exit 0",
            "codex"};
        // After sh -c and its script, codex becomes $0 and these become $1 and up. The script
        // ignores them, but they stand in the shell's command line, where the helper has to
        // recognise them.
        arguments.insert(arguments.end(), c.serverArguments.begin(), c.serverArguments.end());
        // setsid gives the shell a session without a controlling terminal, and -w makes it wait
        // and return the shell's exit status, which is checked next.
        auto result =
            testing::runProgram("/usr/bin/setsid", arguments,
                                options("", {{"SPINDREL", testing::spindrelPath().native()},
                                             {"INPUT", (home / "input.json").native()},
                                             {"ENGINE", c.engine},
                                             {"TERM_PROGRAM", "BrimTerm"}}));
        ASSERT_EQ(result.exitCode, 0) << label << result.err;
        listener.finish();
        auto envelopes = listener.envelopes();
        ASSERT_EQ(envelopes.size(), 1u) << label;
        const json& meta = envelopes.front()["meta"];
        const json server = meta["ppid"];
        if (c.shared) {
            // The walk ends at the server and includes it, so the list has that one pid although
            // the shell has ancestors of its own.
            EXPECT_EQ(meta["ancestorPids"], json::array({server})) << label;
            EXPECT_EQ(meta["sharedServerPid"], server) << label;
            EXPECT_TRUE(meta["tty"].is_null()) << label;
            EXPECT_TRUE(meta["ttyOwnerPid"].is_null()) << label;
            // TERM_PROGRAM is set for this run and still must not be reported: one server can
            // serve many sessions, so its environment does not tell which terminal a session is
            // in.
            EXPECT_EQ(meta["env"], json::object()) << label;
        } else {
            EXPECT_TRUE(meta["sharedServerPid"].is_null()) << label;
            EXPECT_EQ(meta["ancestorPids"][0], server) << label;
            EXPECT_GE(meta["ancestorPids"].size(), 2u) << label;
            EXPECT_EQ(meta["env"], (json{{"TERM_PROGRAM", "BrimTerm"}})) << label;
        }
    }
}

// MARK: - Self-removal

TEST_F(HookHelperTests, GracePeriodRunsFromTheFirstRecordedAbsence) {
    recordMissingApplication();
    const std::string text = claudeSettingsWithComments();
    writeFixture(claudeSettings, text);

    // The first run finds no earlier sighting. It has to write the current time and leave the
    // settings alone, however long the application may have been gone.
    double before = nowSeconds();
    expectQuietSuccess(installedSpindrel({}, event("PreToolUse")));
    auto stamp = HookCleanup::readFirstMissing();
    ASSERT_TRUE(stamp);
    EXPECT_GE(stamp->unixSeconds(), before - 1);
    EXPECT_LE(stamp->unixSeconds(), nowSeconds() + 1);
    EXPECT_EQ(readFixture(claudeSettings), text);

    // Within the grace period: forwarded (were anyone listening), not stripped,
    // and the first sighting stays where it was.
    fs::remove(HookCleanup::missingSinceFile());
    // 590 and 601 seconds lie on either side of a ten-minute grace period. Ten seconds are left on
    // this side so that a slow start of the helper does not carry it past the limit.
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 590));
    const std::string within = readFixture(HookCleanup::missingSinceFile());
    expectQuietSuccess(installedSpindrel({}, event("PreToolUse")));
    EXPECT_EQ(readFixture(claudeSettings), text);
    // Comparing the stored text shows that the stamp was not renewed. If each run renewed it, an
    // agent in regular use would keep the grace period from ending.
    EXPECT_EQ(readFixture(HookCleanup::missingSinceFile()), within);

    // Past it: every entry of ours goes, the user's comments stay, nothing is printed.
    fs::remove(HookCleanup::missingSinceFile());
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 601));
    auto result = installedSpindrel({}, event("PermissionRequest"));
    expectQuietSuccess(result);
    EXPECT_EQ(result.out, "");
    const std::string stripped = readFixture(claudeSettings);
    EXPECT_EQ(stripped.find("spindrel"), std::string::npos) << stripped;
    // Each piece spans a comment or trailing comma together with its neighbours, so it is found
    // only if the user's text was kept byte for byte.
    for (const char* kept : {"// chosen by hand\n  \"model\": \"opus\",", "/* keep me */",
                             "\"theme\": \"dark\",\n}\n"}) {
        EXPECT_NE(stripped.find(kept), std::string::npos) << stripped;
    }
    // The copy beside the file has to hold the text from before the removal, with our entry still
    // in it.
    EXPECT_EQ(readFixture(home / ".claude/settings.json.brimlatch.bak"), text);
    EXPECT_TRUE(fs::exists(HookCleanup::missingSinceFile()));
}

TEST_F(HookHelperTests, RunningApplicationKeepsTheEntriesAndGetsTheEvent) {
    recordMissingApplication();
    // An hour is well past the grace period, so the listener alone is what keeps the entries in
    // place.
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 3600));
    const std::string text = claudeSettingsWithComments();
    writeFixture(claudeSettings, text);
    HookListener listener(socketPath);
    expectQuietSuccess(installedSpindrel({}, event("PreToolUse")));
    listener.finish();
    EXPECT_EQ(listener.envelopes().size(), 1u);
    EXPECT_EQ(listener.emptyConnections(), 1u);  // the presence probe
    EXPECT_EQ(readFixture(claudeSettings), text);
    // A running application ends the absence even though its recorded path is gone. With the stamp
    // removed, a later absence starts a full grace period again.
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
}

TEST_F(HookHelperTests, HelperInsideAMovedBundleRecordsIt) {
    // The build lays the helper out inside Brimlatch.app, as a bundle moved
    // somewhere new would be.
    recordMissingApplication();
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 3600));
    const std::string text = claudeSettingsWithComments();
    writeFixture(claudeSettings, text);
    // Uses the build's copy on purpose, since installedSpindrel() would run one outside a bundle
    // and find nothing to record.
    expectQuietSuccess(spindrel({}, event("PreToolUse")));
    // The bundle's path replaces the dead one in the record, and that also clears the expired
    // stamp, so nothing is removed.
    EXPECT_EQ(readFixture(HookCleanup::appPathFile()), testing::bundlePath().native());
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
    EXPECT_EQ(readFixture(claudeSettings), text);
}

// Linux marks a blocked request in /proc/locks with an arrow and names the file by device and
// inode, as in "1: -> FLOCK ADVISORY WRITE 4242 08:01:131 0 EOF". Searching for the inode as ":131
// " keeps 1131 and 1310 from matching. If the file does not exist, the answer is false.
bool someoneWaitsForLock(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(HookHelperTests, StripWaitsForTheHookLock) {
    recordMissingApplication();
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(nowSeconds() - 3600));
    const std::string text = claudeSettingsWithComments();
    writeFixture(claudeSettings, text);

    fs::create_directories(AppPaths::appSupport());
    // The helper opens the file itself, so its flock() conflicts with the one held here. The
    // descriptor must stay open until the checks are done, because closing it would release the
    // lock.
    int lock = ::open(HookCleanup::lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    RunResult result;
    std::thread helper([&] { result = installedSpindrel({}, event("PreToolUse")); });
    bool waiting = false;
    // Polls every 5 ms for up to 20 seconds instead of sleeping for a fixed time, so that the
    // check below is made while the helper is known to be blocked.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !waiting && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms)) {
        waiting = someoneWaitsForLock(HookCleanup::lockFile());
    }
    // Not an ASSERT: returning here would destroy a thread that has not been joined, which ends
    // the whole test program, and the lock would still be held.
    EXPECT_TRUE(waiting);
    // Read while the lock is still held: a helper that edited first and locked later would already
    // have changed the file.
    EXPECT_EQ(readFixture(claudeSettings), text);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // The thread writes result, so it may be read only after the join; by then the helper has got
    // the lock and finished the removal.
    helper.join();
    expectQuietSuccess(result);
    EXPECT_EQ(readFixture(claudeSettings).find("spindrel"), std::string::npos);
}

}  // namespace
}  // namespace brimlatch
