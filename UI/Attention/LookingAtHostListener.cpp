/*
 * Builds the callbacks that pass a look at a session's host on to whoever answers for the
 * session's namespace, looked up anew at each call rather than when the callback is made.
 */
#include "UI/Attention/LookingAtHostListener.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/DecisionResolver.hpp"

namespace brimlatch {

std::function<void(const std::string&)> LookingAtHostListener::forwarding(
    std::function<LookingAtHostListener*(std::string_view sessionNamespace)> listenerFor) {
    return [listenerFor = std::move(listenerFor)](const std::string& sessionID) {
        if (!listenerFor) {
            return;
        }
        std::string_view id = sessionID;
        auto colon = id.find(':');
        // "a:b:c" gives "a", and "abc" gives "abc". The result only views `sessionID`, so
        // `listenerFor` must not keep it past the call.
        auto sessionNamespace = colon == std::string_view::npos ? id : id.substr(0, colon);
        if (auto* listener = listenerFor(sessionNamespace)) {
            listener->userIsLookingAtHost(sessionID);
        }
    };
}

std::function<void(const std::string&)> LookingAtHostListener::forwardingToResolvers() {
    return [](const std::string& sessionID) {
        auto space = ActionDispatcher::sessionNamespace(sessionID);
        if (auto resolver = ActionDispatcher::resolver(space)) {
            resolver->userIsLookingAtHost(sessionID);
        }
    };
}

}  // namespace brimlatch
