// What a card's parts reach outside the card: the session store, the jump,
// the conversation, the jump feedback, the shared Accessibility ask and the
// slots of services not built yet (Herdr places, the bridge's live state).
// Start-up installs the store; tests replace any seam and put it back with
// `reset()`. Main actor only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch {
class AccessibilityAsk;
class JumpFeedback;
class SessionStore;
struct Session;
}  // namespace brimlatch

namespace brimlatch::card::CardServices {

/// The store the cards read; none before start-up made it.
SessionStore* store();
void installStore(SessionStore* store);

/// Starts a jump to the session (the landing's own controller by default);
/// the card never waits for it.
std::function<void(const Session&)>& jump();
/// Makes or reuses the session's conversation model before its page opens.
std::function<void(const Session&)>& warmConversation();
/// Where jump failures are kept (the landing's feedback by default).
std::function<JumpFeedback*()>& jumpFeedback();
/// The Accessibility ask the cards show (the application's shared one by
/// default); the card of the session it names shows its view.
std::function<AccessibilityAsk*()>& accessibilityAsk();
/// Where the ask's view is, the address of a QML file whose root takes
/// `stage` and `lines` and signals `accepted` and `dismissed`: the panel's
/// module supplies it at start-up. Empty: the cards leave the ask out.
std::string& accessibilityAskView();

/// The Herdr place recorded for a session ("workspace · tab"); empty while
/// no Herdr service exists.
std::function<std::optional<std::string>(const std::string&)>& herdrPlace();
/// Whether the Claude Code bridge holds a live state for the session; empty
/// while no bridge exists.
std::function<bool(const std::string&)>& hasLiveBridge();
/// Opens the session's context breakdown; empty while no bridge exists.
std::function<void(const Session&)>& toggleBreakdown();
/// Whether the bridge's context breakdown is open for the session.
std::function<bool(const std::string&)>& isBreakdownOpen();

/// Fired by whoever swaps a seam whose answers change (tests): the parts read
/// their services again.
Signal<>& changed();

/// Every seam back to its default, the store uninstalled.
void reset();

}  // namespace brimlatch::card::CardServices
