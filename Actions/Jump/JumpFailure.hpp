// Why a jump to a session's terminal did not land, and the one sentence the
// user sees of it; and a jump's outcome.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Actions/Multiplexers/MultiplexerKind.hpp"

namespace brimlatch {

struct JumpFailure {
    struct TerminalQuit {
        std::string app;
        friend bool operator==(const TerminalQuit&, const TerminalQuit&) = default;
    };
    struct DidNotActivate {
        std::string app;
        friend bool operator==(const DidNotActivate&, const DidNotActivate&) = default;
    };
    struct NeedsAccessibility {
        std::string app;
        friend bool operator==(const NeedsAccessibility&, const NeedsAccessibility&) = default;
    };
    struct SurfaceNotFound {
        std::string app;
        friend bool operator==(const SurfaceNotFound&, const SurfaceNotFound&) = default;
    };
    struct PaneNotFound {
        std::string app;
        MultiplexerKind multiplexer = MultiplexerKind::tmux;
        friend bool operator==(const PaneNotFound&, const PaneNotFound&) = default;
    };
    struct NotShownInHerdr {
        std::optional<std::string> address;
        friend bool operator==(const NotShownInHerdr&, const NotShownInHerdr&) = default;
    };
    struct RequestMovedToHost {
        std::string app;
        friend bool operator==(const RequestMovedToHost&, const RequestMovedToHost&) = default;
    };
    struct RunsOnAnotherMachine {
        std::string machine;
        friend bool operator==(const RunsOnAnotherMachine&, const RunsOnAnotherMachine&) = default;
    };
    struct NoTerminalAttached {
        friend bool operator==(const NoTerminalAttached&, const NoTerminalAttached&) = default;
    };
    struct ServerClientUnknown {
        friend bool operator==(const ServerClientUnknown&, const ServerClientUnknown&) = default;
    };
    /// A custom rule made a link that no application opens.
    struct NoApplicationForLink {
        std::string scheme;
        friend bool operator==(const NoApplicationForLink&, const NoApplicationForLink&) = default;
    };
    /// The multiplexer server that holds the session's pane is stopped.
    struct MultiplexerNotAnswering {
        MultiplexerKind multiplexer = MultiplexerKind::tmux;
        friend bool operator==(const MultiplexerNotAnswering&,
                               const MultiplexerNotAnswering&) = default;
    };

    using Case = std::variant<TerminalQuit, DidNotActivate, NeedsAccessibility, SurfaceNotFound,
                              PaneNotFound, NotShownInHerdr, RequestMovedToHost,
                              RunsOnAnotherMachine, NoTerminalAttached, ServerClientUnknown,
                              MultiplexerNotAnswering, NoApplicationForLink>;
    Case value;

    static JumpFailure requestMovedToHost(std::string app) {
        return {RequestMovedToHost{std::move(app)}};
    }

    /// The sentence the session's card shows.
    std::string message() const;

    friend bool operator==(const JumpFailure&, const JumpFailure&) = default;
};

/// A jump either brought the session's terminal to the front or failed.
struct JumpOutcome {
    struct Focused {
        friend bool operator==(const Focused&, const Focused&) = default;
    };
    std::variant<JumpFailure, Focused> value;
    friend bool operator==(const JumpOutcome&, const JumpOutcome&) = default;
};

}  // namespace brimlatch
