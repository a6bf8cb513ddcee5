// Which session the user is looking at, told from what the frontmost
// application shows: its selected terminal tab, its focused window's title
// and folder, its tabs, the conversation a desktop app shows, and, for
// sessions inside multiplexers, the terminal windows that show their panes
// and the text on screen.
//
// The matching is shy: a rule that can pick a session needs exactly one
// fitting candidate. Two mean no match, never a guess, and the earlier,
// more precise rules end the search even when they find nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Actions/Desktop/ClaudeDesktopSidebar.hpp"
#include "Actions/Desktop/DesktopHostJump.hpp"
#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::GlanceMatch {

/// What the frontmost application shows; a part that cannot be read is
/// absent and turns off the rules that need it.
struct Observation {
    /// Terminal's selected tab's device ("/dev/…"), through AppleScript.
    std::optional<std::string> selectedTTY;
    std::optional<std::string> focusedTitle;
    /// The folder the focused window shows.
    std::optional<std::string> focusedDocument;
    std::optional<int> windowCount;
    /// The front window's tabs; absent without a tab bar that could be read.
    std::optional<int> tabCount;
    /// The terminals the application runs, one per tab or split, counted
    /// from its processes; absent when they cannot be counted. Without a tab
    /// bar, one terminal is what tells that the window shows nothing else.
    std::optional<int> terminalCount;
    /// Present exactly when Claude's desktop app is in front.
    std::optional<ClaudeDesktopOpenConversation> openConversation;
    /// Present exactly when the ChatGPT desktop app is in front.
    std::optional<ChatGPTOpenThread> openThread;
    /// The front window's tab titles in order, "" where one cannot be read.
    std::optional<std::vector<std::string>> tabTitles;
    /// The focused terminal's visible text, read only on request.
    std::optional<std::string> focusedScreen;

    /// Reads the application. Terminal's selected tab is asked only
    /// `allowingAppleScript`, the screen text only when `readingScreen`;
    /// without Accessibility nothing more is read. Main actor; synchronous
    /// reads, each bounded by the messaging time-out.
    static Observation read(const RunningApplication& app, bool allowingAppleScript,
                            bool readingScreen);

    friend bool operator==(const Observation&, const Observation&) = default;
};

/// A session inside a multiplexer, as one terminal client shows it.
struct MultiplexedCandidate {
    std::string id;
    /// The terminal client through which the session's pane is reached.
    TerminalSurface client;
    MultiplexerView::Reading reading;
    /// The last layer is a Herdr core pane: the client is a Herdr window.
    bool isHostWindow = false;
    friend bool operator==(const MultiplexedCandidate&, const MultiplexedCandidate&) = default;
};

/// One terminal window that shows multiplexer panes of candidate sessions.
struct ClientSurface {
    std::optional<std::string> tty;
    std::string cwd;
    /// The window title its panes give it, when they all agree.
    std::optional<std::string> title;
    /// The candidates whose pane it shows now, in candidate order.
    std::vector<std::string> shownSessions;
    /// Each candidate's visible pane text.
    std::map<std::string, std::string> paneTexts;
    bool isHostWindow = false;

    /// One surface per client process, in the order of first appearance.
    static std::vector<ClientSurface> grouping(const std::vector<MultiplexedCandidate>& candidates);
    /// Whether this is the focused window titled `title`: its own title,
    /// bell mark aside, and, with tabs, exactly one tab so titled.
    bool isTitled(std::string_view title,
                  const std::optional<std::vector<std::string>>& tabTitles) const;
    /// Trimmed, with a leading bell mark and the blanks after it removed.
    static std::string undecorated(std::string_view title);

    friend bool operator==(const ClientSurface&, const ClientSurface&) = default;
};

/// The candidate whose terminal tab, window or desktop conversation the
/// frontmost application shows itself.
std::optional<std::string> seenSession(const std::vector<Session>& candidates,
                                       const Observation& observation);
/// The same, with the sessions inside multiplexers seen through `clients`.
std::optional<std::string> seenSession(const std::vector<Session>& candidates,
                                       const std::vector<ClientSurface>& clients,
                                       const Observation& observation);

}  // namespace brimlatch::GlanceMatch
