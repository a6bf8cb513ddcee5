// The card state machine, one table row per (card, event) rule.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "Core/Session/CardEvent.hpp"
#include "Core/Session/CardState.hpp"
#include "tests/Core/Session/CardTestValues.hpp"

namespace brimlatch {
namespace {

using namespace brimlatch::testing;
using S = SessionStatus;
using E = CardEvent;
using Source = CardState::FailureSource;

// Working text given to a card when a turn starts or a compaction ends. Statuses are compared
// exactly, so this has to be the single ellipsis character and not three dots.
const std::string kThinking = "Thinking\u2026";
const std::string kCompacting = "Compacting\u2026";
// The three times differ so that a row can tell where a date came from: kNow is the time of the
// event, kAttention is the time passed in for a question being held, and kEarlier stands for a
// date already on the card.
const Date kNow{5000};
const Date kAttention{4000};
const Date kEarlier{3000};

// One rule of the state machine. The expected card is not written out in full but made by editing
// a copy of `before`, so whatever the edit leaves alone has to come through the transition
// unchanged.
struct Row {
    const char* name;
    CardState before;
    E event;
    /// Turns `before` into the expected card and line; null when the rule
    /// leaves the card exactly as it was and the line untouched.
    std::function<void(CardState&, std::optional<std::string>&)> change;
    // Status from projection(true) after the event. It differs from the base when a host prompt, a
    // failure, a blocking box, an ask or a held question stands in front.
    S shows;
    // The line before the event. Rows that do not edit it expect "Before" back, and rules that
    // make work out of the current line produce working("Before").
    std::optional<std::string> line = "Before";
};

// Takes the value by copy, so a row can vary one of the shared cards without changing it for the
// rows after it.
template <class T, class Edit>
T with(T value, Edit edit) {
    edit(value);
    return value;
}

// What a blocking box looks like from outside once it covers the card; the identifier and question
// are those of box().
S wrapUp() {
    HostRequest request;
    request.id = "box1";
    request.method = "mcp__ccd_turn__wrap_up";
    request.ask = "Ship it?";
    return S::waitingInHost(HostPrompt{{request}, "Claude"});
}

const S kPermission = S::needsPermission(permission());
// kClosing has closesTurn set and kTool does not. That one difference decides in the rows below
// whether a question is held over a new turn, replaced by a newer one, marked done by reading, or
// answered in the terminal.
const S kClosing = S::waitingForInput(closingQuestion("Push the branch?"));
const S kTool = S::waitingForInput(toolQuestion("Which one?"));

// The `change` functions run after this function has returned. Many capture by reference, so they
// may use their parameters, the constants above and the helper functions, but not the local cards
// declared here. The cards and events in a row are copied into it and have no such limit.
std::vector<Row> rows() {
    const CardState working = cardWith(S::working("Reading"));
    const CardState asking = cardWith(kPermission, "r1");
    const CardState closing = cardWith(kClosing);
    const CardState tool = cardWith(kTool, "r2");
    const CardState done = cardWith(S::done("Sum"));
    const CardState idle = cardWith(S::idle());
    // The base beneath the prompt is still working, which is what shows again when the prompt is
    // cleared.
    const CardState inHost =
        with(cardWith(S::working("Reading")), [](auto& c) { c.hostPrompt = hostPrompt(); });
    // Differs from hostFailed only in the source, so rows that use both show what the source alone
    // decides.
    const CardState agentFailed = with(idle, [](auto& c) {
        c.failure = CardState::Failure{failure(), Source::agent};
    });
    const CardState hostFailed = with(idle, [](auto& c) {
        c.failure = CardState::Failure{failure(), Source::host};
    });
    // The counters and the read time are set to non-zero values so that the restart row can tell
    // what is carried over from what starts afresh.
    const CardState ended = with(cardWith(S::ended()), [](auto& c) {
        c.generation = 2;
        c.turns = 5;
        c.doneSeenAt = kEarlier;
    });
    TranscriptReading reading;

    return {
        // turnStarted
        {"start while working", working, E::turnStarted(false, false),
         [&](auto& c, auto&) {
             // The first flag of turnStarted is set in the rows about holding a question, the
             // second in the row where a prompt stays up.
             c.base = S::working(kThinking);
             // Each start counts a turn, even under a prompt that keeps the base as it was.
             // Inferred turn ends are matched against this number later.
             c.turns = 1;
         },
         S::working(kThinking)},
        {"start holds a turn-closing question", closing, E::turnStarted(true, false),
         [&](auto& c, auto&) {
             // The question moves aside and is dated kAttention, 4000, the last argument of the
             // transition, and not 5000, the time of the event.
             c.heldQuestion =
                 CardState::HeldQuestion{closingQuestion("Push the branch?"), kAttention};
             c.base = S::working(kThinking);
             c.turns = 1;
         },
         S::working(kThinking)},
        {"start does not hold a tool question", tool, E::turnStarted(true, false),
         [&](auto& c, auto&) {
             // The flags are the same as in the row above, but this question does not close a
             // turn, so it is dropped together with its identifier and nothing is held.
             c.base = S::working(kThinking);
             c.requestID.reset();
             c.turns = 1;
         },
         S::working(kThinking)},
        {"start keeps a prompt", asking, E::turnStarted(false, true),
         [&](auto& c, auto&) { c.turns = 1; }, kPermission},
        {"start clears an agent failure", agentFailed, E::turnStarted(false, false),
         [&](auto& c, auto&) {
             // A new turn removes a failure that came from the agent. One that came from the host
             // stays, as the next row shows: its base turns to working underneath while the
             // failure is still what the card shows.
             c.failure.reset();
             c.base = S::working(kThinking);
             c.turns = 1;
         },
         S::working(kThinking)},
        {"start keeps a host failure", hostFailed, E::turnStarted(false, false),
         [&](auto& c, auto&) {
             c.base = S::working(kThinking);
             c.turns = 1;
         },
         S::failed(failure())},

        // activity
        {"subagent activity under a prompt only sets the line", asking,
         E::activity("Sub", E::ActivityThread::subagent, false),
         [&](auto&, auto& line) { line = "Sub"; }, kPermission},
        {"subagent activity without text clears the line", asking,
         E::activity(std::nullopt, E::ActivityThread::subagent, false),
         [&](auto&, auto& line) { line.reset(); }, kPermission},
        {"unattributed activity under a prompt", asking,
         E::activity("x", E::ActivityThread::unattributed, false), nullptr, kPermission},
        {"plan bookkeeping while thinking", cardWith(S::working(kThinking)),
         E::activity(std::nullopt, E::ActivityThread::main, true),
         [&](auto& c, auto& line) {
             // Bookkeeping replaces only the thinking text, which becomes work without a text, and
             // the line is cleared. Real work, such as "Reading" in the next row, is left alone.
             c.base = S::working();
             line.reset();
         },
         S::working()},
        {"plan bookkeeping while doing something", working,
         E::activity(std::nullopt, E::ActivityThread::main, true), nullptr, S::working("Reading")},
        {"activity starts work", done, E::activity("Edit", E::ActivityThread::main, false),
         [&](auto& c, auto& line) {
             // Activity on the main thread starts work even on a finished card, and the summary
             // "Sum" goes with the old base.
             c.base = S::working("Edit");
             line = "Edit";
         },
         S::working("Edit")},
        {"unattributed activity while idle starts work", idle,
         E::activity("Edit", E::ActivityThread::unattributed, false),
         [&](auto& c, auto& line) {
             // Unattributed activity can start work here, but the same kind of activity was
             // ignored above while a prompt was up.
             c.base = S::working("Edit");
             line = "Edit";
         },
         S::working("Edit")},

        // progressed
        {"progress while working", working, E::progressed("Grep"),
         [&](auto& c, auto& line) {
             // Progress updates a card that is already working and does not start work: the same
             // event on an idle card, in the next row, changes nothing.
             c.base = S::working("Grep");
             line = "Grep";
         },
         S::working("Grep")},
        {"progress while idle", idle, E::progressed("Grep"), [](auto&, auto&) {}, S::idle()},

        // asked
        {"asked for permission", working, E::asked(kPermission, "r9"),
         [&](auto& c, auto&) {
             // The question and its identifier arrive together, so the card can be answered at
             // once. A status that asks for nothing, such as done in the next row, is ignored
             // along with its identifier.
             c.base = kPermission;
             c.requestID = "r9";
         },
         kPermission},
        {"asked with another status", working, E::asked(S::done(), "r9"), [](auto&, auto&) {},
         S::working("Reading")},

        // notified
        {"permission notice while working", working,
         E::notified(E::Notice::permissionPrompt(permission("rm"))),
         [&](auto& c, auto&) { c.base = S::needsPermission(permission("rm")); },
         S::needsPermission(permission("rm"))},
        {"permission notice while asking", asking,
         E::notified(E::Notice::permissionPrompt(permission("rm"))), [](auto&, auto&) {},
         kPermission},
        {"input notice while working", working, E::notified(E::Notice::waitingForInput()),
         [&](auto& c, auto&) {
             // This notice brings no question of its own, so the base gets a stock one. closesTurn
             // stays unset, so it is not treated as the end of a turn. An idle card ignores the
             // same notice.
             c.base = S::waitingForInput(AgentInquiry{
                 {AgentQuestion{"Waiting for your input", {}, std::nullopt, false}}, std::nullopt});
         },
         S::waitingForInput(AgentInquiry{
             {AgentQuestion{"Waiting for your input", {}, std::nullopt, false}}, std::nullopt})},
        {"input notice while idle", idle, E::notified(E::Notice::waitingForInput()),
         [](auto&, auto&) {}, S::idle()},

        // promptResolved
        {"answered", asking, E::promptResolved(E::PromptResolution::answered(S::working("Go"))),
         [&](auto& c, auto&) {
             // The answer carries the status to go on with; the identifier goes because the
             // request it named is settled.
             c.base = S::working("Go");
             c.requestID.reset();
         },
         S::working("Go")},
        {"resolved while a host prompt shows", inHost,
         E::promptResolved(E::PromptResolution::resolved()),
         [&](auto& c, auto& line) {
             // Only the base under the host prompt and the line change. The prompt stays in front,
             // so the card shows the same status as before.
             c.base = S::working();
             line = "Resolved";
         },
         S::waitingInHost(hostPrompt())},
        {"resolved while done", done, E::promptResolved(E::PromptResolution::resolved()),
         [](auto&, auto&) {}, S::done("Sum")},
        {"withdrawn", asking, E::promptResolved(E::PromptResolution::withdrawn()),
         [&](auto& c, auto&) { c.requestID.reset(); }, kPermission},

        // interrupted
        {"interrupt while working", working, E::interrupted(false),
         [&](auto& c, auto& line) {
             // Without a prompt in the way, an interruption makes a working card idle and says so
             // in the line.
             c.base = S::idle();
             line = "Interrupted";
         },
         S::idle()},
        {"interrupt keeps a prompt", asking, E::interrupted(false), [](auto&, auto&) {},
         kPermission},
        {"interrupt withdraws a prompt", asking, E::interrupted(true),
         [&](auto& c, auto& line) {
             // The flag is true here, which lets the interruption take down the card's own prompt
             // with its identifier. With false, in the row above, the prompt stays, and in the
             // next row even true does not remove a prompt that belongs to the host.
             c.base = S::idle();
             c.requestID.reset();
             line = "Interrupted";
         },
         S::idle()},
        {"interrupt does not withdraw a host prompt", inHost, E::interrupted(true),
         [](auto&, auto&) {}, S::waitingInHost(hostPrompt())},

        // turnEnded: evidence
        {"inferred finish of an older turn", with(working, [](auto& c) { c.turns = 4; }),
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::inferredFor(3)), nullptr,
         S::working("Reading")},
        {"inferred finish of this turn", with(working, [](auto& c) { c.turns = 4; }),
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::inferredFor(4)),
         [&](auto& c, auto&) { c.base = S::done("S"); }, S::done("S")},
        {"inferred finish while asking", asking,
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::inferred()), nullptr,
         kPermission},
        {"inferred finish while working", working,
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::inferred()),
         [&](auto& c, auto&) { c.base = S::done("S"); }, S::done("S")},
        {"reported finish unless asking, while asking", asking,
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::reportedUnlessAsking()), nullptr,
         kPermission},
        {"reported finish unless asking, while idle", idle,
         E::turnEnded(E::TurnOutcome::finished("S"), E::Evidence::reportedUnlessAsking()),
         [&](auto& c, auto&) { c.base = S::done("S"); }, S::done("S")},
        // turnEnded: outcomes
        {"stopped", working,
         E::turnEnded(E::TurnOutcome::stopped("Blocked by hook"), E::Evidence::reported()),
         [&](auto& c, auto& line) {
             // A stopped turn ends as idle and not as done, and the given reason becomes the line.
             c.base = S::idle();
             line = "Blocked by hook";
         },
         S::idle()},
        {"finished with a next-step box", working,
         E::turnEnded(E::TurnOutcome::finished("S", box()), E::Evidence::reported()),
         [&](auto& c, auto&) {
             // The recap of the box takes the place of the summary, so "S" does not appear on the
             // card.
             c.nextStep = box();
             c.base = S::done("Did the thing");
         },
         S::done("Did the thing")},
        {"finished with a blocking box shows the host", working,
         E::turnEnded(E::TurnOutcome::finished("S", box(true)), E::Evidence::reported()),
         [&](auto& c, auto&) {
             // The base is the same as in the row above; only the blocked flag differs, and it
             // puts the box in front as a host prompt.
             c.nextStep = box(true);
             c.base = S::done("Did the thing");
         },
         wrapUp()},
        {"finished on the shown question keeps it", closing,
         E::turnEnded(E::TurnOutcome::finished("S", std::nullopt, "I did it.\n\nPush the branch?"),
                      E::Evidence::reported()),
         [&](auto& c, auto&) { c.closingQuestion = "Push the branch?"; }, kClosing},
        {"finished on a question records it", working,
         E::turnEnded(
             E::TurnOutcome::finished(std::nullopt, std::nullopt, "Done.\n\nShould I push?"),
             E::Evidence::reported()),
         [&](auto& c, auto&) {
             // Only the question at the end of the last words is recorded, without the "Done."
             // before it. The card is done, without a summary since none was given, and does not
             // yet show a question; that takes a turnClosedOnQuestion event.
             c.closingQuestion = "Should I push?";
             c.base = S::done();
         },
         S::done()},
        {"continued without anything to show", working,
         E::turnEnded(E::TurnOutcome::continued(), E::Evidence::reported()),
         [&](auto& c, auto& line) {
             // With no summary, box or closing question there is nothing to call finished, so the
             // result is the same as for an interruption. A summary or a box, as in the next two
             // rows, makes the card done.
             c.base = S::idle();
             line = "Interrupted";
         },
         S::idle()},
        {"continued with a summary", working,
         E::turnEnded(E::TurnOutcome::continued("S"), E::Evidence::reported()),
         [&](auto& c, auto&) { c.base = S::done("S"); }, S::done("S")},
        {"continued with a box", working,
         E::turnEnded(E::TurnOutcome::continued("S", box()), E::Evidence::reported()),
         [&](auto& c, auto&) {
             // A box counts as something to show, and its recap again goes before the summary.
             c.nextStep = box();
             c.base = S::done("Did the thing");
         },
         S::done("Did the thing")},
        {"continued on the shown question", closing,
         E::turnEnded(E::TurnOutcome::continued("S", std::nullopt, "Push the  branch?"),
                      E::Evidence::reported()),
         [&](auto& c, auto&) { c.closingQuestion = "Push the  branch?"; }, kClosing},

        // turnClosedOnQuestion
        {"turn closes on a question",
         with(done,
              [](auto& c) {
                  // A question left over from an earlier turn, with a text different from the one
                  // that closes this turn.
                  c.heldQuestion = CardState::HeldQuestion{closingQuestion("Old?"), kEarlier};
              }),
         E::turnClosedOnQuestion("Push the branch?"),
         [&](auto& c, auto& line) {
             c.base = kClosing;
             // The newer question replaces the held one. If "Old?" were kept, it could come back
             // into view after a later turn.
             c.heldQuestion.reset();
             line = "Push the branch?";
         },
         kClosing},
        {"turn closes on the held question",
         with(done,
              [](auto& c) {
                  c.heldQuestion =
                      CardState::HeldQuestion{closingQuestion("Push the branch?"), kEarlier};
              }),
         E::turnClosedOnQuestion("Push the branch?"),
         [&](auto& c, auto& line) {
             // The held question has the same text as the new one, so it is left in place and
             // keeps its first date, 3000.
             c.base = kClosing;
             line = "Push the branch?";
         },
         kClosing},
        {"question ignored under a next-step box", with(done, [](auto& c) { c.nextStep = box(); }),
         E::turnClosedOnQuestion("Push?"), [](auto&, auto&) {}, S::done("Sum")},
        {"question ignored under an answerable question", tool, E::turnClosedOnQuestion("Push?"),
         [](auto&, auto&) {}, kTool},
        {"question ignored under a permission prompt", asking, E::turnClosedOnQuestion("Push?"),
         [](auto&, auto&) {}, kPermission},
        {"question replaces a question without options", closing, E::turnClosedOnQuestion("Other?"),
         [&](auto& c, auto& line) {
             // A closing question has no identifier and no options, so a newer one may replace it.
             // The tool question and the permission prompt above can still be answered and keep
             // their place.
             c.base = S::waitingForInput(closingQuestion("Other?"));
             line = "Other?";
         },
         S::waitingForInput(closingQuestion("Other?"))},

        // transcriptRead
        {"transcript shows an interruption", working,
         E::transcriptRead(with(reading, [](auto& r) { r.interrupted = true; })),
         [&](auto& c, auto& line) {
             // An interruption found in the transcript gives the same result as an interrupted
             // event: an idle card and the line "Interrupted".
             c.base = S::idle();
             line = "Interrupted";
         },
         S::idle()},
        {"transcript shows a tool", working,
         E::transcriptRead(with(reading, [](auto& r) { r.lastToolActivity = "Bash"; })),
         [&](auto&, auto& line) { line = "Bash"; }, S::working("Reading")},
        {"permission answered in the terminal", asking,
         E::transcriptRead(with(reading, [](auto& r) { r.resolvedInTerminal = true; })),
         [&](auto& c, auto& line) {
             // The prompt was settled elsewhere, so its identifier is dropped too. The card
             // becomes idle and does not go back to work by itself.
             c.base = S::idle();
             c.requestID.reset();
             line = "Resolved in terminal";
         },
         S::idle()},
        {"tool question answered in the terminal", tool,
         E::transcriptRead(with(reading, [](auto& r) { r.resolvedInTerminal = true; })),
         [&](auto& c, auto& line) {
             // A question from a tool is settled in the same way as a permission. The closing
             // question in the next row is not, so it stays up when the transcript reports
             // something resolved.
             c.base = S::idle();
             c.requestID.reset();
             line = "Resolved in terminal";
         },
         S::idle()},
        {"turn-closing question is not answered in the terminal", closing,
         E::transcriptRead(with(reading, [](auto& r) { r.resolvedInTerminal = true; })),
         [](auto&, auto&) {}, kClosing},
        {"new assistant text updates the summary", done,
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // The text replaces a summary that is already there because it
                                    // is marked as new.
                                    r.lastAssistantText = "New words";
                                    r.hasNewAssistantText = true;
                                })),
         [&](auto& c, auto&) { c.base = S::done("New words"); }, S::done("New words")},
        {"baseline fills a missing summary", cardWith(S::done()),
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // A baseline reading may only fill a gap: it supplies "Words"
                                    // here because the card is done without a summary.
                                    r.lastAssistantText = "Words";
                                    r.isBaseline = true;
                                })),
         [&](auto& c, auto&) { c.base = S::done("Words"); }, S::done("Words")},
        {"baseline keeps a summary", done,
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // Here the card already has "Sum", so the same baseline text
                                    // is not used.
                                    r.lastAssistantText = "Words";
                                    r.isBaseline = true;
                                })),
         [](auto&, auto&) {}, S::done("Sum")},
        {"assistant text ignored under a next-step box",
         with(done, [](auto& c) { c.nextStep = box(); }),
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // Text marked as new would replace "Sum" on a plain done card,
                                    // as in an earlier row; the next-step box prevents it.
                                    r.lastAssistantText = "Words";
                                    r.hasNewAssistantText = true;
                                })),
         [](auto&, auto&) {}, S::done("Sum")},
        {"idle card resumes from a tool", idle,
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // mayResume allows an idle card to go back to work, provided
                                    // the tool activity says something the line does not.
                                    r.lastToolActivity = "Edit";
                                    r.mayResume = true;
                                })),
         [&](auto& c, auto& line) {
             c.base = S::working("Edit");
             line = "Edit";
         },
         S::working("Edit")},
        {"idle card does not resume on its own line", idle,
         E::transcriptRead(with(reading,
                                [](auto& r) {
                                    // The same text as the line each row starts with, so it counts
                                    // as nothing new and the card stays idle.
                                    r.lastToolActivity = "Before";
                                    r.mayResume = true;
                                })),
         [](auto&, auto&) {}, S::idle()},
        {"transcript ignored while a host prompt shows", inHost,
         E::transcriptRead(with(reading, [](auto& r) { r.resolvedInTerminal = true; })),
         [](auto&, auto&) {}, S::waitingInHost(hostPrompt())},

        // recovered
        {"recovery ignored while asking", asking, E::recovered(E::Recovery::idle()), nullptr,
         kPermission},
        {"recovery running keeps the line", idle, E::recovered(E::Recovery::running()),
         [&](auto& c, auto&) { c.base = S::working("Before"); }, S::working("Before")},
        {"recovery running with activity", working, E::recovered(E::Recovery::running("X")),
         [&](auto& c, auto& line) {
             // Given activity sets both the base and the line. Without it, as in the row above,
             // the current line becomes the working text and itself stays as it was.
             c.base = S::working("X");
             line = "X";
         },
         S::working("X")},
        {"recovery finished", working, E::recovered(E::Recovery::finished("S")),
         [&](auto& c, auto&) { c.base = S::done("S"); }, S::done("S")},
        {"recovery idle", working, E::recovered(E::Recovery::idle()),
         [&](auto& c, auto&) { c.base = S::idle(); }, S::idle()},

        // reported
        {"reported host prompt", working, E::reported(S::waitingInHost(hostPrompt())),
         [&](auto& c, auto&) { c.hostPrompt = hostPrompt(); }, S::waitingInHost(hostPrompt())},
        {"reported failure", working, E::reported(S::failed(failure())),
         [&](auto& c, auto&) {
             // A reported failure is laid over the base, which stays working("Reading"). It is
             // stored with the agent as its source, so the next turn start removes it.
             c.failure = CardState::Failure{failure(), Source::agent};
         },
         S::failed(failure())},
        {"reported ended",
         with(working,
              [](auto& c) {
                  c.generation = 1;
                  c.turns = 3;
              }),
         E::reported(S::ended()),
         [&](auto& c, auto&) {
             // A reported end builds a new ended card and carries the generation and the turn
             // count over, so the "Reading" base is gone.
             c = cardWith(S::ended());
             c.generation = 1;
             c.turns = 3;
         },
         S::ended()},
        {"reported request keeps the identifier", asking,
         E::reported(S::needsPermission(permission("rm"))),
         [&](auto& c, auto&) { c.base = S::needsPermission(permission("rm")); },
         S::needsPermission(permission("rm"))},
        {"reported status drops the identifier", asking, E::reported(S::working("W")),
         [&](auto& c, auto&) {
             // The identifier is kept only while the card still asks something. Another
             // permission, as in the row above, keeps "r1"; working drops it.
             c.base = S::working("W");
             c.requestID.reset();
         },
         S::working("W")},

        // asksChanged
        {"asks arrive", working,
         E::asksChanged({ask("a1", kPermission, true)}, std::nullopt, "Sub"),
         [&](auto& c, auto& line) {
             // The base stays working("Reading"). The permission status comes from the live ask
             // that now stands in front of it.
             c.asks = {ask("a1", kPermission, true)};
             line = "Sub";
         },
         kPermission},
        {"last ask leaves a bare request behind",
         with(cardWith(kPermission), [](auto& c) { c.asks = {ask("a1", kPermission, true)}; }),
         E::asksChanged({}, std::nullopt, std::nullopt),
         [&](auto& c, auto&) {
             // With the last ask gone, the base is a request without an identifier that nobody
             // could answer, so it becomes work named after the line. In the next row the base has
             // "r1" and therefore stays a permission request.
             c.asks.clear();
             c.base = S::working("Before");
         },
         S::working("Before")},
        {"last ask leaves an answerable request",
         with(asking, [](auto& c) { c.asks = {ask("a1", kPermission, true)}; }),
         E::asksChanged({}, std::nullopt, std::nullopt), [&](auto& c, auto&) { c.asks.clear(); },
         kPermission},
        {"asks change with a next status", working, E::asksChanged({}, S::idle(), std::nullopt),
         [&](auto& c, auto&) { c.base = S::idle(); }, S::idle()},

        // hostPrompt, failures
        {"host prompt set", working, E::hostPrompt(hostPrompt()),
         [&](auto& c, auto&) { c.hostPrompt = hostPrompt(); }, S::waitingInHost(hostPrompt())},
        {"host prompt cleared", inHost, E::hostPrompt(std::nullopt),
         [&](auto& c, auto&) { c.hostPrompt.reset(); }, S::working("Reading")},
        {"failure reported", working, E::failureReported(failure("t1"), Source::host, false),
         [&](auto& c, auto&) {
             // The failure is kept apart from the base, so the working status is still there once
             // the failure is cleared.
             c.failure = CardState::Failure{failure("t1"), Source::host};
         },
         S::failed(failure("t1"))},
        {"failure not replaced", agentFailed,
         E::failureReported(failure("t2"), Source::host, false), [](auto&, auto&) {},
         S::failed(failure())},
        {"failure replaced", agentFailed, E::failureReported(failure("t2"), Source::host, true),
         [&](auto& c, auto&) {
             // The last argument allows a failure to be replaced. With false, in the row above,
             // the one already on the card stays.
             c.failure = CardState::Failure{failure("t2"), Source::host};
         },
         S::failed(failure("t2"))},
        {"agent cannot clear a host failure", hostFailed, E::failureCleared(Source::agent),
         [](auto&, auto&) {}, S::failed(failure())},
        {"agent clears its own failure", agentFailed, E::failureCleared(Source::agent),
         [&](auto& c, auto&) { c.failure.reset(); }, S::idle()},
        {"host clears any failure", agentFailed, E::failureCleared(Source::host),
         [&](auto& c, auto&) { c.failure.reset(); }, S::idle()},

        // scheduledTurn
        {"scheduled turn reads a finish", done, E::scheduledTurn(true),
         [&](auto& c, auto&) {
             c.scheduledTurn = true;
             // Turning the flag on also marks the finish as seen, at the time of the event. A card
             // read earlier keeps its first time, and turning the flag off does not touch the read
             // time.
             c.doneSeenAt = kNow;
         },
         S::done("Sum")},
        {"scheduled turn keeps an earlier read",
         with(done, [](auto& c) { c.doneSeenAt = kEarlier; }), E::scheduledTurn(true),
         [&](auto& c, auto&) { c.scheduledTurn = true; }, S::done("Sum")},
        {"scheduled turn off", with(done, [](auto& c) { c.scheduledTurn = true; }),
         E::scheduledTurn(false), [&](auto& c, auto&) { c.scheduledTurn = false; }, S::done("Sum")},

        // unread
        {"unread at the read time", with(done, [](auto& c) { c.doneSeenAt = kEarlier; }),
         E::unread(kEarlier, std::nullopt), [&](auto& c, auto&) { c.doneSeenAt.reset(); },
         S::done("Sum")},
        {"unread at another time", with(done, [](auto& c) { c.doneSeenAt = kEarlier; }),
         E::unread(kNow, std::nullopt), [](auto&, auto&) {}, S::done("Sum")},
        {"unread restores a question", with(done, [](auto& c) { c.doneSeenAt = kEarlier; }),
         E::unread(kEarlier, closingQuestion("Push the branch?")),
         [&](auto& c, auto&) {
             // Unread undoes a read only if the given time is the stored one: 3000 matches here,
             // while 5000 in the row above does nothing. The inquiry passed along puts the
             // question back in place of the done base.
             c.doneSeenAt.reset();
             c.base = kClosing;
         },
         kClosing},
        {"unread a read failure",
         with(agentFailed,
              [](auto& c) {
                  // A read failure is undone by the same match of times, here against the time
                  // kept beside its key.
                  c.readFailure = CardState::ReadFailure{"programError", kEarlier};
              }),
         E::unread(kEarlier, std::nullopt), [&](auto& c, auto&) { c.readFailure.reset(); },
         S::failed(failure())},

        // touched and normalization
        {"touched normalizes a stray identifier", cardWith(S::idle(), "x"), E::touched(),
         [&](auto& c, auto&) { c.requestID.reset(); }, S::idle()},
        {"touched turns a bare request under a cover into work",
         with(cardWith(kPermission),
              [](auto& c) {
                  c.hostPrompt = hostPrompt();
                  c.closingQuestion = "q";
              }),
         E::touched(),
         [&](auto& c, auto&) {
             // The request has no identifier and the host prompt is in front, so the base becomes
             // work named after the line. A working card keeps no closing question, so "q" goes as
             // well.
             c.base = S::working("Before");
             c.closingQuestion.reset();
         },
         S::waitingInHost(hostPrompt())},
        {"touched clears a box while working", with(working, [](auto& c) { c.nextStep = box(); }),
         E::touched(), [&](auto& c, auto&) { c.nextStep.reset(); }, S::working("Reading")},

        // compaction and noTurnRunning
        {"compaction starts", working, E::compactionStarted(),
         [&](auto& c, auto& line) {
             // The base and the line take the same text, and the base text is what the end of the
             // compaction is recognised by.
             c.base = S::working(kCompacting);
             line = kCompacting;
         },
         S::working(kCompacting)},
        {"compaction start ignored while idle", idle, E::compactionStarted(), [](auto&, auto&) {},
         S::idle()},
        {"compaction ends", cardWith(S::working(kCompacting)), E::compactionEnded(),
         [&](auto& c, auto& line) {
             // Only a card that still shows the compacting text goes back to thinking. If other
             // work has replaced it, as in the next row, that work is kept.
             c.base = S::working(kThinking);
             line = kThinking;
         },
         S::working(kThinking)},
        {"compaction end ignored otherwise", working, E::compactionEnded(), [](auto&, auto&) {},
         S::working("Reading")},
        {"no turn running", working, E::noTurnRunning(),
         [&](auto& c, auto&) { c.base = S::idle(); }, S::idle()},
        {"no turn running while asking", asking, E::noTurnRunning(), [](auto&, auto&) {},
         kPermission},

        // read
        {"read a failure", agentFailed, E::read(),
         [&](auto& c, auto&) {
             // The failure has no turnID, so its reason serves as the key. The failure itself
             // still shows after it has been read.
             c.readFailure = CardState::ReadFailure{"programError", kNow};
         },
         S::failed(failure())},
        {"read a failure twice keeps the first time",
         with(agentFailed,
              [](auto& c) {
                  // The key is the one the current failure gives, so a second read leaves the
                  // first time in place.
                  c.readFailure = CardState::ReadFailure{"programError", kEarlier};
              }),
         E::read(), [](auto&, auto&) {}, S::failed(failure())},
        {"read a new failure",
         with(agentFailed,
              [](auto& c) {
                  // The failure now has a turnID while the stored key is still the reason of an
                  // older one. The keys differ, so reading stores "t7" with a new time.
                  c.failure = CardState::Failure{failure("t7"), Source::agent};
                  c.readFailure = CardState::ReadFailure{"programError", kEarlier};
              }),
         E::read(),
         [&](auto& c, auto&) {
             c.readFailure = CardState::ReadFailure{"t7", kNow};
         },
         S::failed(failure("t7"))},
        {"read a finish", done, E::read(), [&](auto& c, auto&) { c.doneSeenAt = kNow; },
         S::done("Sum")},
        {"read a turn-closing question", with(closing, [](auto& c) { c.requestID = "r"; }),
         E::read(),
         [&](auto& c, auto&) {
             // Reading settles a closing question: its text becomes the summary of a done card, so
             // the words stay visible while nothing is asked any more.
             c.base = S::done("Push the branch?");
             c.requestID.reset();
             c.doneSeenAt = kNow;
         },
         S::done("Push the branch?")},
        {"read a held question over a finish",
         with(done,
              [](auto& c) {
                  c.heldQuestion =
                      CardState::HeldQuestion{closingQuestion("Push the branch?"), kEarlier};
              }),
         E::read(),
         [&](auto& c, auto&) {
             // The held question stood in front of the done base. Reading drops it and puts its
             // text in place of the summary "Sum", as if it had been the base itself.
             c.heldQuestion.reset();
             c.base = S::done("Push the branch?");
             c.doneSeenAt = kNow;
         },
         S::done("Push the branch?")},
        {"read a tool question changes nothing", tool, E::read(), [](auto&, auto&) {}, kTool},

        // ended and restarted
        {"ended keeps the counters",
         with(working,
              [](auto& c) {
                  c.generation = 2;
                  c.turns = 5;
                  c.doneSeenAt = kEarlier;
                  c.announcedFailure = "k";
                  c.asks = {ask("a1", kPermission, true)};
                  c.hostPrompt = hostPrompt();
              }),
         E::ended(),
         [&](auto& c, auto&) {
             // The card is built anew, so the asks and the host prompt set above disappear with
             // the old base. The generation, the turn count, the read time and the announced
             // failure are carried over.
             c = cardWith(S::ended());
             c.generation = 2;
             c.turns = 5;
             c.doneSeenAt = kEarlier;
             c.announcedFailure = "k";
         },
         S::ended()},
        {"an ended card ignores events", ended, E::activity("x", E::ActivityThread::main, false),
         nullptr, S::ended()},
        {"an ended card ignores a report", ended, E::reported(S::working()), nullptr, S::ended()},
        {"restart starts the next generation", ended, E::restarted(),
         [&](auto& c, auto&) {
             c = CardState();
             // The generation goes from 2 to 3, while the turn count and the read time continue.
             // Restart is the event that brings an ended card back, and it leaves a card that has
             // not ended as it was.
             c.generation = 3;
             c.turns = 5;
             c.doneSeenAt = kEarlier;
         },
         S::idle()},
        {"restart of a live card", working, E::restarted(), [](auto&, auto&) {},
         S::working("Reading")},
    };
}

TEST(CardTransition, Table) {
    for (const auto& row : rows()) {
        SCOPED_TRACE(row.name);
        // transition changes the line it is given, so each row works on its own copy.
        std::optional<std::string> line = row.line;
        CardState after = row.before.transition(row.event, kNow, line, kAttention);
        // The card is not changed in place; the result is returned, so row.before can still serve
        // as the start of the expected card.
        CardState expected = row.before;
        std::optional<std::string> expectedLine = row.line;
        if (row.change)
            row.change(expected, expectedLine);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(line, expectedLine);
        // Checked apart from the fields, because a card can hold the right parts and still put the
        // wrong one in front.
        EXPECT_EQ(after.projection(true).status, row.shows)
            << after.projection(true).status.debugLabel();
    }
}

TEST(CardTransition, EveryEventHasARow) {
    std::set<CardEvent::Case> seen;
    for (const auto& row : rows())
        seen.insert(row.event.kind());
    // Relies on the kinds being numbered from 0 without gaps and on restarted being the last. A
    // kind added before it fails the test until it has a row; one added after it would need this
    // line changed.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(CardEvent::Case::restarted) + 1);
}

TEST(CardTransition, InvariantsHoldAfterEveryRow) {
    for (const auto& row : rows()) {
        std::optional<std::string> line = row.line;
        CardState after = row.before.transition(row.event, kNow, line, kAttention);
        // An empty function and a null one are therefore not the same: both expect an unchanged
        // card, but rows with an empty function are still held to the rules below.
        if (!row.change)
            continue;  // unchanged rows return the card as it was
        SCOPED_TRACE(row.name);
        // An identifier may only stand beside a base that can be answered with it; otherwise it
        // would name a request the card no longer asks.
        if (!after.base.isAnswerableAsk()) {
            EXPECT_EQ(after.requestID, std::nullopt);
        }
        // A next-step box and a closing question belong to a turn that is over, so they must not
        // stay on a card that is working or has ended.
        if (after.base.is(S::Case::working) || after.base.is(S::Case::ended)) {
            EXPECT_EQ(after.nextStep, std::nullopt);
            EXPECT_EQ(after.closingQuestion, std::nullopt);
        }
    }
}

TEST(CardTransition, CountersStopAtTheirLargestValue) {
    // A generation read from a damaged file must not overflow on restart.
    CardState ended = cardWith(S::ended());
    // A restart normally adds one, and adding to the largest signed value is undefined in C++, so
    // the generation has to stay where it is.
    ended.generation = std::numeric_limits<std::int64_t>::max();
    std::optional<std::string> line;
    EXPECT_EQ(ended.transition(E::restarted(), kNow, line, std::nullopt).generation,
              std::numeric_limits<std::int64_t>::max());
}

TEST(CardTransition, ATurnThatClosesOnAQuestionSurvivesTheNextTurn) {
    std::optional<std::string> line;
    // A fresh card is idle and has counted no turns; the two starts below bring the count to 2.
    CardState card;
    card = card.transition(E::turnStarted(false, false), Date{1}, line, std::nullopt);
    // Finishing only records the question found at the end of the last words. The card shows it
    // after the turnClosedOnQuestion event that follows.
    card = card.transition(E::turnEnded(E::TurnOutcome::finished("Did it", std::nullopt,
                                                                 "Did it.\n\nPush the branch?"),
                                        E::Evidence::reported()),
                           Date{2}, line, std::nullopt);
    card =
        card.transition(E::turnClosedOnQuestion("Push the branch?"), Date{3}, line, std::nullopt);
    EXPECT_EQ(card.projection(true).status, kClosing);

    // A new turn holds the question; it shows again once that turn is done.
    card = card.transition(E::turnStarted(true, false), Date{4}, line, Date{3});
    EXPECT_EQ(card.projection(true).status, S::working(kThinking));
    // The number has to match the card's turn count, which is 2 after the second start. By the
    // same rule as in the table, an inferred end for turn 1 would be taken as an older turn's and
    // ignored.
    card = card.transition(
        E::turnEnded(E::TurnOutcome::finished("Other"), E::Evidence::inferredFor(2)), Date{5}, line,
        std::nullopt);
    // The finish is in the base, but the held question from the first turn stands in front of it
    // now that no work is running.
    EXPECT_EQ(card.base, S::done("Other"));
    EXPECT_EQ(card.projection(true).status, kClosing);
    // The question comes back when the card showed work before, and does not come back when it was
    // already showing.
    EXPECT_TRUE(card.restoresHeldQuestion(S::working(kThinking)));
    EXPECT_FALSE(card.restoresHeldQuestion(kClosing));
    ASSERT_TRUE(card.heldQuestion);
    EXPECT_EQ(card.heldQuestion->askedAt, Date{3});

    // Reading it marks the finish seen and drops the held question.
    card = card.transition(E::read(), Date{6}, line, Date{5});
    // The question's text has replaced the second turn's summary "Other", so reading leaves one
    // finished card and nothing held behind it.
    EXPECT_EQ(card.projection(true).status, S::done("Push the branch?"));
    EXPECT_EQ(card.doneSeenAt, Date{6});
    EXPECT_EQ(card.heldQuestion, std::nullopt);
}

}  // namespace
}  // namespace brimlatch
