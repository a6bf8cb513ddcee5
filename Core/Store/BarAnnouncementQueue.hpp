// The events one screen's bar has yet to announce: at most one per session,
// the newest kept. Three or more that arrive within two seconds of the oldest
// play as one merged announcement; otherwise the most urgent plays first.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Core/Store/BarAnnouncement.hpp"

namespace brimlatch {

class BarAnnouncementQueue {
  public:
    /// Events this close to the oldest pending one (inclusive) arrive together.
    static constexpr double burstWindow = 2.0;

    const std::vector<BarAnnouncementEvent>& pending() const { return pending_; }

    /// Replaces the session's waiting event, if any, and puts this one last.
    void add(const BarAnnouncementEvent& event);
    /// Drops events that stopped being current, then takes the next
    /// announcement; nothing when none is left.
    std::optional<BarAnnouncement> next(
        const std::function<bool(const BarAnnouncementEvent&)>& isCurrent);

  private:
    void removeSession(const std::string& sessionID);

    std::vector<BarAnnouncementEvent> pending_;
};

}  // namespace brimlatch
