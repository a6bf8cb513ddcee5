/*
 * Derives the collapsed strip's dashes, texts and change key from the sessions, without keeping
 * state. isWaitingOnUser is the shared test behind both a dash's opacity and the count in the
 * accessibility label, so the two agree.
 */
#include "UI/Edge/EdgeStripContent.hpp"

#include <algorithm>

namespace brimlatch::EdgeStripContent {

namespace {

bool isUnread(const Session& session) {
    return session.readness() == Session::Readness::unread;
}

}  // namespace

bool isWaitingOnUser(const Session& session) {
    return session.status.isAsking() || isUnread(session);
}

ThinStrip thinStrip(const std::vector<Session>& sessions) {
    // Capped before the cast, so that the narrowing to int can't overflow.
    const int count = static_cast<int>(std::min<std::size_t>(sessions.size(), 1'000'000'000));
    const bool overflows = count > dashLimit;
    // On overflow one dash gives up its place to the dots: 12 sessions give 12 dashes, while 13
    // give 11 dashes and `more` = 2.
    const int shown = overflows ? dashLimit - 1 : count;
    ThinStrip strip;
    for (int index = 0; index < shown; ++index) {
        const auto& session = sessions[static_cast<std::size_t>(index)];
        strip.dashes.push_back({session.id, isWaitingOnUser(session) ? 1.0 : 0.6});
    }
    if (overflows) {
        strip.more = count - shown;
    }
    return strip;
}

std::string moreLabel(int more) {
    return "and " + std::to_string(more) + " more";
}

std::string foldedText(int folded) {
    return "+" + std::to_string(folded);
}

std::string foldedLabel(int folded) {
    return std::to_string(folded) + " more agents";
}

// A waiting mark without a kind gets the white icon but no count.
MarkLook markLook(const EdgeStripLayout::Mark& mark) {
    const bool waits = mark.waiting > 0;
    return {mark.height(), waits, waits && mark.kind.has_value()};
}

std::vector<std::string> dimKey(const std::vector<Session>& sessions, const StateWords& words,
                                const EdgeStripLayout::Content& content) {
    std::vector<std::string> key;
    key.reserve(sessions.size() + 2);
    for (const auto& session : sessions) {
        const bool doneUnread = session.status.is(SessionStatus::Case::done) && isUnread(session);
        // An empty `words` function would throw if called, so it counts as no words. An entry
        // reads like "a1|Needs you|false"; entries follow session order, so a reordering changes
        // the key as well.
        key.push_back(session.id + "|" + (words ? words(session).value_or("") : std::string()) +
                      "|" + (doneUnread ? "true" : "false"));
    }
    key.emplace_back(content.isSnoozed ? "true" : "false");
    key.emplace_back(content.hasCompanion ? "true" : "false");
    return key;
}

std::string accessibilityLabel(const std::vector<Session>& sessions) {
    const auto waiting = std::count_if(sessions.begin(), sessions.end(), isWaitingOnUser);
    // Anyone waiting takes precedence over the total.
    if (waiting > 0) {
        return "Brimlatch, " + std::to_string(waiting) + " waiting on you";
    }
    return "Brimlatch, " + std::to_string(sessions.size()) + " sessions";
}

}  // namespace brimlatch::EdgeStripContent
