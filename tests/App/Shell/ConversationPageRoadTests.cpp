// A session's conversation read in the running panel, as a user would: the
// whole start-up runs in a second run of this program on a desktop of its
// own (Xvfb and openbox); the session's agent is a shell in an xterm that
// runs the real hook helper as Claude Code runs a hook command (through
// `/bin/sh -c`, the agent waiting for it), naming a transcript on disk, and
// keeps what the helper answered. xdotool clicks the card open: the page
// shows the transcript and follows what is appended to it; keys typed into
// the page answer the session's held asks, Escape closes it and the
// terminal has the keys again; the page's Jump, and Ctrl+J, bring the
// terminal to the front.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QQuickItem>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "Actions/Jump/JumpFeedback.hpp"
#include "App/Shell/AppServices.hpp"
#include "App/Shell/AtSpiAccessibilityTree.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"
#include "UI/Conversation/ConversationPageModel.hpp"
#include "UI/Latch/Palette.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/App/Shell/WholeAppDesktop.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScreenPixels.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* pageVariable = "BRIMLATCH_CONVERSATION_PAGE_ROAD_DESKTOP";
constexpr const char* agentSession = "7d0c5e3a-2f41-4b8e-9c1d-5a6b7c8d9e0f";

TEST(ConversationPageRoad, aCardOpensOntoItsTranscriptWhichGrows) {
    runOnOwnDesktop(pageVariable, "ConversationPageRoadDesktop.theCardOpens*");
}

TEST(ConversationPageRoad, keysAnswerTheHeldAsksAndTheTerminalHasThemBack) {
    runOnOwnDesktop(pageVariable, "ConversationPageRoadDesktop.keys*");
}

TEST(ConversationPageRoad, jumpBringsTheSessionsTerminalToTheFront) {
    runOnOwnDesktop(pageVariable, "ConversationPageRoadDesktop.jump*");
}

/// Claude Code's lines of a transcript, each on the chain of the one before.
class TranscriptLines {
  public:
    explicit TranscriptLines(fs::path path) : path_(std::move(path)) {}

    void prompt(const std::string& text) { add("user", {{"role", "user"}, {"content", text}}); }
    void reply(const json& content) {
        add("assistant",
            {{"role", "assistant"}, {"model", "claude-sonnet-4-5-20250929"}, {"content", content}});
    }
    void result(const std::string& toolID, const std::string& output) {
        add("user", {{"role", "user"},
                     {"content", json::array({{{"type", "tool_result"},
                                               {"tool_use_id", toolID},
                                               {"content", output},
                                               {"is_error", false}}})}});
    }

  private:
    void add(const char* type, json message) {
        const std::string uuid = "9e1f0c2a-" + std::to_string(++count_) + "-4c0e-9f1d-77c3";
        json line = {{"parentUuid", parent_.empty() ? json(nullptr) : json(parent_)},
                     {"isSidechain", false},
                     {"userType", "external"},
                     {"cwd", cwd},
                     {"sessionId", agentSession},
                     {"version", "2.1.3"},
                     {"type", type},
                     {"message", std::move(message)},
                     {"uuid", uuid},
                     {"timestamp", "2026-12-17T06:0" + std::to_string(count_ % 10) + ":00.000Z"}};
        std::ofstream(path_, std::ios::app) << line.dump() << "\n";
        parent_ = uuid;
    }

  public:
    std::string cwd;

  private:
    fs::path path_;
    std::string parent_;
    int count_ = 0;
};

/// Runs only inside the second run, on the desktop the first one started.
class ConversationPageRoadDesktop : public WholeAppDesktop {
  protected:
    ConversationPageRoadDesktop() : WholeAppDesktop(pageVariable) {}

    void SetUp() override {
        WholeAppDesktop::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The first run's temporary home, which the agent folders name: the
        // real home would keep this transcript, and the hooks' marks, from
        // one run to the next.
        const char* claude = std::getenv("CLAUDE_CONFIG_DIR");
        ASSERT_TRUE(claude);
        const fs::path home = fs::path(claude).parent_path();
        cwd = home / "shop";
        hooks = home / "hooks";
        fs::create_directories(cwd);
        fs::create_directories(hooks);
        const fs::path projects = home / ".claude" / "projects" / "-home-shop";
        fs::create_directories(projects);
        transcript = projects / (std::string(agentSession) + ".jsonl");
        lines = std::make_unique<TranscriptLines>(transcript);
        lines->cwd = cwd.string();

        // The agent: each payload dropped into the folder is run as a hook
        // command, by a shell the agent waits for, and what the helper
        // answered is kept beside it; what is typed into its terminal is
        // written down.
        agentScript = hooks / "agent.sh";
        std::ofstream(agentScript)
            << "#!/bin/bash\n"
               "cd \"$1\"\nn=0\n"
               "while :; do\n"
               "  if [ -e \"$2/hook-$n.json\" ]; then\n"
               "    /bin/sh -c \"'$3' --engine claude < '$2/hook-$n.json' > '$2/hook-$n.out'\"\n"
               "    echo $? > \"$2/hook-$n.status\"; mv \"$2/hook-$n.status\" \"$2/hook-$n.done\"\n"
               "    n=$((n+1)); continue\n"
               "  fi\n"
               "  if read -r -t 0.2 typed; then printf '%s\\n' \"$typed\" >> \"$2/typed\"; fi\n"
               "done\n";
        fs::permissions(agentScript, fs::perms::owner_all);
    }

    /// Hands `payload` to the agent as its next hook; the hook's number.
    int start(json payload) {
        payload["session_id"] = agentSession;
        payload["cwd"] = cwd.string();
        payload["transcript_path"] = transcript.string();
        const int index = hooksRun++;
        std::ofstream(hooks / "next.tmp") << payload.dump();
        fs::rename(hooks / "next.tmp", hooks / ("hook-" + std::to_string(index) + ".json"));
        return index;
    }
    /// Whether the helper of hook `index` has ended.
    bool ended(int index) const {
        return fs::exists(hooks / ("hook-" + std::to_string(index) + ".done"));
    }
    /// What the helper of hook `index` wrote, and its exit status, as the
    /// agent read them.
    std::pair<std::string, int> answer(int index) const {
        const std::string name = "hook-" + std::to_string(index);
        std::ifstream out(hooks / (name + ".out"));
        std::ifstream done(hooks / (name + ".done"));
        int status = -1;
        done >> status;
        return {std::string(std::istreambuf_iterator<char>(out), {}), status};
    }
    /// Runs `payload` as the agent's next hook, and waits for the helper.
    void hook(const json& payload) {
        const int index = start(payload);
        ASSERT_TRUE(until([&] { return ended(index); }, 30000))
            << "the agent never ran " << payload["hook_event_name"];
        EXPECT_EQ(answer(index).second, 0) << payload.dump();
    }

    std::string typedLines() const {
        std::ifstream typed(hooks / "typed");
        return std::string(std::istreambuf_iterator<char>(typed), {});
    }

    static RunResult xdotool(const std::vector<std::string>& arguments) {
        return runOnDisplay(std::getenv("DISPLAY"), "xdotool", arguments);
    }
    static std::uint32_t activeWindow() {
        const auto found = xdotool({"getactivewindow"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }
    static std::uint32_t windowNamed(const std::string& name) {
        const auto found = xdotool({"search", "--name", "^" + name + "$"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }
    /// Asks the window manager for `window` until it is active.
    static bool activate(std::uint32_t window) {
        return until([&] {
            if (activeWindow() != window) {
                xdotool({"windowactivate", std::to_string(window)});
            }
            return activeWindow() == window;
        });
    }
    /// Presses keys on the keyboard: they go to the window that has it.
    static void press(const std::string& keys) {
        ASSERT_EQ(xdotool({"key", "--clearmodifiers", keys}).exitCode, 0) << keys;
    }

    /// The agent's terminal and another one, then a turn of the session on
    /// disk and the hooks that tell of it, until the store holds the session.
    void startSession() {
        const std::string display = std::getenv("DISPLAY");
        const std::string title = "agent-" + std::to_string(::getpid());
        terminal = std::make_unique<X11Peer>(
            display, "xterm",
            std::vector<std::string>{"-title", title, "-geometry", "80x12+60+520", "-e",
                                     "/bin/bash", agentScript.string(), cwd.string(),
                                     hooks.string(), spindrelPath().string()});
        ASSERT_TRUE(until([&] { return (terminalWindow = windowNamed(title)) != 0; }))
            << "the agent's terminal never showed";
        elsewhere = std::make_unique<X11Peer>(
            display, "xterm",
            std::vector<std::string>{"-title", title + "-other", "-geometry", "40x8+700+560"});
        ASSERT_TRUE(until([&] { return (otherWindow = windowNamed(title + "-other")) != 0; }));

        lines->prompt("Make the parser keep the depth of nested lists");
        lines->reply(json::array(
            {{{"type", "text"}, {"text", "I'll run the parser tests first."}},
             {{"type", "tool_use"},
              {"id", "toolu_01road"},
              {"name", "Bash"},
              {"input",
               {{"command", "ctest -R Parser"}, {"description", "Run the parser tests"}}}}}));
        lines->result("toolu_01road",
                      "1/1 Test #1: ParserTests ... Failed\nexpected 3 items, got 2");
        lines->reply(
            json::array({{{"type", "text"},
                          {"text",
                           "## Fixed\n\nThe depth check compared against `1` instead of the "
                           "configured maximum; **the nested list test passes now**.\n\n```cpp\nif "
                           "(depth > maximumDepth) {\n    return std::nullopt;\n}\n```"}}}));
        ASSERT_NO_FATAL_FAILURE(hook({{"hook_event_name", "SessionStart"}, {"source", "startup"}}));
        ASSERT_NO_FATAL_FAILURE(
            hook({{"hook_event_name", "UserPromptSubmit"},
                  {"prompt", "Make the parser keep the depth of nested lists"}}));
        ASSERT_NO_FATAL_FAILURE(hook({{"hook_event_name", "Stop"}, {"stop_hook_active", false}}));
        const auto& store = viewModel()->model().store();
        ASSERT_TRUE(until([&] {
            return store.sessions().contains(std::string("claude:") + agentSession);
        })) << "the session never reached the store";
    }

    /// The open page of the session, or nothing.
    QQuickItem* page() const {
        return findItem(content(), "conversationPage", ItemVisibility::shownOnly);
    }
    /// Whether a shown text of the page's conversation holds `words`.
    bool pageShows(const QString& words) const {
        return find(page(), [&](QQuickItem* item) {
                   return item->property("text").toString().contains(words);
               }) != nullptr;
    }
    /// How many of the page's rows hold `words`.
    int rowsHolding(const QString& words) const {
        auto* shown = page()->property("pageModel").value<conversation::ConversationPageModel*>();
        if (!shown) {
            return -1;
        }
        auto* blocks = shown->blocks();
        int times = 0;
        for (int row = 0; row < blocks->count(); ++row) {
            times +=
                blocks->data(blocks->index(row), conversation::ConversationBlockList::BlockRole)
                        .toMap()
                        .value("text")
                        .toString()
                        .contains(words)
                    ? 1
                    : 0;
        }
        return times;
    }
    /// Opens the panel, and the page with a click on the session's card
    /// unless the panel opens onto it still; then a click on the page's
    /// title, as a user's click into the page, which takes the keys.
    QQuickItem* openPage() {
        QQuickItem* found = openPanelUntil([&]() -> QQuickItem* {
            if (QQuickItem* shown = page()) {
                return shown;
            }
            QQuickItem* card = cardOf(std::string("claude:") + agentSession);
            if (!card) {
                return nullptr;
            }
            // The middle of the card, clear of its buttons.
            QQuickItem* press = findItem(card, "cardPress", ItemVisibility::shownOnly);
            return press ? press : card;
        });
        if (!found) {
            return nullptr;
        }
        if (found != page()) {
            // A click that a busy machine let land before the list took
            // clicks is made again, as a user would.
            clickUntil(found, [&] { return page() != nullptr; });
            until([&] { return page() != nullptr; }, 15000);
        }
        QQuickItem* title = findItem(content(), "pageTitleText", ItemVisibility::shownOnly);
        if (title) {
            // Made again if a busy machine lost it, as the card's click is.
            clickUntil(title, [&] { return panel()->isActive(); });
        }
        return page();
    }
    /// The page is open and has the keys: the panel is the active window.
    void openPageWithKeys() {
        const bool opened = openPage() != nullptr;
        if (!opened) {
            photograph("conversation-road-unopened");
        }
        ASSERT_TRUE(opened) << "the card's click opened no page; card shown: "
                            << (cardOf(std::string("claude:") + agentSession) != nullptr)
                            << ", presentation: " << int(viewModel()->presentation());
        ASSERT_TRUE(until([&] { return panel()->isActive(); }, 15000))
            << "the click into the page took no keys";
        ASSERT_TRUE(until([&] { return activeWindow() == panel()->windowID(); }, 15000))
            << "the window manager never made the panel active; active: " << activeWindow();
    }
    /// Takes the pointer off the panel, which collapses.
    void collapse() {
        movePointer(1000, 780);
        ASSERT_TRUE(until(
            [&] {
                return viewModel()->presentation() != NotchViewModelBridge::Presentation::Expanded;
            },
            15000))
            << "the panel did not collapse";
    }

    fs::path cwd;
    fs::path hooks;
    fs::path transcript;
    fs::path agentScript;
    std::unique_ptr<TranscriptLines> lines;
    int hooksRun = 0;
    std::unique_ptr<X11Peer> terminal;
    std::unique_ptr<X11Peer> elsewhere;
    std::uint32_t terminalWindow = 0;
    std::uint32_t otherWindow = 0;
};

TEST_F(ConversationPageRoadDesktop, theCardOpensTheTranscriptWhichGrows) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());
    ASSERT_NO_FATAL_FAILURE(startSession());

    // The user works in the terminal, then clicks the card open.
    ASSERT_TRUE(activate(terminalWindow));
    ASSERT_NO_FATAL_FAILURE(openPageWithKeys());
    ASSERT_TRUE(until([&] { return pageShows("the nested list test passes now"); }, 15000))
        << "the page does not show the transcript's last reply";

    // A turn appended to the transcript shows without any hook.
    lines->prompt("Does the quote parser keep it too?");
    lines->reply(json::array(
        {{{"type", "text"}, {"text", "Yes: the quote parser passes the depth on as well."}}}));
    EXPECT_TRUE(until([&] { return pageShows("Does the quote parser keep it too?"); }, 15000))
        << "the appended prompt never showed";
    EXPECT_TRUE(until([&] { return pageShows("the quote parser passes the depth on"); }, 5000))
        << "the appended reply never showed";
    // Each turn once.
    EXPECT_EQ(rowsHolding("Make the parser keep the depth of nested lists"), 1);
    EXPECT_EQ(rowsHolding("Does the quote parser keep it too?"), 1);

    // The newest prompt's bubble is drawn on screen in azure.
    pass(800);
    photograph("panels-conversation");
    QQuickItem* bubble = find(page(), [](QQuickItem* item) {
        return item->objectName() == "promptBubble" && find(item, [](QQuickItem* text) {
                   return text->property("text").toString().contains("quote parser keep it");
               });
    });
    ASSERT_TRUE(bubble) << "no bubble of the newest prompt";
    const QPointF at = bubble->mapToGlobal(QPointF(7, bubble->height() / 2));
    // On a loaded machine the new row may still be fading in: the screen is
    // read again until the bubble is drawn whole, for at most five seconds.
    std::uint32_t pixel = 0;
    const auto azure = latch::Palette::azure().rgb() & 0xffffffu;
    until(
        [&] {
            const auto screen = grabScreen(std::getenv("DISPLAY"));
            if (!screen || at.x() < 0 || at.y() < 0 || at.x() >= screen->width ||
                at.y() >= screen->height) {
                return false;
            }
            pixel = screen->at(int(at.x()), int(at.y()));
            return nearColour(pixel, azure);
        },
        5000);
    EXPECT_TRUE(nearColour(pixel, azure))
        << std::hex << "the bubble's pixel at " << at.x() << ", " << at.y() << ": " << pixel
        << ", azure: " << (latch::Palette::azure().rgb() & 0xffffffu);
}

/// An ask the agent holds, and the keys that answer it from the page.
struct KeyedAnswer {
    const char* what;
    std::vector<json> hooks;  // the last one is held
    const char* keys;
    const char* behavior;
    /// The answer given to the question, for a question.
    const char* answer;
};

const std::string question = "Which deployment target?";

json permission(const char* event, const std::string& command) {
    return {{"hook_event_name", event},
            {"tool_name", "Bash"},
            {"tool_input", {{"command", command}, {"description", "Build and test"}}}};
}

/// Claude Code's AskUserQuestion of one question with three options, as it
/// asks for permission to put it.
json askingWhere() {
    json options = json::array();
    for (const char* label : {"Production", "Staging", "Local only"}) {
        options.push_back({{"label", label}});
    }
    json asked = {
        {"question", question}, {"header", "Target"}, {"multiSelect", false}, {"options", options}};
    json input = json::object();
    input["questions"] = json::array({asked});
    return {{"hook_event_name", "PermissionRequest"},
            {"tool_name", "AskUserQuestion"},
            {"tool_input", input}};
}

TEST_F(ConversationPageRoadDesktop, keysAnswerTheHeldAsksThenEscapeGivesTheTerminalItsKeys) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_TRUE(activate(terminalWindow));
    ASSERT_NO_FATAL_FAILURE(openPageWithKeys());

    const KeyedAnswer asks[] = {
        {"a command allowed",
         {permission("PreToolUse", "make test"), permission("PermissionRequest", "make test")},
         "ctrl+Return",
         "allow",
         nullptr},
        {"a command denied",
         {permission("PreToolUse", "rm -rf build"),
          permission("PermissionRequest", "rm -rf build")},
         "ctrl+BackSpace",
         "deny",
         nullptr},
        {"a question answered with its second option", {askingWhere()}, "2", "allow", "Staging"},
    };
    for (const KeyedAnswer& ask : asks) {
        SCOPED_TRACE(ask.what);
        for (std::size_t i = 0; i + 1 < ask.hooks.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(hook(ask.hooks[i]));
        }
        const int held = start(ask.hooks.back());
        // The page docks the session's card with the ask; the user reads it
        // once the card takes answers.
        QObject* card = nullptr;
        ASSERT_TRUE(until(
            [&] {
                QObject* docked =
                    page() ? page()->property("dockedCard").value<QObject*>() : nullptr;
                QObject* state = docked ? docked->property("asks").value<QObject*>() : nullptr;
                card = state && !state->property("isArmed").toBool() &&
                               !state->property("hasReceipt").toBool() &&
                               !state->property("askKey").toString().isEmpty()
                           ? state
                           : nullptr;
                return card != nullptr;
            },
            20000))
            << "the page docks no card that takes the ask";
        ASSERT_FALSE(ended(held)) << "the helper did not hold the ask; it wrote \""
                                  << answer(held).first << "\" and ended with "
                                  << answer(held).second;
        ASSERT_EQ(activeWindow(), panel()->windowID()) << "the page lost the keys";
        press(ask.keys);
        if (!until([&] { return ended(held); }, 8000)) {
            photograph("conversation-road-unanswered");
        }
        ASSERT_TRUE(until([&] { return ended(held); }, 15000))
            << "the helper still waits after " << ask.keys;
        const auto [out, status] = answer(held);
        EXPECT_EQ(status, 0);
        const auto reply = json::parse(out, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << out;
        const json& decision = reply["hookSpecificOutput"]["decision"];
        EXPECT_EQ(decision["behavior"], ask.behavior) << out;
        if (ask.answer) {
            EXPECT_EQ(decision["updatedInput"]["answers"][question], ask.answer) << out;
        } else {
            EXPECT_FALSE(decision.contains("updatedInput")) << out;
        }
    }

    // Escape closes the page; the terminal the user worked in has the keys
    // again once the panel collapses, and what is typed reaches it.
    press("Escape");
    EXPECT_TRUE(until([&] { return page() == nullptr; }, 15000)) << "the page is still open";
    ASSERT_NO_FATAL_FAILURE(collapse());
    EXPECT_TRUE(until([&] { return activeWindow() == terminalWindow; }, 15000))
        << "active: " << activeWindow() << ", the terminal: " << terminalWindow
        << ", the panel: " << panel()->windowID();
    ASSERT_EQ(xdotool({"type", "--delay", "30", "echo back in the shell\n"}).exitCode, 0);
    EXPECT_TRUE(until(
        [&] { return typedLines().find("echo back in the shell") != std::string::npos; }, 15000))
        << "the terminal read: " << typedLines();
}

TEST_F(ConversationPageRoadDesktop, jumpAndItsKeyBringTheSessionsTerminalToTheFront) {
    // The desktop's window level, which the program's start installs before
    // the application: the jump raises the terminal's window through it.
    Accessibility::install(AtSpiAccessibilityTree::system());
    struct Uninstall {
        ~Uninstall() { Accessibility::install(nullptr); }
    } uninstall;
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());
    ASSERT_NO_FATAL_FAILURE(startSession());

    // The user works in another window, opens the page and jumps: with the
    // button, then with its key.
    for (const char* how : {"button", "ctrl+j"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(activate(otherWindow));
        ASSERT_NO_FATAL_FAILURE(openPageWithKeys());
        if (std::string(how) == "button") {
            QQuickItem* jump = findItem(page(), "pageJump", ItemVisibility::shownOnly);
            ASSERT_TRUE(jump) << "no Jump on the page";
            // A click that a busy machine let land before the page took
            // clicks is made again, as a user would.
            clickUntil(jump, [&] { return activeWindow() == terminalWindow; });
        } else {
            press(how);
        }
        const bool reached = until([&] { return activeWindow() == terminalWindow; }, 15000);
        const auto failure =
            AppServices::jumpFeedback().failure(std::string("claude:") + agentSession);
        EXPECT_TRUE(reached) << "active: " << activeWindow() << ", the terminal: " << terminalWindow
                             << ", the other: " << otherWindow
                             << ", the panel: " << panel()->windowID()
                             << "; the jump: " << (failure ? failure->message() : "no failure");
        // And it stays there: the panel asks for no other window after.
        pass(1500);
        EXPECT_EQ(activeWindow(), terminalWindow);
        ASSERT_NO_FATAL_FAILURE(collapse());
        pass(500);
        EXPECT_EQ(activeWindow(), terminalWindow);
    }
}

}  // namespace
}  // namespace brimlatch::testing
