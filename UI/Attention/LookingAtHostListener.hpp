// Told when the user looks at a waiting session in the application that hosts
// it (its terminal tab, its multiplexer pane) rather than in the notch: the
// one who holds the session's request may hand it back to the agent, which
// then asks in its own window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brimlatch {

class LookingAtHostListener {
  public:
    virtual ~LookingAtHostListener() = default;
    virtual void userIsLookingAtHost(const std::string& sessionID) = 0;

    /// A callback that finds the listener for the session's namespace (the
    /// identifier up to its first ":", or all of it) with `listenerFor` and
    /// tells it, with the full identifier. Nothing happens when none answers
    /// for that namespace.
    static std::function<void(const std::string&)> forwarding(
        std::function<LookingAtHostListener*(std::string_view sessionNamespace)> listenerFor);
    /// The same, telling the answer resolver registered with the answer
    /// dispatcher for the session's namespace: the one who holds its requests.
    static std::function<void(const std::string&)> forwardingToResolvers();
};

}  // namespace brimlatch
