// Tabs and text of a real GNOME Terminal over a real accessibility bus: the
// test runs its own display with openbox, its own session bus (from which
// the accessibility bus and the terminal are started on demand, as on a
// desktop), and reads and presses the terminal's tabs as the jump does.
#include "App/Shell/AtSpiAccessibilityTree.hpp"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtDBus/QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Glance/GlanceWatcher.hpp"
#include "Actions/Glance/TerminalScreen.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/X11AccessibilityTree.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

namespace Jump = JumpController;

/// A session bus of the test's own that starts services on demand with the
/// environment it is given.
class SessionBus {
  public:
    // Starts dbus-daemon as a child and blocks until it has printed its address. A failed pipe,
    // fork or exec throws nothing: address() just stays empty, so the caller has to check it, as
    // SetUp does.
    SessionBus(const std::filesystem::path& folder,
               const std::map<std::string, std::string>& environment) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        std::string address = "--address=unix:path=" + (folder / "session-bus").string();
        pid_ = fork();
        if (pid_ == 0) {
            // With --print-address=1 the daemon writes its address to descriptor 1, so the pipe
            // has to become standard output before exec.
            dup2(ends[1], STDOUT_FILENO);
            // The daemons and services it starts report to a log nobody reads.
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            close(ends[0]);
            close(ends[1]);
            // Set in the child alone, so the test process keeps its own environment. Services the
            // daemon starts on demand inherit these values, which is how they find the test's
            // display and home.
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            // --nofork keeps the daemon in the process fork returned. Otherwise pid_ would name a
            // parent that has already exited, and the destructor could not stop the daemon.
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   address.c_str(), nullptr);
            // Reached only when exec fails. _exit skips the exit handlers and buffered output
            // copied from the test program, and closing the pipe this way gives the parent an end
            // of file instead of a full wait.
            _exit(127);
        }
        // The parent must drop its own write end, or read would never report end of file after the
        // child died.
        close(ends[1]);
        pollfd ready{ends[0], POLLIN, 0};
        char buffer[512];
        // The ten seconds apply to each wait for more bytes, not to the whole address.
        while (poll(&ready, 1, 10000) > 0) {
            ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            // The address may arrive in pieces, so they are joined until a newline shows that it
            // is complete. The newline and whatever follows it are cut off.
            address_.append(buffer, static_cast<size_t>(got));
            if (auto end = address_.find('\n'); end != std::string::npos) {
                address_.erase(end);
                break;
            }
        }
        close(ends[0]);
    }
    ~SessionBus() {
        // pid_ is -1 when the pipe or fork failed, and kill(-1) would signal every process the
        // user may signal. Waiting afterwards reaps the child, so the daemon is gone before the
        // folder with its socket is removed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// Waits while running this thread's Qt events, which a plain sleep would hold up. A successful
// condition is evaluated once more for the return value, so it must stay true when asked twice. A
// condition that is never true makes this a timed pause.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        // The 20 caps how long one round of event handling may go on. It is no sleep: with nothing
        // pending the call returns at once and the condition is tested again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class AtSpiDesktopTest : public ::testing::Test {
  protected:
    // Each step needs the one before: the window manager needs the display, the bus needs the
    // environment, and the connection needs the bus address. A missing display or program skips
    // the test, while a failure after that fails it.
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        if (!std::filesystem::exists("/usr/bin/gnome-terminal") ||
            !std::filesystem::exists("/usr/libexec/at-spi-bus-launcher")) {
            GTEST_SKIP() << "GNOME Terminal or the accessibility bus is not installed";
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager);
        std::filesystem::create_directories(home / "run");
        // Owner-only access is what the XDG rules require of a runtime directory.
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        // The memory backend keeps GSettings away from the user's stored settings, so the terminal
        // starts from default preferences and changes none.
        environment = {{"DISPLAY", display.name()},
                       {"LANG", "C.UTF-8"},
                       {"GSETTINGS_BACKEND", "memory"},
                       {"HOME", home.path().string()},
                       {"XDG_RUNTIME_DIR", (home / "run").string()}};
        bus = std::make_unique<SessionBus>(home.path(), environment);
        ASSERT_FALSE(bus->address().empty()) << "no session bus";
        // Known only once the daemon runs, so it is added after the bus got its environment.
        // Terminals launched later receive it through this map and so talk to this bus, not the
        // desktop's.
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
        session = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus->address()), QStringLiteral("test-session")));
        ASSERT_TRUE(session->isConnected());
    }
    // Also runs after SetUp skipped or failed, so it has to cope with a null session and no
    // terminal. The installed tree is withdrawn first, while the connection it was built with is
    // still open.
    void TearDown() override {
        Accessibility::install(nullptr);
        // The window's process was not forked by the test, so it is signalled but cannot be waited
        // for. The check also keeps the initial -1 away from kill.
        if (terminalServer > 0) {
            kill(terminalServer, SIGTERM);
        }
        // Qt closes a named connection only when its last handle is gone, so the fixture's own
        // handle is dropped before the name is.
        session.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-session"));
    }

    /// GNOME Terminal with one window holding the tabs `titles`, the last in
    /// front, each printing a marker of its own and then waiting; the
    /// window's process.
    std::int32_t terminal(const std::vector<std::string>& titles) {
        std::vector<std::string> arguments;
        // The first title opens the window and later ones add tabs to it. {"api main", "web tab"}
        // becomes --window --title "api main" -e ..., then --tab --title "web tab" -e ..., where
        // the tabs print marker-0 and marker-1.
        for (std::size_t i = 0; i < titles.size(); ++i) {
            arguments.push_back(i == 0 ? "--window" : "--tab");
            arguments.insert(arguments.end(),
                             {"--title", titles[i], "-e",
                              "sh -c 'echo marker-" + std::to_string(i) + "; exec sleep 600'"});
        }
        arguments.push_back("--active");  // the last tab is in front
        testing::RunOptions options;
        options.environment = environment;
        auto started = testing::runProgram("/usr/bin/gnome-terminal", arguments, options);
        EXPECT_EQ(started.exitCode, 0) << started.err;
        std::string pid;
        // The launcher can exit before the window is mapped, hence the polling. The window carries
        // the title of its front tab, so the last title is the one to search for.
        testing::eventually([&] {
            pid = testing::runOnDisplay(display.name(), "xdotool",
                                        {"search", "--name", titles.back(), "getwindowpid"})
                      .out;
            return !pid.empty();
        });
        // stoi stops at the newline xdotool prints after the number. When no window was found the
        // result is -1, which callers rule out before using it.
        terminalServer = pid.empty() ? -1 : std::stoi(pid);
        return terminalServer;
    }
    // With no active window the output is empty and so is the result, so a polling caller simply
    // sees a name that does not match yet.
    std::string activeWindowName() {
        auto out =
            testing::runOnDisplay(display.name(), "xdotool", {"getactivewindow", "getwindowname"})
                .out;
        return out.substr(0, out.find('\n'));
    }
    // Without the accessibility bus the tree gets a connection name that was never opened, which
    // Qt treats as disconnected. The X11 half is the same in both cases.
    void useTree(bool withAccessibilityBus) {
        auto windows = X11AccessibilityTree::connect(display.name());
        ASSERT_TRUE(windows);
        tree = std::make_shared<AtSpiAccessibilityTree>(
            windows, withAccessibilityBus ? *session : QDBusConnection(QStringLiteral("none")));
        Accessibility::install(tree);
    }
    // An absent tab list counts as empty, so this can be polled while the terminal is still
    // starting. A tab without a title keeps its place as an empty optional, so the size is still
    // the number of tabs.
    std::vector<std::optional<std::string>> tabTitles(const RunningApplication& app) {
        std::vector<std::optional<std::string>> titles;
        for (const AXElement& tab : Jump::frontTabs(app).value_or(std::vector<AXElement>{})) {
            titles.push_back(Jump::axString(tab, "AXTitle"));
        }
        return titles;
    }

    AppRuntime runtime;
    // Members are destroyed in reverse order, which matters here: the connection goes before the
    // bus, the window manager before its display, and the folder holding the bus socket after
    // both.
    testing::TempHome home;
    testing::VirtualDisplay display{"800x600x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::map<std::string, std::string> environment;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<QDBusConnection> session;
    std::shared_ptr<AtSpiAccessibilityTree> tree;
    pid_t terminalServer = -1;
};

TEST_F(AtSpiDesktopTest, readsPressesAndReadsTextOfTerminalTabs) {
    auto pid = terminal({"api main", "web tab"});
    ASSERT_GT(pid, 0);
    useTree(true);
    ASSERT_TRUE(tree->hasAccessibilityBus());
    RunningApplication app{pid, "Gnome-terminal", "Terminal",
                           RunningApplication::ActivationPolicy::regular};

    ASSERT_TRUE(spinUntil([&] { return tabTitles(app).size() == 2; })) << "no tab list";
    EXPECT_EQ(tabTitles(app), (std::vector<std::optional<std::string>>{"api main", "web tab"}));
    // Settles the starting state: the other tab is in front, so finding "api main" active later
    // proves that the jump switched tabs.
    ASSERT_TRUE(spinUntil([&] { return activeWindowName() == "web tab"; }));

    Session session;
    session.id = "claude:0f3a9b2c-4d5e-6f70-8192-a3b4c5d6e7f8";
    session.cwd = "/home/me/api";
    session.aiTitle = "api main";
    // Empty means the task is still running, while false means it finished without reaching the
    // tab. The two are therefore checked separately below.
    std::optional<bool> landed;
    auto landing =
        startMainTask(Jump::focusTabByTitle(session, app), [&](bool result) { landed = result; });
    ASSERT_TRUE(spinUntil([&] { return landed.has_value(); }));
    EXPECT_TRUE(*landed);
    EXPECT_TRUE(spinUntil([&] { return activeWindowName() == "api main"; })) << activeWindowName();

    // What the selected tab shows.
    std::optional<std::string> text;
    // The result is ignored on purpose. The checks after the loop judge the last text read, and so
    // can print it on failure. Focus may not be on the terminal's text area at first, and such
    // rounds are passed over.
    spinUntil([&] {
        auto focused = tree->copy(AXElement::application(pid), "AXFocusedUIElement");
        auto* element = std::get_if<AXElement>(&focused.value);
        if (!element || Jump::axString(*element, "AXRole") != "AXTextArea") {
            return false;
        }
        auto shown = tree->visibleText(*element);
        auto* screen = std::get_if<std::string>(&shown.value);
        text = screen ? std::optional<std::string>(*screen) : std::nullopt;
        return text && text->find("marker-0") != std::string::npos;
    });
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("marker-0"), std::string::npos) << *text;
    // marker-1 was printed by the tab now in the background, so its absence shows that the text
    // comes from the selected tab alone.
    EXPECT_EQ(text->find("marker-1"), std::string::npos) << *text;
}

// The wanted tab is in the middle, neither the first nor the one in front, so landing on it cannot
// come from a default choice.
TEST_F(AtSpiDesktopTest, landingBringsForwardTheTabNamedAfterTheSession) {
    auto pid = terminal({"web tab", "api main", "docs"});
    ASSERT_GT(pid, 0);
    useTree(true);
    RunningApplication app{pid, "Gnome-terminal", "Terminal",
                           RunningApplication::ActivationPolicy::regular};
    ASSERT_TRUE(spinUntil([&] { return tabTitles(app).size() == 3; })) << "no tab list";
    ASSERT_TRUE(spinUntil([&] { return activeWindowName() == "docs"; }));

    Session session;
    session.id = "claude:5b1e7c90-2a4d-4f6e-8b3c-9d0e1f2a3b4c";
    session.cwd = "/home/me/api";
    session.aiTitle = "api main";
    // Hides the fixture's map of the same name: this one belongs to the jump and has nothing to do
    // with process variables.
    auto environment = std::make_shared<Jump::Environment>();
    std::optional<JumpOutcome> outcome;
    auto landing = startMainTask(Jump::land(session, app, "Terminal", false, environment),
                                 [&](JumpOutcome result) { outcome = result; });
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, JumpOutcome{JumpOutcome::Focused{}});
    // Asks the window manager's side as well, so the reported outcome is not taken on its word.
    EXPECT_TRUE(spinUntil([&] { return activeWindowName() == "api main"; })) << activeWindowName();
}

TEST_F(AtSpiDesktopTest, withoutAnAccessibilityBusWindowsStillWork) {
    auto pid = terminal({"api main", "web tab"});
    ASSERT_GT(pid, 0);
    useTree(false);
    EXPECT_FALSE(tree->hasAccessibilityBus());
    RunningApplication app{pid, "Gnome-terminal", "Terminal",
                           RunningApplication::ActivationPolicy::regular};
    auto windows = Jump::axWindows(app);
    ASSERT_TRUE(windows);
    // Two tabs share one top-level window, so X11 alone reports one. No polling is needed, since
    // terminal() has already found that window.
    EXPECT_EQ(windows->size(), 1u);
    EXPECT_FALSE(Jump::frontTabs(app)) << "no tabs without the accessibility bus";
}

// The glance through a GNOME Terminal window that runs a tmux client: the
// window's title and tabs cannot tell the two panes apart, its screen can.
TEST_F(AtSpiDesktopTest, glanceMarksOnlyThePaneTheTerminalScreenShows) {
    // Changes the test process itself, because the code under test runs in it and must look at the
    // private display. The tmux variables are removed in case the tests were started from inside
    // tmux.
    testing::ScopedEnvironment scoped;
    scoped.unset("TMUX");
    scoped.unset("TMUX_PANE");
    scoped.set("DISPLAY", display.name());
    testing::TmuxServer server(home / "tmux", "main", "exec sleep 600");
    ASSERT_TRUE(server.isRunning());
    // Each pane prints three lines of its own and then sleeps, so the text stays put and the
    // process remains there to be looked up.
    auto one = server.newWindow(
        "printf 'pane one says hello\\nsecond line of pane one\\nthird line of pane one\\n';"
        " exec sleep 600");
    auto two = server.newWindow(
        "printf 'pane two says hi\\nsecond line of pane two\\nthird line of pane two\\n';"
        " exec sleep 600");
    // Chooses the visible window explicitly, so the test does not depend on which one tmux made
    // current when the second was created.
    server.command({"select-window", "-t", one});
    testing::RunOptions options;
    options.environment = environment;
    // tmux refuses to attach from inside another session while TMUX is set, so it must not reach
    // the terminal.
    options.unsetEnvironment = {"TMUX", "TMUX_PANE"};
    auto started =
        testing::runProgram("/usr/bin/gnome-terminal",
                            {"--window", "--title", "glance", "--", "env", "-u", "TMUX",
                             testing::tmuxProgram, "-S", server.socket(), "attach", "-t", "main"},
                            options);
    ASSERT_EQ(started.exitCode, 0) << started.err;
    // The launcher's exit code says nothing about the command in the window. One client on the
    // server shows that tmux has really attached.
    ASSERT_TRUE(spinUntil([&] {
        return TmuxControl{testing::tmuxProgram, server.socket()}.clients().size() == 1;
    }));
    useTree(true);

    SessionStore store(home / "sessions.json",
                       std::make_shared<SilenceRuleStore>(home / "silence-rules.json"));
    // Both sessions are made alike and differ only in their pane, so only the screen's content can
    // make one read and the other not.
    for (const auto& [id, pane] : {std::pair{"claude:one", one}, std::pair{"claude:two", two}}) {
        Session made;
        made.id = id;
        made.cwd = "/";
        const int agent = server.panePID(pane);
        made.terminal.ownerPID = agent;
        if (auto info = ProcessTree::info(agent)) {
            made.terminal.tty = info->terminalName();
        }
        // Read from the pane's own process, where tmux has put the variables that tie it to its
        // server and pane. If a lookup fails, the field keeps its default.
        if (auto parsed = ProcessArguments::lookup(agent)) {
            made.terminal.env = TerminalEnvironment::capture(parsed->environment);
        }
        // The session starts out working, so the event sent below ends a turn that was under way.
        made.status = SessionStatus::working();
        store.upsert(made, true, SessionStore::Admission::immediate);
        store.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                        CardEvent::Evidence::reported()),
                   id, true, currentDate());
    }
    auto isRead = [&](const std::string& id) {
        return store.sessions().at(id).readness() == Session::Readness::read;
    };

    // The screen holds the first pane's text and not the second's.
    auto front = RunningApplications::system()->frontmost();
    ASSERT_TRUE(front);
    std::optional<std::string> screen;
    // Waits for the last printed line, so that the comparisons below see the pane's whole text and
    // not a half-drawn screen.
    ASSERT_TRUE(spinUntil([&] {
        screen = GlanceMatch::Observation::read(*front, false, true).focusedScreen;
        return screen && screen->find("third line of pane one") != std::string::npos;
    })) << screen.value_or("no screen text");
    // capture-pane reads a pane's text even when no client is showing it, so the hidden pane can
    // be compared too.
    auto capture = [&](const std::string& pane) {
        return server.command({"capture-pane", "-p", "-t", pane}).out;
    };
    // Tests the text matching by itself before the watcher runs, which tells a matching failure
    // from a watching one.
    EXPECT_EQ(TerminalScreen::shows(*screen, capture(one)), true) << *screen;
    EXPECT_EQ(TerminalScreen::shows(*screen, capture(two)), false) << *screen;

    GlanceWatcher watcher(store);
    watcher.start();
    EXPECT_TRUE(spinUntil([&] { return isRead("claude:one"); }, 15000));
    // Never true, so this is three seconds of event handling in which the running watcher could
    // still wrongly mark the second session.
    spinUntil([] { return false; }, 3000);
    EXPECT_FALSE(isRead("claude:two"));
    watcher.stop();
}

// Only builds messages and sends none, so it needs neither display nor bus and runs where the
// desktop tests are skipped.
TEST(AtSpiMessages, callsHaveTheAccessibilityBusShapes) {
    auto address = AtSpiAccessibilityTree::busAddressCall();
    EXPECT_EQ(address.service(), "org.a11y.Bus");
    EXPECT_EQ(address.path(), "/org/a11y/bus");
    EXPECT_EQ(address.interface(), "org.a11y.Bus");
    EXPECT_EQ(address.member(), "GetAddress");
    auto select =
        AtSpiAccessibilityTree::selectChildCall(":1.4", "/org/a11y/atspi/accessible/5", 1);
    EXPECT_EQ(select.interface(), "org.a11y.atspi.Selection");
    EXPECT_EQ(select.member(), "SelectChild");
    ASSERT_EQ(select.arguments().size(), 1);
    // Qt derives the D-Bus signature from the argument's type. An int is sent as a 32-bit signed
    // integer, and another integer type would give the call a different signature.
    EXPECT_EQ(select.arguments().constFirst().metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(select.arguments().constFirst().toInt(), 1);
}

}  // namespace
}  // namespace brimlatch
