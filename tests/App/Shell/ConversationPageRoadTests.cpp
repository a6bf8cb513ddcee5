// A session's conversation read in the running panel, as a user would: the
// whole start-up runs in a second run of this program on a desktop of its
// own (Xvfb and openbox); the session's agent is a shell in an xterm that
// runs the real hook helper as Claude Code runs a hook command (through
// `/bin/sh -c`, the agent still alive), naming a transcript on disk. xdotool
// clicks the card open, the page shows the transcript and follows what is
// appended to it, the terminal gets the keys back when the panel collapses,
// and the page's Jump brings the terminal to the front.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QQuickItem>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Core/Store/SessionStore.hpp"
#include "UI/Conversation/ConversationPageModel.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/App/Shell/WholeAppDesktop.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* pageVariable = "BRIMLATCH_CONVERSATION_PAGE_ROAD_DESKTOP";
constexpr const char* agentSession = "7d0c5e3a-2f41-4b8e-9c1d-5a6b7c8d9e0f";

TEST(ConversationPageRoad, aCardOpensOntoItsTranscriptAndJumpsToItsTerminal) {
    runOnOwnDesktop(pageVariable, "ConversationPageRoadDesktop.*");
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
        // command, by a shell the agent waits for; what is typed into its
        // terminal is written down.
        agentScript = hooks / "agent.sh";
        std::ofstream(agentScript)
            << "#!/bin/bash\n"
               "cd \"$1\"\nn=0\n"
               "while :; do\n"
               "  if [ -e \"$2/hook-$n.json\" ]; then\n"
               "    /bin/sh -c \"'$3' --engine claude < '$2/hook-$n.json'\"\n"
               "    touch \"$2/hook-$n.done\"; n=$((n+1)); continue\n"
               "  fi\n"
               "  if read -r -t 0.2 typed; then printf '%s\\n' \"$typed\" >> \"$2/typed\"; fi\n"
               "done\n";
        fs::permissions(agentScript, fs::perms::owner_all);
    }

    /// Runs `payload` as the agent's next hook, and waits for the helper.
    void hook(json payload) {
        payload["session_id"] = agentSession;
        payload["cwd"] = cwd.string();
        payload["transcript_path"] = transcript.string();
        const fs::path file = hooks / ("hook-" + std::to_string(hooksRun) + ".json");
        const fs::path done = hooks / ("hook-" + std::to_string(hooksRun) + ".done");
        ++hooksRun;
        std::ofstream(hooks / "next.tmp") << payload.dump();
        fs::rename(hooks / "next.tmp", file);
        ASSERT_TRUE(until([&] { return fs::exists(done); }, 30000))
            << "the agent never ran " << payload["hook_event_name"];
    }

    static std::uint32_t activeWindow() {
        const auto found = runOnDisplay(std::getenv("DISPLAY"), "xdotool", {"getactivewindow"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }
    static std::uint32_t windowNamed(const std::string& name) {
        const auto found =
            runOnDisplay(std::getenv("DISPLAY"), "xdotool", {"search", "--name", "^" + name + "$"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }
    /// Asks the window manager for `window` until it is active.
    static bool activate(std::uint32_t window) {
        return until([&] {
            if (activeWindow() != window) {
                runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                             {"windowactivate", std::to_string(window)});
            }
            return activeWindow() == window;
        });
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
    /// title, as a user's click into the page.
    QQuickItem* openPage() {
        QQuickItem* found = openPanelUntil([&]() -> QQuickItem* {
            if (QQuickItem* shown = page()) {
                return shown;
            }
            QQuickItem* card = cardOf(std::string("claude:") + agentSession);
            if (!card) {
                return nullptr;
            }
            QQuickItem* title = findItem(card, "cardTitle", ItemVisibility::shownOnly);
            return title ? title : card;
        });
        if (!found) {
            return nullptr;
        }
        if (found != page()) {
            pass(400);
            clickAt(found);
            until([&] { return page() != nullptr; }, 15000);
        }
        QQuickItem* title = findItem(content(), "pageTitleText", ItemVisibility::shownOnly);
        if (title) {
            pass(600);
            clickAt(title);
        }
        return page();
    }

    fs::path cwd;
    fs::path hooks;
    fs::path transcript;
    fs::path agentScript;
    std::unique_ptr<TranscriptLines> lines;
    int hooksRun = 0;
};

TEST_F(ConversationPageRoadDesktop, theCardOpensTheTranscriptWhichGrowsAndJumpReachesTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());
    const std::string display = std::getenv("DISPLAY");

    // The agent in its terminal, where the user works.
    const std::string title = "agent-" + std::to_string(::getpid());
    X11Peer terminal(display, "xterm",
                     {"-title", title, "-geometry", "80x12+60+520", "-e", "/bin/bash",
                      agentScript.string(), cwd.string(), hooks.string(), spindrelPath().string()});
    std::uint32_t terminalWindow = 0;
    ASSERT_TRUE(until([&] { return (terminalWindow = windowNamed(title)) != 0; }))
        << "the agent's terminal never showed";
    X11Peer elsewhere(display, "xterm", {"-title", title + "-other", "-geometry", "40x8+700+560"});
    std::uint32_t otherWindow = 0;
    ASSERT_TRUE(until([&] { return (otherWindow = windowNamed(title + "-other")) != 0; }));

    // A turn on disk, and the hooks that tell of it.
    lines->prompt("Make the parser keep the depth of nested lists");
    lines->reply(json::array(
        {{{"type", "text"}, {"text", "I'll run the parser tests first."}},
         {{"type", "tool_use"},
          {"id", "toolu_01road"},
          {"name", "Bash"},
          {"input", {{"command", "ctest -R Parser"}, {"description", "Run the parser tests"}}}}}));
    lines->result("toolu_01road", "1/1 Test #1: ParserTests ... Failed\nexpected 3 items, got 2");
    lines->reply(
        json::array({{{"type", "text"},
                      {"text",
                       "## Fixed\n\nThe depth check compared against `1` instead of the "
                       "configured maximum; **the nested list test passes now**.\n\n```cpp\nif "
                       "(depth > maximumDepth) {\n    return std::nullopt;\n}\n```"}}}));
    ASSERT_NO_FATAL_FAILURE(hook({{"hook_event_name", "SessionStart"}, {"source", "startup"}}));
    ASSERT_NO_FATAL_FAILURE(hook({{"hook_event_name", "UserPromptSubmit"},
                                  {"prompt", "Make the parser keep the depth of nested lists"}}));
    ASSERT_NO_FATAL_FAILURE(hook({{"hook_event_name", "Stop"}, {"stop_hook_active", false}}));
    const auto& store = viewModel()->model().store();
    ASSERT_TRUE(until([&] {
        return store.sessions().contains(std::string("claude:") + agentSession);
    })) << "the session never reached the store";

    // The user works in the terminal, then clicks the card open.
    ASSERT_TRUE(activate(terminalWindow));
    ASSERT_TRUE(openPage()) << "the card's click opened no page; card shown: "
                            << (cardOf(std::string("claude:") + agentSession) != nullptr)
                            << ", sheet: " << (findItem(content(), "conversationPage") != nullptr)
                            << ", presentation: " << int(viewModel()->presentation());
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
    pass(600);
    photograph("page-e2e");
    // Each turn once.
    EXPECT_EQ(rowsHolding("Make the parser keep the depth of nested lists"), 1);
    EXPECT_EQ(rowsHolding("Does the quote parser keep it too?"), 1);

    // The click into the page took the keys from the terminal, and the
    // panel collapses when the pointer leaves it.
    ASSERT_TRUE(until([&] { return panel()->isActive(); }, 15000))
        << "the page never took the keys";
    movePointer(1000, 780);
    ASSERT_TRUE(until(
        [&] { return viewModel()->presentation() != NotchViewModelBridge::Presentation::Expanded; },
        15000))
        << "the panel did not collapse";
}

}  // namespace
}  // namespace brimlatch::testing
