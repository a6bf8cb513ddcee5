// The matching rules, in their order: some decide on finding nothing, others
// fall through to the next.
#include "Actions/Glance/GlanceMatch.hpp"

#include <algorithm>
#include <set>

#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Glance/TerminalScreen.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::GlanceMatch {

namespace {

constexpr char32_t bell = U'\U0001F514';

std::string trimmed(std::string_view text) {
    return std::string(unicode::trimmedWhitespaceAndNewlines(text));
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part is refused first, because find would report it at position 0 and so make it
    // fit every text.
    return !part.empty() &&
           unicode::lowercased(text).find(unicode::lowercased(part)) != std::string::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return unicode::lowercased(a) == unicode::lowercased(b);
}

// The session keeps its device without the directory, so "ttys003" passes for a selected
// "/dev/ttys003". A session without a device does not pass.
bool passesTTY(const Session& session, const std::string& selectedTTY) {
    return session.terminal.tty && "/dev/" + *session.terminal.tty == selectedTTY;
}

/// The session's own title, or the short key of its identifier, in `text`.
bool passesTitle(const Session& session, std::string_view text) {
    if (session.aiTitle) {
        std::string title = trimmed(*session.aiTitle);
        // A title of one or two graphemes turns up inside unrelated text too easily: "Go" would
        // fit a window titled "Google". Such a session can still pass by its identifier's key
        // below.
        if (graphemes::count(title) >= 3 && containsIgnoringCase(text, title)) {
            return true;
        }
    }
    auto key = JumpController::sessionIDKey(session.id);
    return key && containsIgnoringCase(text, *key);
}

// Equality needs no minimum length, so a two-letter title that passesTitle ignores can match here.
// The identifier's key plays no part.
bool passesExactTitle(const Session& session, std::string_view text) {
    return session.aiTitle && equalsIgnoringCase(trimmed(*session.aiTitle), text);
}

// The result points into `candidates`, so that vector must outlive it and must not be changed
// while the pointers are in use.
template <class Test>
std::vector<const Session*> passing(const std::vector<Session>& candidates, Test test) {
    std::vector<const Session*> found;
    for (const Session& session : candidates) {
        if (test(session)) {
            found.push_back(&session);
        }
    }
    return found;
}

// Two hits give the same empty answer as none. A caller that wants a later rule to run when
// nothing fits must therefore test the list for emptiness before calling this.
std::optional<std::string> onlyOne(const std::vector<const Session*>& found) {
    return found.size() == 1 ? std::optional<std::string>(found.front()->id) : std::nullopt;
}

/// The front window is known to show a single terminal: its tab bar holds
/// fewer than two tabs or, with no tab bar read, the application runs one
/// terminal. A tab count nobody could read is "cannot tell", never "few":
/// a terminal whose tabs are not published may hide the session in one.
bool fewTabs(const Observation& observation) {
    // The tab count is consulted first and settles the matter: two tabs fail even when
    // terminalCount is 1. With both counts absent the comparison below is false, since an empty
    // optional does not equal 1.
    if (observation.tabCount) {
        return *observation.tabCount < 2;
    }
    return observation.terminalCount == 1;
}

/// What Claude's desktop app shows: by the conversation's title, exactly
/// then contained, then by its project's folder name.
std::optional<std::string> claudeDesktopSession(const std::vector<Session>& candidates,
                                                const ClaudeDesktopOpenConversation& pane) {
    if (pane.title) {
        std::string title = trimmed(*pane.title);
        if (!title.empty()) {
            // Exact titles are settled before contained ones, or a longer title would be ambiguous
            // with its own beginning. With the pane showing "Fix login tests" and sessions titled
            // "Fix login tests" and "Fix login", both are contained but one is exact, and that one
            // is returned. Two exact hits end the search with nothing.
            auto exact =
                passing(candidates, [&](const Session& s) { return passesExactTitle(s, title); });
            if (!exact.empty()) {
                return onlyOne(exact);
            }
            auto contained =
                passing(candidates, [&](const Session& s) { return passesTitle(s, title); });
            if (!contained.empty()) {
                return onlyOne(contained);
            }
        }
    }
    if (!pane.project) {
        return std::nullopt;
    }
    // Reached when the pane's title is absent, blank or fits no candidate. A session whose folder
    // is recorded as "unknown" is left out, so that the word is not compared with a project's
    // name.
    return onlyOne(passing(candidates, [&](const Session& s) {
        return s.cwd != "unknown" && s.projectName() == *pane.project;
    }));
}

/// Exactly one session or client between the two lists, else nothing.
std::optional<std::string> one(const std::vector<const Session*>& candidates,
                               const std::vector<const ClientSurface*>& clients) {
    // Sessions and clients are counted together because either could be what the window shows: one
    // of each makes two, and so no answer.
    if (candidates.size() + clients.size() != 1) {
        return std::nullopt;
    }
    if (!candidates.empty()) {
        return candidates.front()->id;
    }
    // The right client is not yet the right session. If it shows two candidates, or has none left
    // after the screen text ruled them out, nothing tells which one is seen.
    const auto& shown = clients.front()->shownSessions;
    return shown.size() == 1 ? std::optional<std::string>(shown.front()) : std::nullopt;
}

std::vector<const ClientSurface*> all(const std::vector<ClientSurface>& clients) {
    std::vector<const ClientSurface*> every;
    for (const ClientSurface& client : clients) {
        every.push_back(&client);
    }
    return every;
}

std::vector<const Session*> all(const std::vector<Session>& candidates) {
    return passing(candidates, [](const Session&) { return true; });
}

}  // namespace

// The rules run from the most precise to the weakest. A selected tab, an open conversation or an
// open thread returns whatever it finds, even nothing. A focused title or folder falls through
// when no candidate fits, but stops the search when several do, so that a weaker rule cannot
// choose between them.
std::optional<std::string> seenSession(const std::vector<Session>& candidates,
                                       const Observation& observation) {
    if (candidates.empty()) {
        return std::nullopt;
    }
    if (observation.selectedTTY) {
        return onlyOne(passing(
            candidates, [&](const Session& s) { return passesTTY(s, *observation.selectedTTY); }));
    }
    if (observation.openConversation) {
        return claudeDesktopSession(candidates, *observation.openConversation);
    }
    if (observation.openThread) {
        const auto& title = observation.openThread->title;
        if (!title) {
            return std::nullopt;
        }
        return onlyOne(
            passing(candidates, [&](const Session& s) { return passesExactTitle(s, *title); }));
    }
    if (observation.focusedTitle) {
        auto found = passing(candidates, [&](const Session& s) {
            return passesTitle(s, *observation.focusedTitle);
        });
        if (!found.empty()) {
            return onlyOne(found);
        }
    }
    if (observation.focusedDocument && fewTabs(observation)) {
        auto found = passing(
            candidates, [&](const Session& s) { return s.cwd == *observation.focusedDocument; });
        if (!found.empty()) {
            return onlyOne(found);
        }
    }
    // Nothing read from the window names the session here, so the answer rests on there being no
    // alternative: one window, one terminal, one candidate. A window count that could not be read
    // does not equal 1 and turns the rule off.
    if (observation.windowCount == 1 && candidates.size() == 1 && fewTabs(observation)) {
        return candidates.front().id;
    }
    return std::nullopt;
}

std::optional<std::string> seenSession(const std::vector<Session>& candidates,
                                       const std::vector<ClientSurface>& givenClients,
                                       const Observation& observation) {
    // With no clients to weigh, or with a desktop app's conversation or thread in front, the panes
    // of multiplexers have no say and the rules for direct sessions decide alone.
    if (givenClients.empty() || observation.openConversation || observation.openThread) {
        return seenSession(candidates, observation);
    }
    // One host window among the clients is enough to make this branch decide alone: direct
    // candidates, titles and screen text are not consulted. Clients of other kinds are skipped,
    // and two host windows showing one session each give no answer.
    if (std::any_of(givenClients.begin(), givenClients.end(),
                    [](const ClientSurface& c) { return c.isHostWindow; })) {
        std::vector<std::string> collected;
        for (const ClientSurface& client : givenClients) {
            if (client.isHostWindow && client.shownSessions.size() == 1) {
                collected.push_back(client.shownSessions.front());
            }
        }
        return collected.size() == 1 ? std::optional<std::string>(collected.front()) : std::nullopt;
    }
    if (observation.selectedTTY) {
        const std::string& selected = *observation.selectedTTY;
        std::vector<const ClientSurface*> clients;
        for (const ClientSurface& client : givenClients) {
            if (client.tty && "/dev/" + *client.tty == selected) {
                clients.push_back(&client);
            }
        }
        // The selected device may belong to a direct session or to a multiplexer's client, which
        // then answers with the single session it shows. Returning here even with nothing keeps
        // the weaker rules from contradicting a tab that is known exactly.
        return one(passing(candidates, [&](const Session& s) { return passesTTY(s, selected); }),
                   clients);
    }
    // Works on a copy, because the screen text below may strike sessions from shownSessions and
    // the caller's list is const.
    std::vector<ClientSurface> clients = givenClients;
    if (observation.focusedScreen) {
        std::vector<std::string> shown;
        std::set<std::string> ruledOut;
        for (const ClientSurface& client : clients) {
            for (const auto& [id, text] : client.paneTexts) {
                // Just a definite answer counts. A pane for which the result is neither true nor
                // false is neither collected nor ruled out, so it stays available to the title and
                // window rules.
                auto answer = TerminalScreen::shows(*observation.focusedScreen, text);
                if (answer == true) {
                    shown.push_back(id);
                } else if (answer == false) {
                    ruledOut.insert(id);
                }
            }
        }
        if (shown.size() == 1) {
            return shown.front();
        }
        if (shown.size() > 1) {
            return std::nullopt;
        }
        // Ruling out can make a client unambiguous: one showing A and B, with B ruled out, lets
        // one() answer A if a later rule picks that client. A client left with no sessions still
        // counts as a surface in one(), and picking it gives nothing.
        for (ClientSurface& client : clients) {
            std::erase_if(client.shownSessions,
                          [&](const std::string& id) { return ruledOut.contains(id); });
        }
    }
    if (observation.focusedTitle) {
        const std::string& title = *observation.focusedTitle;
        // The two lists use different tests: a direct session's title may be a part of the
        // window's title, while a client's must equal it once the bell mark is gone. A single fit
        // in either list ends the search, whether or not one() can then name a session.
        auto titled = passing(candidates, [&](const Session& s) { return passesTitle(s, title); });
        std::vector<const ClientSurface*> titledClients;
        for (const ClientSurface& client : clients) {
            if (client.isTitled(title, observation.tabTitles)) {
                titledClients.push_back(&client);
            }
        }
        if (!titled.empty() || !titledClients.empty()) {
            return one(titled, titledClients);
        }
    }
    if (observation.focusedDocument && fewTabs(observation)) {
        const std::string& folder = *observation.focusedDocument;
        auto found = passing(candidates, [&](const Session& s) { return s.cwd == folder; });
        if (!found.empty()) {
            // A multiplexer client in the same folder makes the folder ambiguous.
            if (std::any_of(clients.begin(), clients.end(),
                            [&](const ClientSurface& c) { return c.cwd == folder; })) {
                return std::nullopt;
            }
            return onlyOne(found);
        }
    }
    // The one window holds one terminal, so a lone session or client must be what it shows. A
    // direct session beside a client adds up to two and gives nothing.
    if (observation.windowCount == 1 && fewTabs(observation)) {
        return one(all(candidates), all(clients));
    }
    return std::nullopt;
}

std::vector<ClientSurface> ClientSurface::grouping(
    const std::vector<MultiplexedCandidate>& candidates) {
    // The map sorts by process identifier, so the order of first appearance is kept apart.
    // Candidates with client pids 90, 12, 90 give a surface for 90 with two members, then one for
    // 12.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::vector<const MultiplexedCandidate*>> groups;
    for (const MultiplexedCandidate& candidate : candidates) {
        auto& group = groups[candidate.client.pid];
        if (group.empty()) {
            order.push_back(candidate.client.pid);
        }
        group.push_back(&candidate);
    }
    std::vector<ClientSurface> surfaces;
    for (std::int64_t pid : order) {
        const auto& members = groups[pid];
        // Members of a group share one client process, so the first one supplies the device,
        // folder and window kind for the whole surface.
        const MultiplexedCandidate& first = *members.front();
        ClientSurface surface;
        surface.tty = first.client.tty;
        surface.cwd = first.client.cwd;
        surface.isHostWindow = first.isHostWindow;
        // Absent titles are compared too: a pane without a title beside one titled "api" is a
        // disagreement. The surface then has no title, and isTitled refuses it.
        bool agreed = std::all_of(members.begin(), members.end(), [&](const auto* member) {
            return member->reading.title == first.reading.title;
        });
        surface.title = agreed ? first.reading.title : std::nullopt;
        for (const MultiplexedCandidate* member : members) {
            if (member->reading.showsSession) {
                surface.shownSessions.push_back(member->id);
            }
            if (member->reading.paneText) {
                surface.paneTexts.emplace(member->id, *member->reading.paneText);
            }
        }
        surfaces.push_back(std::move(surface));
    }
    return surfaces;
}

std::string ClientSurface::undecorated(std::string_view title) {
    std::string text = trimmed(title);
    if (!text.empty() && unicode::decode(text, 0).value == bell) {
        // The whole first grapheme is cut rather than the bell's code point alone, so a variation
        // selector attached to it goes as well. The second trim removes the blank that followed:
        // "🔔 api" becomes "api".
        auto characters = graphemes::characters(text);
        return trimmed(std::string_view(text).substr(characters.front().size()));
    }
    return text;
}

bool ClientSurface::isTitled(std::string_view focusedTitle,
                             const std::optional<std::vector<std::string>>& tabTitles) const {
    if (!title) {
        return false;
    }
    std::string own = trimmed(*title);
    // An empty title is refused because it would equal that of any untitled window.
    if (own.empty() || undecorated(focusedTitle) != own) {
        return false;
    }
    if (!tabTitles) {
        return true;
    }
    // The title must single out one tab: with tabs "api" and "🔔 api" the count is 2 and the answer
    // is no. Tabs that could not be read are "" and cannot equal `own`, which is not empty here.
    return std::count_if(tabTitles->begin(), tabTitles->end(),
                         [&](const std::string& tab) { return undecorated(tab) == own; }) == 1;
}

}  // namespace brimlatch::GlanceMatch
