/*
 * Decides what a session's status calls for on the bar, freezes it as an event and words an
 * announcement made of one or more events. make() copies id, folder and line at one moment, so
 * later changes to the session leave the event as it was; isCurrent() compares it with the live
 * sessions instead. The constructor sorts the events, and sessionIDs(), folder() and brands()
 * follow that order.
 */
#include "Core/Store/BarAnnouncement.hpp"

#include <algorithm>

#include "Core/Session/HostPromptApproval.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/BarLine.hpp"
#include "Core/Text/LastPathComponent.hpp"

namespace brimlatch {

std::optional<BarAnnouncementKind> barAnnouncementKind(const Session& session) {
    const auto& status = session.status;
    switch (status.kind()) {
        case SessionStatus::Case::needsPermission:
            return BarAnnouncementKind::ask;
        case SessionStatus::Case::waitingForInput:
            return BarAnnouncementKind::question;
        case SessionStatus::Case::waitingInHost:
            return isApprovalPrompt(status.as<SessionStatus::WaitingInHost>()->prompt)
                       ? BarAnnouncementKind::ask
                       : BarAnnouncementKind::question;
        // Failed and done give a kind even when already read; unlike waitingKind(), readness is
        // left to isCurrent().
        case SessionStatus::Case::failed:
            return BarAnnouncementKind::failed;
        case SessionStatus::Case::done:
            return BarAnnouncementKind::done;
        default:
            return std::nullopt;
    }
}

std::optional<BarAnnouncementKind> barAnnouncementKind(int rawValue) {
    // The check comes before the cast and its upper bound is the value of the last case, done. A
    // new case needs the bound raised, or its number gives nothing.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<BarAnnouncementKind>(rawValue);
}

std::optional<BarAnnouncementEvent> BarAnnouncementEvent::make(const Session& session, Date at) {
    auto kind = barAnnouncementKind(session);
    if (!kind)
        return std::nullopt;
    BarAnnouncementEvent event;
    event.sessionID = session.id;
    event.kind = *kind;
    event.brand = session.brand();
    // The working directory "unknown" is a marker rather than a path, so it is caught before the
    // last path component is taken.
    event.folder = session.cwd == "unknown" ? std::string("No folder")
                                            : std::string(lastPathComponent(session.cwd));
    event.line = BarLine::text(session);
    event.at = at;
    return event;
}

bool BarAnnouncementEvent::isCurrent(const std::map<std::string, Session>& sessions) const {
    auto it = sessions.find(sessionID);
    if (it == sessions.end())
        return false;
    const Session& session = it->second;
    // A session that asked for permission and has since finished now yields done instead of ask,
    // so its old event is dropped.
    if (barAnnouncementKind(session) != kind)
        return false;
    // An asking session stays current even after it was read; a failure or finish lasts only until
    // it is read.
    return session.status.isAsking() || session.readness() == Session::Readness::unread;
}

BarAnnouncement::BarAnnouncement(std::vector<BarAnnouncementEvent> events)
    : id(UUID::random()), events(std::move(events)) {
    // The parameter has the same name as the member and was moved from above, so this-> is needed
    // to sort the stored events.
    std::stable_sort(this->events.begin(), this->events.end(),
                     [](const BarAnnouncementEvent& a, const BarAnnouncementEvent& b) {
                         // Lower values are more urgent: an ask at second 5 goes before a finish
                         // at second 1, and time decides only within one kind.
                         if (a.kind != b.kind)
                             return a.kind < b.kind;
                         return a.at < b.at;
                     });
}

std::vector<std::string> BarAnnouncement::sessionIDs() const {
    std::vector<std::string> ids;
    for (const auto& event : events)
        ids.push_back(event.sessionID);
    return ids;
}

std::string BarAnnouncement::word() const {
    // Past this point there is exactly one event, which is what makes front() the right one to
    // word.
    if (events.size() != 1)
        return std::to_string(events.size()) + " new";
    switch (events.front().kind) {
        case BarAnnouncementKind::ask:
            return "Needs you";
        case BarAnnouncementKind::question:
            return "Question";
        case BarAnnouncementKind::failed:
            return "Failed";
        case BarAnnouncementKind::done:
            return "Done";
    }
    return "Done";
}

std::string BarAnnouncement::folder() const {
    if (events.size() == 1)
        return events.front().folder;
    std::vector<std::string> folders;
    for (const auto& event : events) {
        // A linear search keeps the order of first appearance, which a sorted set would lose:
        // events in api, web, api give "api, web".
        if (std::find(folders.begin(), folders.end(), event.folder) == folders.end()) {
            folders.push_back(event.folder);
        }
    }
    std::string joined;
    for (const auto& folder : folders) {
        if (!joined.empty())
            joined += ", ";
        joined += folder;
    }
    return joined;
}

std::vector<std::optional<AgentBrand>> BarAnnouncement::brands() const {
    std::vector<std::optional<AgentBrand>> result;
    for (const auto& event : events) {
        if (std::find(result.begin(), result.end(), event.brand) == result.end()) {
            result.push_back(event.brand);
        }
    }
    return result;
}

bool BarAnnouncement::isCurrent(const std::map<std::string, Session>& sessions) const {
    return std::any_of(events.begin(), events.end(), [&](const BarAnnouncementEvent& event) {
        return event.isCurrent(sessions);
    });
}

}  // namespace brimlatch
