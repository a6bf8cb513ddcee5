/*
 * Turns each kind of jump failure into its one user-facing sentence. The failure's variant is
 * visited with a function object that has one overload per case, and the overloads build their
 * text from the names the case carries. Multiplexer names come from a single helper, so they read
 * the same in every sentence.
 */
#include "Actions/Jump/JumpFailure.hpp"

namespace brimlatch {

namespace {

std::string multiplexerName(MultiplexerKind kind) {
    switch (kind) {
        case MultiplexerKind::tmux:
            return "tmux";
        case MultiplexerKind::herdr:
            return "herdr";
        case MultiplexerKind::herdrCore:
            return "Herdr";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each named
    // kind.
    return "tmux";
}

// A new case in the variant needs an overload here, or the visit in message does not compile.
struct Message {
    std::string operator()(const JumpFailure::TerminalQuit& c) const {
        return c.app + " is not running any more";
    }
    std::string operator()(const JumpFailure::DidNotActivate& c) const {
        return c.app + " would not come to the front";
    }
    // The desktop's permission for reading other applications' windows; on
    // this system it keeps its long-standing name.
    std::string operator()(const JumpFailure::NeedsAccessibility& c) const {
        return c.app + " is in front, but picking its tab needs Accessibility";
    }
    std::string operator()(const JumpFailure::SurfaceNotFound& c) const {
        return c.app + " is in front, but this session's tab was not found";
    }
    std::string operator()(const JumpFailure::PaneNotFound& c) const {
        const std::string name = multiplexerName(c.multiplexer);
        // Avoids naming the same program twice. With app "Herdr" and kind herdrCore the sentence
        // says "it did not show"; with another terminal in front it names both. The comparison is
        // case-sensitive, so "Herdr" and "herdr" count as different.
        if (c.app == name) {
            return c.app + " is in front, but it did not show this session's pane";
        }
        return c.app + " is in front, but " + name + " did not show this session's pane";
    }
    std::string operator()(const JumpFailure::NotShownInHerdr& c) const {
        std::string text = "No Herdr window is showing this session";
        // The address is optional detail, and the sentence is complete without it.
        if (c.address) {
            text += " (" + *c.address + ")";
        }
        return text;
    }
    std::string operator()(const JumpFailure::RequestMovedToHost& c) const {
        return "This request moved to " + c.app;
    }
    std::string operator()(const JumpFailure::RunsOnAnotherMachine& c) const {
        return "This session runs on " + c.machine + "; its terminal is there, not on this Mac";
    }
    std::string operator()(const JumpFailure::NoTerminalAttached&) const {
        return "No terminal window is showing this session";
    }
    std::string operator()(const JumpFailure::ServerClientUnknown&) const {
        return "Codex did not say which terminal shows this session";
    }
    std::string operator()(const JumpFailure::NoApplicationForLink& c) const {
        return "No application opens " + c.scheme + ": links";
    }
    std::string operator()(const JumpFailure::MultiplexerNotAnswering& c) const {
        return multiplexerName(c.multiplexer) + " is not answering";
    }
};

}  // namespace

std::string JumpFailure::message() const {
    return std::visit(Message{}, value);
}

}  // namespace brimlatch
