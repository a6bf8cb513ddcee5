/*
 * Reduces the sessions to one mood by testing the whole list once for each mood, the most pressing
 * first. A single session that needs an approval therefore outranks any number of working ones,
 * whatever their order. An empty list passes no test and gives resting.
 */
#include "Characters/Companions/MoodResolver.hpp"

#include <algorithm>

#include "Core/Session/Session.hpp"

namespace brimlatch::MoodResolver {
namespace {

/// A host request is an alert when it asks for an approval (or is not
/// recognised); every other request is a question.
bool hostAsksApproval(const HostPrompt& prompt) {
    if (prompt.requests.empty()) {
        return true;
    }
    // Only the first request decides: when it is a command approval, the prompt is an alert
    // whatever requests follow it.
    const auto kind = prompt.requests.front().kind();
    if (!kind) {
        return true;
    }
    switch (*kind) {
        case HostRequest::Kind::commandApproval:
        case HostRequest::Kind::fileChangeApproval:
        case HostRequest::Kind::permissionsApproval:
        case HostRequest::Kind::programPermission:
            return true;
        default:
            return false;
    }
}

bool isAlert(const Session& session) {
    if (session.status.is(SessionStatus::Case::needsPermission)) {
        return true;
    }
    const auto* host = session.status.as<SessionStatus::WaitingInHost>();
    return host && hostAsksApproval(host->prompt);
}

bool isQuestion(const Session& session) {
    if (session.status.is(SessionStatus::Case::waitingForInput)) {
        return true;
    }
    const auto* host = session.status.as<SessionStatus::WaitingInHost>();
    // The opposite of the host test in isAlert, so a session waiting in its host is always one of
    // the two and never both.
    return host && !hostAsksApproval(host->prompt);
}

}  // namespace

CharacterMood base(const std::vector<Session>& sessions) {
    const auto any = [&](auto&& test) {
        return std::any_of(sessions.begin(), sessions.end(), test);
    };
    if (any(isAlert)) {
        return CharacterMood::alert;
    }
    if (any(isQuestion)) {
        return CharacterMood::question;
    }
    if (any([](const Session& s) { return s.status.is(SessionStatus::Case::working); })) {
        return CharacterMood::active;
    }
    if (any([](const Session& s) { return s.status.is(SessionStatus::Case::failed); })) {
        return CharacterMood::failed;
    }
    return CharacterMood::resting;
}

}  // namespace brimlatch::MoodResolver
