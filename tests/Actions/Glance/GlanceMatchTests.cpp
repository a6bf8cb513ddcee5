// The glance's matching rules on hand-made observations: which rule decides,
// which falls through, and that two fitting candidates never make a match.
#include "Actions/Glance/GlanceMatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Glance/GlanceDwell.hpp"

namespace brimlatch {
namespace {

using GlanceMatch::ClientSurface;
using GlanceMatch::MultiplexedCandidate;
using GlanceMatch::Observation;
using GlanceMatch::seenSession;
using namespace std::chrono_literals;

// No observation here uses the default folder, so a session made without one cannot be matched by
// folder by accident.
Session session(std::string id, std::optional<std::string> tty = std::nullopt,
                std::string cwd = "/work/elsewhere", std::optional<std::string> aiTitle = {}) {
    Session made;
    made.id = std::move(id);
    made.terminal.tty = std::move(tty);
    made.cwd = std::move(cwd);
    made.aiTitle = std::move(aiTitle);
    return made;
}

// An `expected` of `std::nullopt` means the rules must refuse to choose, not that the case is left
// open.
struct MatchCase {
    const char* name;
    std::vector<Session> candidates;
    Observation observation;
    std::optional<std::string> expected;
};

Observation titled(std::string title) {
    Observation made;
    made.focusedTitle = std::move(title);
    return made;
}

// Observations carry the full device path while sessions store the short name, so `/dev/pts/4` has
// to match `pts/4`.
Observation withTTY(std::string tty, std::optional<std::string> title = {}) {
    Observation made;
    made.selectedTTY = std::move(tty);
    made.focusedTitle = std::move(title);
    return made;
}

// Cases meant for the folder rule alone pass two windows. The last resort wants exactly one, so it
// cannot supply the answer in the folder rule's place.
Observation inFolder(std::string folder, std::optional<int> tabs, std::optional<int> windows = 1) {
    Observation made;
    made.focusedDocument = std::move(folder);
    made.tabCount = tabs;
    made.windowCount = windows;
    return made;
}

// Without `tabs` the number of tabs is unknown, which is not the same as one tab: a lone candidate
// is accepted with 1 and refused with `std::nullopt`.
Observation oneWindow(std::optional<int> tabs = std::nullopt) {
    Observation made;
    made.windowCount = 1;
    made.tabCount = tabs;
    return made;
}

/// One window without a tab bar to read, of an application running
/// `terminals` terminals.
Observation untabbed(std::optional<int> terminals) {
    Observation made = oneWindow();
    made.terminalCount = terminals;
    return made;
}

// The conversation is set even when its title and project are both missing. Its presence alone
// selects the rule for this application, so a fitting window title is then ignored.
Observation claudeShowing(std::optional<std::string> title, std::optional<std::string> project,
                          std::optional<std::string> focusedTitle = {}) {
    Observation made;
    made.openConversation = ClaudeDesktopOpenConversation{std::move(title), std::move(project)};
    made.focusedTitle = std::move(focusedTitle);
    made.windowCount = 1;
    return made;
}

// As with the conversation above, a thread without a title still counts as present, and the result
// is then no match.
Observation chatGPTShowing(std::optional<std::string> title) {
    Observation made;
    made.openThread = ChatGPTOpenThread{std::move(title)};
    made.windowCount = 1;
    return made;
}

// The rules are tried in order: selected tty, window title, folder, and last a lone candidate in a
// lone window. A tty that was read always decides, even when no session has it. A title or folder
// that fits two sessions ends the search with nothing; a title that fits none passes on to the
// folder.
TEST(GlanceMatchWithoutClients, picksExactlyOneOrNone) {
    // The sessions overlap on purpose: `a` and `b` share a tty, `a` and `c` share a folder. Each
    // rule can thus be given one fitting session or two.
    const Session a = session("claude:a", "pts/3", "/work/api", "Fix the login page");
    const Session b = session("claude:b", "pts/3", "/work/web", "Tidy the build");
    const Session c = session("claude:c", "pts/4", "/work/api", "Write release notes");
    // The title `ab` is too short to be looked for inside `ab ab ab`. The first eight characters
    // after `codex:` still match as a key, in either case of letters, so `1A2B3C4D` finds this
    // session.
    const Session keyed = session("codex:1a2b3c4d-5555-6666", "pts/7", "/work/k", "ab");
    // A folder stored as `unknown` must not be paired with a project shown as `No folder`,
    // although both mean that none is known.
    const Session unknownFolder = session("claude:u", "pts/8", "unknown", "Refactor");
    // For the desktop applications the project is compared with the last part of the folder, so
    // `web` finds `/work/web`. Claude's title may contain a session's title, as `Tidy the build
    // scripts` does; ChatGPT's has to equal it apart from the case of letters.
    const MatchCase cases[] = {
        {"no candidates", {}, oneWindow(), std::nullopt},
        {"the selected tab's tty picks its session", {a, c}, withTTY("/dev/pts/4"), "claude:c"},
        {"two sessions on one tty: nothing, and no title rule after it",
         {a, b},
         withTTY("/dev/pts/3", "Fix the login page"),
         std::nullopt},
        {"a tty without its session decides too",
         {a},
         withTTY("/dev/pts/9", "Fix the login page"),
         std::nullopt},
        {"the window title holds one session's title, in any case",
         {a, b},
         titled("zsh — FIX THE LOGIN PAGE"),
         "claude:a"},
        {"a title holding two sessions' titles: nothing, the folder rule not tried",
         {a, b},
         [] {
             // The folder belongs to `a` alone and would give an answer if it were tried, so
             // getting nothing shows that the ambiguous title ended the search.
             auto o = titled("Fix the login page / Tidy the build");
             o.focusedDocument = "/work/api";
             return o;
         }(),
         std::nullopt},
        {"a two-character title never matches by containment",
         {keyed},
         titled("ab ab ab"),
         std::nullopt},
        {"but the identifier's key does",
         {a, keyed},
         titled("codex 1A2B3C4D"),
         "codex:1a2b3c4d-5555-6666"},
        {"no title match falls through to the folder",
         {a, b},
         [] {
             // `bash` fits no session title, and two windows rule out the last resort, so only the
             // folder can give `b`.
             auto o = inFolder("/work/web", 1, 2);
             o.focusedTitle = "bash";
             return o;
         }(),
         "claude:b"},
        {"two sessions in the folder: nothing", {a, c}, inFolder("/work/api", 1, 2), std::nullopt},
        {"with two tabs the folder rule is skipped and the last resort refuses",
         {a},
         inFolder("/work/api", 2),
         std::nullopt},
        {"one window whose tabs cannot be read: cannot tell", {a}, oneWindow(), std::nullopt},
        {"nor can the folder tell without them",
         {a},
         inFolder("/work/api", std::nullopt),
         std::nullopt},
        {"one window without tabs, running one terminal", {a}, untabbed(1), "claude:a"},
        {"the folder too, when the application runs one terminal",
         {a, b},
         [] {
             // With two candidates the last resort cannot answer, so the folder has to. One
             // terminal in the whole application means that no other tab can be hiding, which
             // makes up for the missing tab count.
             auto o = untabbed(1);
             o.focusedDocument = "/work/api";
             return o;
         }(),
         "claude:a"},
        {"one window without a tab bar running two terminals: a tab may hide it",
         {a},
         untabbed(2),
         std::nullopt},
        {"a tab bar read wins over the terminals counted",
         {a},
         [] {
             // Three terminals would mean a refusal if the tabs were unknown. A tab count of 1 was
             // read, so it decides and `a` is accepted.
             auto o = untabbed(3);
             o.tabCount = 1;
             return o;
         }(),
         "claude:a"},
        {"one window with one tab still counts", {a}, oneWindow(1), "claude:a"},
        {"the last resort wants one candidate", {a, b}, untabbed(1), std::nullopt},
        {"and one window",
         {a},
         [] {
             auto o = oneWindow();
             o.windowCount = 2;
             return o;
         }(),
         std::nullopt},
        {"Claude's app: the conversation titled exactly as a session",
         {a, session("claude:x", "pts/5", "/w", "Fix the login page please")},
         claudeShowing(" Fix the login page ", std::nullopt),
         "claude:a"},
        {"Claude's app: a title that contains one session's title",
         {a, b},
         claudeShowing("Tidy the build scripts", std::nullopt),
         "claude:b"},
        {"Claude's app: by project when no title fits",
         {a, b},
         claudeShowing("Something else", "web"),
         "claude:b"},
        {"Claude's app: a folder not known never matches by project",
         {unknownFolder},
         claudeShowing(std::nullopt, "No folder"),
         std::nullopt},
        {"Claude's app: only its rule counts, the window title is ignored",
         {a},
         claudeShowing(std::nullopt, std::nullopt, "Fix the login page"),
         std::nullopt},
        {"ChatGPT: the thread titled exactly as one session",
         {a, b},
         chatGPTShowing("tidy the build"),
         "claude:b"},
        {"ChatGPT: containment is not enough",
         {a},
         chatGPTShowing("Fix the login page now"),
         std::nullopt},
        {"ChatGPT: an unreadable thread gives nothing",
         {a},
         chatGPTShowing(std::nullopt),
         std::nullopt},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(seenSession(c.candidates, c.observation), c.expected) << c.name;
    }
}

// The default folder is one that no observation focuses, so a client takes part in the folder rule
// only when a case changes its `cwd`. `hostWindow` marks a client that is itself the window in
// front rather than a program in a terminal.
ClientSurface client(std::optional<std::string> tty, std::vector<std::string> shown,
                     std::optional<std::string> title = {}, bool hostWindow = false) {
    ClientSurface made;
    made.tty = std::move(tty);
    made.cwd = "/home/user";
    made.title = std::move(title);
    made.shownSessions = std::move(shown);
    made.isHostWindow = hostWindow;
    return made;
}

struct ClientCase {
    const char* name;
    std::vector<Session> candidates;
    std::vector<ClientSurface> clients;
    Observation observation;
    std::optional<std::string> expected;
};

// Sessions running directly in a terminal and multiplexer clients compete under the same rules. If
// a rule fits one of each, the result is nothing, as when `/dev/pts/3` names both `a` and a
// client. A host window showing one session is considered before the selected tty.
TEST(GlanceMatchWithClients, weighsTerminalSessionsAgainstMultiplexerClients) {
    const Session a = session("claude:a", "pts/3", "/work/api", "Fix the login page");
    const std::string paneOne = "make all\nbuilding module one\nbuilding module two\nall done\n";
    const std::string paneTwo = "cargo test\nrunning 12 tests\ntest parse ... ok\ntest result ok\n";
    // This client knows the text of two panes but shows only the first, so a match by title or by
    // last resort must give `tmux:one`.
    ClientSurface tmux = client("pts/9", {"tmux:one"}, "editor");
    tmux.paneTexts = {{"tmux:one", paneOne}, {"tmux:two", paneTwo}};
    // Shows both panes, as a split window does. Only the text on screen can single one out; the
    // last resort has to refuse.
    ClientSurface both = client("pts/9", {"tmux:one", "tmux:two"}, "editor");
    both.paneTexts = tmux.paneTexts;

    Observation screenOne = oneWindow();
    // The extra status line means the pane's text has to be found within the screen rather than
    // equal to it.
    screenOne.focusedScreen = "status\n" + paneOne;
    // Combined with `otherScreen`, the title `editor` names this client, but none of its pane's
    // lines are on the screen. The screen has the stronger say, so its only pane is ruled out and
    // the title finds nothing to show.
    ClientSurface onlyOne = client("pts/9", {"tmux:one"}, "editor");
    onlyOne.paneTexts = {{"tmux:one", paneOne}};
    Observation otherScreen = titled("editor");
    otherScreen.focusedScreen = "another program\nwith its own\noutput lines\nhere\n";

    const ClientCase cases[] = {
        {"without clients the terminal rules answer", {a}, {}, untabbed(1), "claude:a"},
        {"a Herdr window showing one session beats a selected tty",
         {a},
         {client("pts/1", {"herdr:h"}, std::nullopt, true)},
         withTTY("/dev/pts/3"),
         "herdr:h"},
        {"two Herdr windows each showing one: nothing",
         {},
         {client("pts/1", {"herdr:h"}, std::nullopt, true),
          client("pts/2", {"herdr:k"}, std::nullopt, true)},
         oneWindow(),
         std::nullopt},
        {"the selected tty names the client",
         {a},
         {client("pts/9", {"tmux:one"})},
         withTTY("/dev/pts/9"),
         "tmux:one"},
        {"the selected tty naming a session and a client: nothing",
         {a},
         {client("pts/3", {"tmux:one"})},
         withTTY("/dev/pts/3"),
         std::nullopt},
        {"the screen shows one pane", {}, {both}, screenOne, "tmux:one"},
        {"the screen shows both panes: nothing",
         {},
         {both},
         [&] {
             // Holds the full text of both panes, so each fits equally well and neither may be
             // chosen.
             auto o = oneWindow();
             o.focusedScreen = paneOne + paneTwo;
             return o;
         }(),
         std::nullopt},
        {"a pane ruled out by the screen leaves its client nothing to show by title",
         {},
         {onlyOne},
         otherScreen,
         std::nullopt},
        {"without a screen the title finds the client", {}, {tmux}, titled("editor"), "tmux:one"},
        {"a title behind the bell mark still names the client",
         {},
         {tmux},
         titled("\U0001F514 editor"),
         "tmux:one"},
        {"a title naming a session and a client: nothing",
         {a},
         {client("pts/9", {"tmux:one"}, "Fix the login page")},
         titled("Fix the login page"),
         std::nullopt},
        {"a client in the focused folder makes the folder ambiguous",
         {a},
         {[&] {
             // Moves the client into the folder of `a`. The folder then fits a session and a
             // client, where in the next case, with the client elsewhere, it gives `a`.
             auto c = client("pts/9", {"tmux:one"});
             c.cwd = "/work/api";
             return c;
         }()},
         inFolder("/work/api", 1, 2),
         std::nullopt},
        {"the folder rule picks the session when no client is there",
         {a},
         {tmux},
         inFolder("/work/api", 1, 2),
         "claude:a"},
        {"the last resort takes the one client's one pane", {}, {tmux}, untabbed(1), "tmux:one"},
        {"but not when the terminal's tabs cannot be counted",
         {},
         {tmux},
         oneWindow(),
         std::nullopt},
        {"the last resort refuses a client showing two panes",
         {},
         {both},
         untabbed(1),
         std::nullopt},
        {"the last resort refuses a session and a client", {a}, {tmux}, untabbed(1), std::nullopt},
        {"Claude's app in front: clients play no part",
         {a},
         {tmux},
         claudeShowing("Fix the login page", std::nullopt),
         "claude:a"},
    };
    // The overload with clients also has to give the plain terminal answer when the list of
    // clients is empty, which the first case checks.
    for (const ClientCase& c : cases) {
        EXPECT_EQ(seenSession(c.candidates, c.clients, c.observation), c.expected) << c.name;
    }
}

TEST(GlanceClientSurface, isTitledOnlyByItsOwnAgreedTitle) {
    // The spaces around the title are part of the test: titles are compared after trimming and
    // after a leading bell mark is removed.
    const ClientSurface surface = client("pts/1", {"t:1"}, "  build server ");
    using Tabs = std::optional<std::vector<std::string>>;
    // An empty `Tabs` means that no tab titles could be read, and the window title then decides
    // alone. When they are known, exactly one of them has to carry the client's title.
    EXPECT_TRUE(surface.isTitled("build server", Tabs{}));
    EXPECT_TRUE(surface.isTitled("\U0001F514  build server", Tabs{}));
    // The bell may be followed by a variation selector, U+FE0F, which has to go along with it or
    // the titles would differ by an invisible character.
    EXPECT_TRUE(surface.isTitled("\U0001F514\uFE0F build server", Tabs{}));
    // The whole title has to agree; beginning with the client's title is not enough.
    EXPECT_FALSE(surface.isTitled("build server 2", Tabs{}));
    EXPECT_TRUE(surface.isTitled("build server", Tabs{{"logs", "\U0001F514 build server"}}));
    EXPECT_FALSE(surface.isTitled("build server", Tabs{{"build server", "build server"}}))
        << "two tabs carry the title";
    // The window title agrees, but no tab carries it, so the known tabs overrule the window.
    EXPECT_FALSE(surface.isTitled("build server", Tabs{{"logs", ""}}));
    EXPECT_FALSE(client("pts/1", {"t:1"}).isTitled("build server", Tabs{}));
    // A blank title counts as no title, so two blank ones do not match each other.
    EXPECT_FALSE(client("pts/1", {"t:1"}, "   ").isTitled("   ", Tabs{}));
    EXPECT_EQ(ClientSurface::undecorated("  \U0001F514 \t title \n"), "title");
    // Only a leading bell is decoration; one at the end stays part of the title.
    EXPECT_EQ(ClientSurface::undecorated("title \U0001F514"), "title \U0001F514");
}

// The tty and folder are derived from the pid, so 20 gives `pts/20` and `/c20`, and a grouped
// surface reveals which client it was built from.
MultiplexedCandidate seen(std::string id, std::int64_t pid, bool shows,
                          std::optional<std::string> title, std::optional<std::string> text) {
    MultiplexedCandidate made;
    made.id = std::move(id);
    made.client.pid = pid;
    made.client.tty = "pts/" + std::to_string(pid);
    made.client.cwd = "/c" + std::to_string(pid);
    made.reading = {shows, std::move(title), std::move(text)};
    return made;
}

TEST(GlanceClientSurface, groupsCandidatesByClientProcess) {
    EXPECT_TRUE(ClientSurface::grouping({}).empty());
    // Client 20 comes first in the result because it is met first, not because of its number.
    // `t:1` occurs twice for it: the first text, `one`, is kept over `again`, and the later
    // reading that does not show it leaves it among the shown sessions.
    auto surfaces = ClientSurface::grouping({
        seen("t:1", 20, true, "shell", "one"),
        seen("t:2", 10, false, "shell", std::nullopt),
        seen("t:3", 20, false, "shell", "three"),
        seen("t:1", 20, false, "other", "again"),
        seen("t:4", 10, true, std::nullopt, "four"),
    });
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0].tty, "pts/20");
    EXPECT_EQ(surfaces[0].cwd, "/c20");
    // The readings for client 20 say `shell`, `shell` and `other`; a single different one is
    // enough to leave the surface without a title.
    EXPECT_EQ(surfaces[0].title, std::nullopt) << "its panes disagree on the title";
    EXPECT_EQ(surfaces[0].shownSessions, (std::vector<std::string>{"t:1"}));
    EXPECT_EQ(surfaces[0].paneTexts,
              (std::map<std::string, std::string>{{"t:1", "one"}, {"t:3", "three"}}));
    EXPECT_EQ(surfaces[1].title, std::nullopt) << "a pane without a title disagrees too";
    EXPECT_EQ(surfaces[1].shownSessions, (std::vector<std::string>{"t:4"}));
    // `t:2` was read without text, so it gets no entry at all rather than an empty one.
    EXPECT_EQ(surfaces[1].paneTexts, (std::map<std::string, std::string>{{"t:4", "four"}}));

    // Panes that all lack a title agree with each other, but that still leaves the surface without
    // one.
    auto agreed = ClientSurface::grouping(
        {seen("t:1", 5, false, std::nullopt, {}), seen("t:2", 5, false, std::nullopt, {})});
    ASSERT_EQ(agreed.size(), 1u);
    EXPECT_EQ(agreed[0].title, std::nullopt);
    // With the same title on both panes the surface takes it, whether or not a pane is shown.
    agreed =
        ClientSurface::grouping({seen("t:1", 5, false, "x", {}), seen("t:2", 5, true, "x", {})});
    EXPECT_EQ(agreed[0].title, "x");
}

TEST(GlanceDwellTiming, firesOnceAfterTheMatchHeldSteadily) {
    // The instants are passed in by hand, so the timing is exact and no real time goes by.
    const Instant start{};
    GlanceDwell dwell{2s, std::nullopt, {}};
    EXPECT_EQ(dwell.observe("s:1", start), std::nullopt);
    EXPECT_EQ(dwell.observe("s:1", start + 1s), std::nullopt);
    // Reaching the 2 s exactly is enough. After that the same match stays silent however long it
    // holds.
    EXPECT_EQ(dwell.observe("s:1", start + 2s), "s:1");
    EXPECT_EQ(dwell.observe("s:1", start + 3s), std::nullopt) << "fired once";
    EXPECT_EQ(dwell.observe("s:1", start + 6s), std::nullopt);

    GlanceDwell gap{2s, std::nullopt, {}};
    EXPECT_EQ(gap.observe("s:1", start), std::nullopt);
    // A moment without a match discards the time already gathered. The timing starts afresh at 2
    // s, so the match fires at 4 s and not at 2 s or 3 s.
    EXPECT_EQ(gap.observe(std::nullopt, start + 1s), std::nullopt);
    EXPECT_EQ(gap.observe("s:1", start + 2s), std::nullopt) << "the gap restarted the timing";
    EXPECT_EQ(gap.observe("s:1", start + 3s), std::nullopt);
    EXPECT_EQ(gap.observe("s:1", start + 4s), "s:1");

    GlanceDwell other{2s, std::nullopt, {}};
    EXPECT_EQ(other.observe("s:1", start), std::nullopt);
    // Another session in between has the same effect as a gap: `s:1` starts again at 2 s and fires
    // at 4 s, while `s:2` never held long enough to fire.
    EXPECT_EQ(other.observe("s:2", start + 1s), std::nullopt);
    EXPECT_EQ(other.observe("s:1", start + 2s), std::nullopt);
    EXPECT_EQ(other.observe("s:1", start + 3s), std::nullopt);
    EXPECT_EQ(other.observe("s:1", start + 4s), "s:1");
}

}  // namespace
}  // namespace brimlatch
