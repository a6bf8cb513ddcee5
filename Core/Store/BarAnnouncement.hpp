// What the collapsed bar announces: the kind of need a session calls for, an
// event made from a session at a moment, and an announcement of one event or
// of several that arrived together.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentKind.hpp"
#include "Core/Coding/UUID.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct Session;

/// Ordered by urgency, the most urgent first.
enum class BarAnnouncementKind { ask = 0, question = 1, failed = 2, done = 3 };

/// The kind a session calls for now; nothing while it works, idles or ended.
std::optional<BarAnnouncementKind> barAnnouncementKind(const Session& session);
/// 0 to 3 give the cases; any other value gives nothing.
std::optional<BarAnnouncementKind> barAnnouncementKind(int rawValue);

struct BarAnnouncementEvent {
    std::string sessionID;
    BarAnnouncementKind kind = BarAnnouncementKind::done;
    std::optional<AgentBrand> brand;
    /// The folder name shown on the bar ("No folder" for an unknown one).
    std::string folder;
    /// The one-line text; absent when there is none or the bar line is off.
    std::optional<std::string> line;
    Date at;

    /// Nothing when the session calls for no announcement.
    static std::optional<BarAnnouncementEvent> make(const Session& session, Date at);

    /// Whether the event still describes what its session needs: the
    /// session exists, calls for the same kind, and is asking or has its
    /// failure or finish unread.
    bool isCurrent(const std::map<std::string, Session>& sessions) const;

    friend bool operator==(const BarAnnouncementEvent&, const BarAnnouncementEvent&) = default;
};

struct BarAnnouncement {
    /// Fresh for every announcement made.
    UUID id;
    /// Never empty; by kind, then oldest first.
    std::vector<BarAnnouncementEvent> events;

    explicit BarAnnouncement(std::vector<BarAnnouncementEvent> events);

    std::vector<std::string> sessionIDs() const;
    /// "Needs you", "Question", "Failed", "Done", or "<n> new" for several.
    std::string word() const;
    /// The folder, or the distinct folders joined with ", ".
    std::string folder() const;
    /// The distinct brands in event order; no brand counts once too.
    std::vector<std::optional<AgentBrand>> brands() const;
    /// Whether any of its events is still current.
    bool isCurrent(const std::map<std::string, Session>& sessions) const;

    friend bool operator==(const BarAnnouncement&, const BarAnnouncement&) = default;
};

}  // namespace brimlatch
