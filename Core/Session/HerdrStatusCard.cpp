/*
 * Turns one terminal reported by Herdr into a full session card, or into a short row for a child
 * terminal. Both paths take the start time from the same fallback, and the card looks up its
 * program's display name and brand in a fixed table. The program's state text then decides the
 * card's status, and for a blocked or failed program it also attaches a request or a failure.
 */
#include "Core/Session/HerdrStatusCard.hpp"

namespace brimlatch {

const std::map<std::string, HerdrStatusCard::Program, std::less<>>& HerdrStatusCard::programs() {
    // Built once, on the first call, and alive until the program ends, so the returned reference
    // and iterators into it stay valid.
    static const std::map<std::string, Program, std::less<>> table{
        {"claude-code", {"Claude Code", AgentBrand::claude}},
        {"codex", {"Codex", AgentBrand::codex}},
        {"opencode", {"opencode", AgentBrand::opencode}},
        {"cursor-agent", {"Cursor", AgentBrand::cursor}},
        {"gemini", {"Gemini", AgentBrand::gemini}},
        {"qwen", {"Qwen", AgentBrand::qwen}},
        {"pi", {"Pi", AgentBrand::pi}},
        {"amp", {"Amp", std::nullopt}},
        {"github-copilot", {"Copilot", std::nullopt}},
    };
    return table;
}

HerdrStatusCard::Program HerdrStatusCard::program(const HerdrCoreTerminal& terminal) {
    if (!terminal.status || !terminal.status->app || terminal.status->app->empty()) {
        return Program{"Agent", std::nullopt};
    }
    const std::string& app = *terminal.status->app;
    auto known = programs().find(app);
    if (known != programs().end())
        return known->second;
    // An identifier missing from the table is shown as it stands, without a brand.
    return Program{app, std::nullopt};
}

namespace {
// The terminal's creation time stands in when the program's own start time is unknown.
std::optional<Date> startOf(const HerdrCoreTerminal& terminal) {
    return terminal.programStartedAt ? terminal.programStartedAt : terminal.createdAt;
}
}  // namespace

std::optional<HerdrStatusCard> HerdrStatusCard::make(const HerdrCoreTerminal& terminal,
                                                     std::string_view coreID,
                                                     std::string_view coreSocket) {
    if (!terminal.isLive || !terminal.status)
        return std::nullopt;
    const HerdrProgramStatus& program = *terminal.status;

    HerdrStatusCard card;
    // With core "c1" and address "box/t3" the identifier is "herdr:c1/box/t3". The core part keeps
    // equal addresses on different cores apart.
    card.id = "herdr:" + std::string(coreID) + "/" + terminal.address;
    card.address = terminal.address;
    card.coreSocket = std::string(coreSocket);
    card.startedAt = startOf(terminal);
    card.parent = terminal.parentAddress();
    Program shown = HerdrStatusCard::program(terminal);
    card.name = shown.name;
    card.brand = shown.brand;
    // Everything before the last slash names the machine: "box/t3" gives "box", "a/b/t3" gives
    // "a/b". An address without a slash leaves the machine unset.
    if (auto slash = terminal.address.rfind('/'); slash != std::string::npos) {
        card.machine = terminal.address.substr(0, slash);
    }
    // The foreground process's directory wins over the terminal's own.
    if (terminal.foreground && terminal.foreground->cwd) {
        card.cwd = *terminal.foreground->cwd;
    } else if (terminal.cwd) {
        card.cwd = *terminal.cwd;
    } else {
        card.cwd = "unknown";
    }
    card.title = program.title ? program.title : terminal.title;
    card.activity = program.message;

    std::string turn = std::to_string(terminal.turn);
    const std::string& state = program.state;
    if (state == "working") {
        card.status = SessionStatus::working(program.message);
    } else if (state == "blocked") {
        // A blocked program keeps the working status; the wait itself is carried by the request.
        // Its identifier ends in the turn number, such as "#4", so blocks within one turn share an
        // identifier and a later turn gets a new one.
        card.status = SessionStatus::working(program.message);
        card.ask = HostRequest{card.id + "#" + turn, "herdr/program-blocked", turn, std::nullopt,
                               program.kind,         program.message};
    } else if (state == "error") {
        card.status = SessionStatus::idle();
        // The turn number becomes the failure's key, and with no error code its summary falls back
        // to the text for programError.
        card.failure = HostFailure{turn, HostFailure::Reason::programError, "Herdr", std::nullopt};
    } else if (state == "done" || (state == "idle" && terminal.turn >= 1)) {
        // A program that went idle after a turn has finished that turn.
        card.status = SessionStatus::done(program.message);
    } else {
        // Reached by an idle program that has not had a turn yet, and by any state text not
        // handled above.
        card.status = SessionStatus::idle();
    }
    return card;
}

HerdrStatusCard::SubAgent HerdrStatusCard::SubAgent::make(const HerdrCoreTerminal& terminal,
                                                          const Program& program) {
    SubAgent row{terminal.address, program.name, std::nullopt, startOf(terminal)};
    // Unlike a card, a row is still made for a terminal without a program status.
    if (!terminal.status) {
        row.activity = "Idle";
        return row;
    }
    const HerdrProgramStatus& status = *terminal.status;
    if (status.state == "blocked" || status.state == "error") {
        row.activity = status.message ? "Needs you in Herdr: " + *status.message
                                      : std::string("Needs you in Herdr");
    } else if (status.state == "working") {
        row.activity = status.message.value_or("Working");
    } else {
        row.activity = status.message.value_or("Idle");
    }
    return row;
}

}  // namespace brimlatch
