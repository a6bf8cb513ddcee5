/*
 * Holds the events still to be announced and hands out one announcement per call to next(). add()
 * keeps a single event per session; next() drops stale events, then removes and returns either a
 * merged burst or the most urgent event. Whatever it does not return stays for a later call.
 */
#include "Core/Store/BarAnnouncementQueue.hpp"

#include <algorithm>
#include <set>

namespace brimlatch {

void BarAnnouncementQueue::removeSession(const std::string& sessionID) {
    std::erase_if(pending_, [&](const auto& event) { return event.sessionID == sessionID; });
}

void BarAnnouncementQueue::add(const BarAnnouncementEvent& event) {
    removeSession(event.sessionID);
    pending_.push_back(event);
}

std::optional<BarAnnouncement> BarAnnouncementQueue::next(
    const std::function<bool(const BarAnnouncementEvent&)>& isCurrent) {
    // Pruning comes first so that a stale event can neither set the oldest time nor help reach the
    // count of three.
    std::erase_if(pending_, [&](const auto& event) { return !isCurrent(event); });
    if (pending_.empty())
        return std::nullopt;

    Date oldest =
        std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            return a.at < b.at;
        })->at;
    std::vector<BarAnnouncementEvent> burst;
    for (const auto& event : pending_) {
        // With events at 0, 1.5, 2.0 and 2.5 seconds, the first three merge and the last stays
        // pending.
        if (event.at.secondsSince(oldest) <= burstWindow)
            burst.push_back(event);
    }
    if (burst.size() >= 3) {
        // The ids are collected before burst is moved into the announcement.
        std::set<std::string> ids;
        for (const auto& event : burst)
            ids.insert(event.sessionID);
        std::erase_if(pending_, [&](const auto& event) { return ids.contains(event.sessionID); });
        return BarAnnouncement(std::move(burst));
    }

    // min_element keeps the first of equal elements, so a full tie goes to
    // the event earlier in the queue.
    auto chosen =
        *std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            if (a.kind != b.kind)
                return a.kind < b.kind;
            return a.at < b.at;
        });
    // chosen is a copy, so its id stays valid while the element it came from is erased.
    removeSession(chosen.sessionID);
    return BarAnnouncement({std::move(chosen)});
}

}  // namespace brimlatch
