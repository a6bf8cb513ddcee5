/*
 * Brings one session's conversation up in Claude's app by driving its Accessibility tree. `land`
 * keeps a strict order: check trust, expose the tree, wait for a sidebar, switch to Code mode if
 * it is off, read and choose a row, press it, then poll until the pane shows it. The tree is read
 * again after waits and presses instead of reusing earlier results, since the app redraws in its
 * own time. `focus` runs the same landing and keeps only whether it succeeded.
 */
#include "Actions/Desktop/ClaudeDesktopFocusStrategy.hpp"

#include "Actions/Desktop/ClaudeDesktopAX.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

JumpOutcome failed(JumpFailure::Case failure) {
    return {JumpFailure{std::move(failure)}};
}

std::string describe(const std::vector<ClaudeDesktopSidebarRow>& rows) {
    std::string text = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row without a project prints a question mark, for example ['Fix login' in api, 'Docs'
        // in ?].
        text += (i ? ", '" : "'") + rows[i].title + "' in " + rows[i].project.value_or("?");
    }
    return text + "]";
}

std::string describe(const ClaudeDesktopRowChoice& choice) {
    switch (choice.kind) {
        case ClaudeDesktopRowChoice::Kind::row:
            return "row " + std::to_string(choice.index);
        case ClaudeDesktopRowChoice::Kind::ambiguous:
            return "ambiguous";
        case ClaudeDesktopRowChoice::Kind::notFound:
            return "notFound";
    }
    return "?";
}

/// The window's sidebar, read afresh.
std::optional<AXElement> readSidebar(std::int32_t pid) {
    auto front = ClaudeDesktopAX::window(pid);
    return front ? ClaudeDesktopAX::sidebar(*front) : std::nullopt;
}

}  // namespace

MainTask<JumpOutcome> ClaudeDesktopFocusStrategy::land(Session session,
                                                       RunningApplication app) const {
    const std::string name = app.localizedName.value_or("Claude");
    const std::int32_t pid = app.pid;
    if (!Accessibility::tree().isTrusted()) {
        co_return failed(JumpFailure::NeedsAccessibility{name});
    }
    ClaudeDesktopAX::enableTree(pid);

    auto sidebar = readSidebar(pid);
    // One read has already happened, so this adds up to ten more, 100 ms apart: about a second of
    // sleeping on top of the reads themselves.
    for (int retry = 0; !sidebar && retry < sidebarRetries; ++retry) {
        co_await sleepFor(pollInterval);
        sidebar = readSidebar(pid);
    }
    if (!sidebar) {
        co_return failed(JumpFailure::SurfaceNotFound{name});
    }

    // A missing button is not an error: the landing goes on with whatever rows the sidebar has.
    // Running out of polls does not fail either, as the row choice below decides.
    if (auto code = ClaudeDesktopAX::codeMode(*sidebar); code && !code->selected) {
        Accessibility::tree().perform(code->button, "AXPress");
        for (int poll = 0; poll < codeModePolls; ++poll) {
            co_await sleepFor(pollInterval);
            auto again = readSidebar(pid);
            auto button = again ? ClaudeDesktopAX::codeMode(*again) : std::nullopt;
            if (button && button->selected) {
                break;
            }
        }
    }

    // The sidebar held so far may predate the mode switch, so its rows could be the wrong list.
    sidebar = readSidebar(pid);
    if (!sidebar) {
        co_return failed(JumpFailure::SurfaceNotFound{name});
    }
    auto found = ClaudeDesktopAX::sessionRows(*sidebar);
    // `rows` keeps the order of `found`, so one index serves both: the row for comparing and the
    // live element for pressing.
    std::vector<ClaudeDesktopSidebarRow> rows;
    for (const auto& entry : found) {
        rows.push_back(entry.row);
    }
    std::optional<std::string> folder;
    // Without a known folder the key stays empty, and the project match then answers notFound.
    if (session.cwd != "unknown") {
        folder = session.projectName();
    }
    auto choice = ClaudeDesktopRowChoice::pick(rows, session.aiTitle, recordTitle, folder);
    // Ambiguous and notFound carry index -1, so nothing past this check may index `rows` without
    // it.
    if (choice.kind != ClaudeDesktopRowChoice::Kind::row || choice.index < 0 ||
        choice.index >= static_cast<int>(rows.size())) {
        diagnostic("claude.app: " + describe(choice) + " for aiTitle=" +
                   session.aiTitle.value_or("nil") + " record=" + recordTitle.value_or("nil") +
                   " folder=" + session.projectName() + " among " + describe(rows));
        co_return failed(JumpFailure::SurfaceNotFound{name});
    }
    const ClaudeDesktopSidebarRow& row = rows[static_cast<std::size_t>(choice.index)];
    // The count includes the row itself, so 1 means no other row shares its project. With projects
    // api, api and web, only the web row may be recognised by project alone.
    bool projectNamesOneRow =
        row.project && std::count_if(rows.begin(), rows.end(), [&](const auto& other) {
                           return other.project == row.project;
                       }) == 1;
    // When the pane already shows the row, the landing succeeds without a press.
    if (ClaudeDesktopAX::openConversation(pid).shows(row, projectNamesOneRow)) {
        co_return JumpOutcome{JumpOutcome::Focused{}};
    }
    AXError pressed = Accessibility::tree().perform(
        found[static_cast<std::size_t>(choice.index)].element, "AXPress");
    if (pressed != AXError::success) {
        diagnostic("claude.app: row '" + row.title + "' refused the press");
        co_return failed(JumpFailure::SurfaceNotFound{name});
    }
    ClaudeDesktopOpenConversation shown;
    // An accepted press does not prove the pane switched, so only a matching pane counts as
    // success. Forty polls allow about four seconds of sleeping.
    for (int poll = 0; poll < panePolls; ++poll) {
        co_await sleepFor(pollInterval);
        shown = ClaudeDesktopAX::openConversation(pid);
        if (shown.shows(row, projectNamesOneRow)) {
            diagnostic("claude.app: opened '" + row.title + "'");
            co_return JumpOutcome{JumpOutcome::Focused{}};
        }
    }
    diagnostic("claude.app: pressed '" + row.title + "' but the pane still shows " +
               shown.title.value_or("nothing") + " in " + shown.project.value_or("?"));
    co_return failed(JumpFailure::SurfaceNotFound{name});
}

// Missing permission and a row that could not be opened both become false here; callers that need
// the reason must use `land`.
MainTask<bool> ClaudeDesktopFocusStrategy::focus(Session session, RunningApplication app) const {
    auto landing = land(std::move(session), std::move(app));
    JumpOutcome outcome = co_await landing;
    co_return std::holds_alternative<JumpOutcome::Focused>(outcome.value);
}

}  // namespace brimlatch
