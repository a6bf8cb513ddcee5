/*
 * Words a link problem as one line for the user, naming the machine when the problem concerns one.
 */
#include "Core/Session/HostLinkState.hpp"

namespace brimlatch {

std::string HostLinkProblem::message() const {
    if (const auto* p = std::get_if<MachineReconnecting>(&value)) {
        return "Reconnecting to " + p->machine + "; this is what it last showed";
    }
    if (const auto* p = std::get_if<MachineUnreachable>(&value)) {
        return "Can't reach " + p->machine + "; this is what it last showed";
    }
    // Both machine alternatives have returned by now, so the variant must hold Simple. A new
    // alternative without its own branch above would make std::get throw std::bad_variant_access.
    switch (std::get<Simple>(value)) {
        case Simple::unreachable:
            return "Can't reach ChatGPT to see whether it's waiting for you";
        case Simple::notShared:
            return "ChatGPT hasn't shared this conversation's state yet";
        case Simple::reconnecting:
            return "Reconnecting to ChatGPT to see whether it's waiting for you";
        case Simple::unsupportedVersion:
            return "This ChatGPT version isn't supported yet, so its prompts can't be seen";
    }
    return {};
}

}  // namespace brimlatch
