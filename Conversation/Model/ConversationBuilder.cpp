/*
 * Turns a flat list of transcript entries into display blocks. prepare() joins entries and gives
 * calls their results, split() cuts the outcome into turns, and appendTurns() walks them in order,
 * carrying the plan and the last date along while body() lays out each turn. The free blocks()
 * does all this from scratch. IncrementalBlocks keeps its last outcome with a mark for each turn
 * and builds again from the first turn that may differ, after replaceFront() has dealt with a
 * changed front. Whatever else a turn comes to take from earlier ones must go into the marks too.
 */
#include "Conversation/Model/ConversationBuilder.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <unordered_map>

#include "Conversation/Model/WorkTally.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::ConversationBuilder {

namespace {

using Entry = ConversationEntry;
using Block = ConversationBlock;

struct Turn {
    std::optional<Entry> prompt;
    // Set when a turn-started entry opened the turn; it keeps such a turn from counting as blank
    // while it has neither prompt nor entries.
    bool unprompted = false;
    std::vector<Entry> entries;
    /// Where the turn begins in the entries the blocks are built from.
    std::size_t origin = 0;

    bool isBlank() const { return !prompt && !unprompted && entries.empty(); }
};

// Null for an entry that is no tool call. The pointer leads into the entry, so it is good only
// until the entry is moved or erased.
const ToolCall* callOf(const Entry& entry) {
    const auto* tool = entry.as<Entry::Tool>();
    return tool ? &tool->call : nullptr;
}

// The results of the calls, by call identifier: a later result replaces an
// earlier one.
using Results = std::unordered_map<std::string_view, const ToolCall::Result*>;

// The map holds pointers into `entries`, which must outlive it and stay unchanged while it is in
// use.
Results collectResults(const std::vector<Entry>& entries) {
    Results results;
    for (const Entry& entry : entries) {
        if (const auto* result = entry.as<Entry::ToolResult>()) {
            results.insert_or_assign(result->callID, &result->result);
        }
    }
    return results;
}

// Prepared entries, each with the position of the entry it came from.
struct Prepared {
    std::vector<Entry> entries;
    // Runs parallel to `entries`. An entry joined from several keeps the position of the first.
    std::vector<std::size_t> origins;
};

// The entries from `from` up to `to` (the end when absent); `lastAt` is the
// date of the latest dated entry before them.
Prepared prepare(const std::vector<Entry>& all, std::size_t from, bool joinsProseLines,
                 const Results& results, std::optional<Date> lastAt,
                 std::optional<std::size_t> to = std::nullopt) {
    Prepared prepared;
    std::vector<Entry>& out = prepared.entries;
    const std::size_t end = std::min(to.value_or(all.size()), all.size());
    // `from` must not lie past `end`, as the unsigned difference would wrap to a huge number.
    out.reserve(end - from);
    prepared.origins.reserve(end - from);
    for (std::size_t index = from; index < end; ++index) {
        const Entry& entry = all[index];
        const std::size_t before = out.size();
        if (const auto* prose = entry.as<Entry::Prose>()) {
            Entry::Prose* previous = out.empty() ? nullptr : out.back().as<Entry::Prose>();
            // The last entry put out counts, not the last one read: a tool result between two
            // lines puts nothing out and doesn't keep them apart. The joined entry keeps the id of
            // its first line.
            if (joinsProseLines && previous != nullptr) {
                previous->text += "\n" + prose->text;
                previous->final = prose->final;
            } else {
                out.push_back(entry);
            }
        } else if (const auto* thinking = entry.as<Entry::Thinking>();
                   thinking != nullptr && !thinking->duration) {
            out.push_back(entry);
            // With the last date at 10 s and the thinking dated 14 s, the duration is 4. If either
            // date is absent, or the thinking is not later, it stays without one.
            if (entry.at && lastAt && *entry.at > *lastAt) {
                out.back().as<Entry::Thinking>()->duration = entry.at->secondsSince(*lastAt);
            }
        } else if (const auto* tool = entry.as<Entry::Tool>();
                   tool != nullptr && !tool->call.result) {
            out.push_back(entry);
            if (tool->call.id) {
                if (const auto found = results.find(*tool->call.id); found != results.end()) {
                    // Copied into the call, so the prepared entries don't depend on the map. The
                    // result may stand after `to`, since the callers gather the map from the whole
                    // list.
                    out.back().as<Entry::Tool>()->call.result = *found->second;
                }
            }
        } else if (entry.as<Entry::ToolResult>() != nullptr) {
            // Lives on in its call.
        } else if (const auto* compacted = entry.as<Entry::Compacted>()) {
            // Compactions in a row become one: the first keeps its place and id, and takes a later
            // summary only while it has none.
            Entry::Compacted* previous = out.empty() ? nullptr : out.back().as<Entry::Compacted>();
            if (previous != nullptr) {
                if (!previous->summary) {
                    previous->summary = compacted->summary;
                }
            } else {
                out.push_back(entry);
            }
        } else {
            out.push_back(entry);
        }
        // A joined or dropped entry adds nothing to `out` and so gets no origin, which keeps the
        // two lists the same length.
        if (out.size() > before) {
            prepared.origins.push_back(index);
        }
        // Also done for entries that put nothing out: thinking that follows a tool result is timed
        // from that result.
        if (entry.at) {
            lastAt = entry.at;
        }
    }
    return prepared;
}

// Drops the event copies of answers that the turn also holds as messages.
void dropEchoes(std::vector<Entry>& entries) {
    const auto isEcho = [](const Entry& entry) {
        const auto* prose = entry.as<Entry::Prose>();
        return prose != nullptr && prose->echo;
    };
    // Without an echo there is nothing to drop, and no trimmed copies need to be made.
    if (std::none_of(entries.begin(), entries.end(), isEcho)) {
        return;
    }
    std::set<std::string, std::less<>> answers;
    for (const Entry& entry : entries) {
        if (const auto* prose = entry.as<Entry::Prose>(); prose != nullptr && !prose->echo) {
            answers.emplace(unicode::trimmedWhitespaceAndNewlines(prose->text));
        }
    }
    // Both sides are trimmed, so an echo that differs from its message only in outer whitespace
    // goes. An echo that matches no message stays.
    std::erase_if(entries, [&](const Entry& entry) {
        return isEcho(entry) && answers.contains(unicode::trimmedWhitespaceAndNewlines(
                                    entry.as<Entry::Prose>()->text));
    });
}

// Cuts before each prompt and each turn-started entry. Entries ahead of the first cut form a turn
// with neither, beginning at `from`. The entries are moved out of `prepared`, which is why it is
// taken by value.
std::vector<Turn> split(Prepared prepared, std::size_t from) {
    std::vector<Turn> turns;
    Turn current;
    current.origin = from;
    const auto close = [&] {
        dropEchoes(current.entries);
        // Without this test, a list that starts with a prompt would begin with an empty turn.
        if (!current.isBlank()) {
            turns.push_back(std::move(current));
        }
        // The old value may have been moved from, so it is replaced as a whole. That puts the
        // origin back to 0, which is why both opening branches set it only after close().
        current = Turn{};
    };
    for (std::size_t i = 0; i < prepared.entries.size(); ++i) {
        Entry& entry = prepared.entries[i];
        if (entry.as<Entry::TurnStarted>() != nullptr) {
            close();
            current.unprompted = true;
            current.origin = prepared.origins[i];
        } else if (entry.as<Entry::Prompt>() != nullptr) {
            close();
            current.prompt = std::move(entry);
            current.origin = prepared.origins[i];
        } else {
            current.entries.push_back(std::move(entry));
        }
    }
    close();
    return turns;
}

// Lists the helper calls of the whole turn in their order. The result decides the state: none
// means running, an error means failed, anything else done.
std::vector<Helper> helpers(const Turn& turn, const ConversationLiveState& live) {
    std::vector<Helper> result;
    for (const Entry& entry : turn.entries) {
        const ToolCall* call = callOf(entry);
        if (call == nullptr || call->kind != ToolCall::Kind::helper) {
            continue;
        }
        Helper helper;
        // The entry's id stands in for a call that has none, so each helper can still be told
        // apart.
        helper.id = call->id.value_or(entry.id.text());
        helper.job = call->target;
        helper.type = call->helperType;
        helper.state = !call->result           ? Helper::State::running
                       : call->result->isError ? Helper::State::failed
                                               : Helper::State::done;
        if (helper.state == Helper::State::running) {
            // The match is by the text of the job, and the first run with an equal job supplies
            // the activity; without one the helper has none.
            const auto match = std::find_if(
                live.helpers.begin(), live.helpers.end(),
                [call](const SubagentRun& run) { return run.job && *run.job == call->target; });
            if (match != live.helpers.end()) {
                helper.activity = match->activity;
            }
        } else {
            if (call->result->output) {
                helper.result = ToolCall::oneLine(*call->result->output);
            }
            helper.duration = call->result->duration;
        }
        result.push_back(std::move(helper));
    }
    return result;
}

// Prefers the duration recorded by the latest turn-ended entry that has one. Otherwise it measures
// from the prompt to the last dated entry: dates of 10 s and 70 s give 60.
std::optional<double> duration(const Turn& turn) {
    for (auto it = turn.entries.rbegin(); it != turn.entries.rend(); ++it) {
        if (const auto* ended = it->as<Entry::TurnEnded>(); ended != nullptr && ended->duration) {
            return ended->duration;
        }
    }
    std::optional<Date> start;
    if (turn.prompt && turn.prompt->at) {
        start = turn.prompt->at;
    } else if (!turn.entries.empty()) {
        // Only the first entry is asked for a start; when it is undated too, the turn has no
        // duration.
        start = turn.entries.front().at;
    }
    if (!start) {
        return std::nullopt;
    }
    std::optional<Date> end;
    for (auto it = turn.entries.rbegin(); it != turn.entries.rend() && !end; ++it) {
        end = it->at;
    }
    if (!end && turn.prompt) {
        end = turn.prompt->at;
    }
    // An end equal to the start gives no duration instead of 0. That is also the outcome for a
    // dated prompt with nothing dated after it.
    if (!end || !(*end > *start)) {
        return std::nullopt;
    }
    return end->secondsSince(*start);
}

// Lays out one turn without its prompt. It first takes out the calls that are running or being
// asked about, then groups the rest into blocks, and for an ended turn with work folds these into
// one Worked block. `plan` is the plan to show, already brought up to date by appendTurns().
std::vector<Block> body(const Turn& turn, bool ended, const ConversationLiveState& live,
                        const TaskPlan& plan) {
    std::vector<Entry> entries = turn.entries;
    std::optional<Entry> running;
    if (!ended && live.isWorking) {
        // Looks back for the latest ordinary call without a result. Prose after it means it is no
        // longer what is going on; the search ends there either way, so an older unanswered call
        // is not taken in its place.
        for (std::size_t i = entries.size(); i-- > 0;) {
            const ToolCall* call = callOf(entries[i]);
            if (call == nullptr || call->result || call->kind == ToolCall::Kind::helper ||
                call->kind == ToolCall::Kind::plan) {
                continue;
            }
            const bool proseAfter =
                std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                            [](const Entry& e) { return e.as<Entry::Prose>() != nullptr; });
            if (!proseAfter) {
                running = entries[i];
                // Taken out of the copy so that it appears once, as the Live block at the end, and
                // not in a Work block as well.
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        }
    }
    // While the agent waits for an answer, the latest call without a result, of any kind, is left
    // out of the layout below. This looks at what the search above has left in the copy.
    if (!ended && live.isAsking) {
        for (std::size_t i = entries.size(); i-- > 0;) {
            const ToolCall* call = callOf(entries[i]);
            if (call != nullptr && !call->result) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }

    std::vector<Block> blocks;
    std::vector<WorkRun::Step> steps;
    // The id of the open run's first step, absent whenever `steps` is empty.
    std::optional<std::string> runID;
    bool helpersShown = false;
    bool planShown = false;
    bool interrupted = false;
    std::string interruptedID;
    // Held back until the end of the turn; a later failure replaces an earlier one.
    std::optional<Block> failure;
    // Turns the open run into one block, or does nothing without one. It has to come before any
    // other block is pushed, or the run would land after a block it preceded.
    const auto closeRun = [&] {
        if (!runID) {
            return;
        }
        const bool hasCall = std::any_of(steps.begin(), steps.end(), [](const WorkRun::Step& s) {
            return std::holds_alternative<WorkRun::Call>(s);
        });
        if (hasCall) {
            blocks.push_back(Block{Block::Work{*runID, WorkRun{std::move(steps)}}});
        } else {
            std::optional<double> total;
            std::vector<std::string> texts;
            for (const WorkRun::Step& step : steps) {
                const auto& thinking = std::get<WorkRun::Thinking>(step);
                if (thinking.duration) {
                    // Unknown durations are passed over: 2, none and 3 make 5.
                    total = total.value_or(0) + *thinking.duration;
                }
                if (thinking.text) {
                    texts.push_back(*thinking.text);
                }
            }
            std::optional<std::string> text;
            for (const std::string& part : texts) {
                text = text ? *text + "\n\n" + part : part;
            }
            blocks.push_back(Block{Block::Thinking{*runID, total, std::move(text)}});
        }
        // `steps` may have been moved from above; clearing it gives it a known state for the next
        // run.
        steps.clear();
        runID.reset();
    };

    for (const Entry& entry : entries) {
        const std::string id = entry.id.text();
        if (const auto* prose = entry.as<Entry::Prose>()) {
            closeRun();
            blocks.push_back(Block{Block::Prose{id, prose->text}});
        } else if (const auto* thinking = entry.as<Entry::Thinking>()) {
            if (!runID) {
                runID = id;
            }
            steps.emplace_back(WorkRun::Thinking{thinking->duration, thinking->text});
        } else if (const ToolCall* call = callOf(entry)) {
            if (call->kind == ToolCall::Kind::helper) {
                // The first helper call places the block for all of them. Later ones add nothing
                // and leave the open run unbroken.
                if (!helpersShown) {
                    closeRun();
                    blocks.push_back(Block{Block::Helpers{"helpers-" + id, helpers(turn, live)}});
                    helpersShown = true;
                }
            } else if (call->kind == ToolCall::Kind::plan) {
                // Placed at the first plan call but showing the plan after all of the turn's
                // updates, not as it stood at this call. A plan without steps gets no block.
                if (!planShown && !plan.steps().empty()) {
                    closeRun();
                    blocks.push_back(Block{Block::Plan{"plan-" + id, plan, !ended}});
                    planShown = true;
                }
            } else {
                if (!runID) {
                    runID = id;
                }
                steps.emplace_back(WorkRun::Call{*call, entry.at});
            }
        } else if (const auto* planText = entry.as<Entry::PlanText>()) {
            closeRun();
            blocks.push_back(Block{Block::PlanText{id, planText->text}});
        } else if (const auto* failed = entry.as<Entry::Failed>()) {
            closeRun();
            failure = Block{Block::Failed{id, failed->text}};
        } else if (const auto* compacted = entry.as<Entry::Compacted>()) {
            closeRun();
            blocks.push_back(Block{
                Block::Divider{id, {Block::DividerKind::Compacted{compacted->summary, entry.at}}}});
        } else if (const auto* rewound = entry.as<Entry::Rewound>()) {
            closeRun();
            blocks.push_back(
                Block{Block::Divider{id, {Block::DividerKind::Rewound{rewound->count}}}});
        } else if (entry.as<Entry::Interrupted>() != nullptr) {
            closeRun();
            // Noted only, because the flag goes into the Worked summary and the divider comes at
            // the end of the turn.
            interrupted = true;
            interruptedID = id;
        }
    }
    closeRun();

    std::vector<Block> result;
    // An ended turn of nothing but prose, plan text and dividers has no work to fold and keeps its
    // blocks as they are.
    const bool hasWork = std::any_of(blocks.begin(), blocks.end(), [](const Block& block) {
        return block.as<Block::Thinking>() || block.as<Block::Work>() || block.as<Block::Plan>() ||
               block.as<Block::Helpers>();
    });
    if (ended && hasWork) {
        std::optional<std::size_t> finalAnswer;
        // The latest prose is taken as the answer, even when work follows it.
        for (std::size_t i = blocks.size(); i-- > 0;) {
            if (blocks[i].as<Block::Prose>() != nullptr) {
                finalAnswer = i;
                break;
            }
        }
        std::vector<Block> inner;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Dividers come out ahead of the Worked block, wherever they stood in the turn.
            if (blocks[i].as<Block::Divider>() != nullptr) {
                result.push_back(blocks[i]);
            } else if (i != finalAnswer) {
                // An empty `finalAnswer` equals no index, so without an answer everything but the
                // dividers goes inside.
                inner.push_back(blocks[i]);
            }
        }
        // All calls go to changedFiles(); the summary's sentence counts only those that are
        // neither helper nor plan calls.
        std::vector<ToolCall> calls;
        std::vector<ToolCall> tallied;
        for (const Entry& entry : turn.entries) {
            if (const ToolCall* call = callOf(entry)) {
                calls.push_back(*call);
                if (call->kind != ToolCall::Kind::helper && call->kind != ToolCall::Kind::plan) {
                    tallied.push_back(*call);
                }
            }
        }
        // `blocks` has a first element, since hasWork found one in it. Its id may already carry a
        // prefix, as in "worked-plan-" before the entry's id.
        const std::string firstID = blocks.front().id();
        result.push_back(Block{Block::Worked{
            "worked-" + firstID,
            WorkedSummary{duration(turn), WorkTally(tallied).sentence(false), interrupted},
            std::move(inner)}});
        if (finalAnswer) {
            result.push_back(blocks[*finalAnswer]);
        }
        std::vector<FileChange> files = changedFiles(calls);
        if (!files.empty()) {
            result.push_back(Block{
                Block::FilesChanged{"files-" + firstID, std::move(files),
                                    turn.entries.empty() ? std::nullopt : turn.entries.back().at}});
        }
    } else {
        result = std::move(blocks);
    }
    // Set only in a turn that has not ended, so a Live block never follows a Worked one.
    if (running) {
        result.push_back(
            Block{Block::Live{"live-" + running->id.text(), *callOf(*running), running->at}});
    }
    // The end of a turn has a fixed order, wherever the entries stood: the running call, the
    // interruption, the failure.
    if (interrupted) {
        result.push_back(Block{Block::Divider{interruptedID, {Block::DividerKind::Interrupted{}}}});
    }
    if (failure) {
        result.push_back(std::move(*failure));
    }
    return result;
}

// What the blocks of a turn take from the turns before it.
struct Carried {
    TaskPlan plan;
    // The date of the last entry of a turn. A turn without entries, or whose last entry is
    // undated, leaves the earlier value.
    std::optional<Date> lastTime;
};

// Appends the blocks of `turns`, the first of which is turn `first` of the
// conversation; `before` is told each turn's number just before its blocks.
// Unless `reachesEnd`, turns follow them and none of these is the last.
template <typename Before>
void appendTurns(const std::vector<Turn>& turns, std::size_t first, bool reachedStart,
                 const ConversationLiveState& live, Carried& carried, std::vector<Block>& out,
                 Before before, bool reachesEnd = true) {
    TaskPlan& plan = carried.plan;
    std::optional<Date>& lastTime = carried.lastTime;
    // Earlier turns are built with everything off, so their unanswered calls are not shown as
    // running and take no activity from the present helpers.
    const ConversationLiveState quiet;
    for (std::size_t j = 0; j < turns.size(); ++j) {
        const std::size_t k = first + j;
        // Must come before the turn changes `carried` or `out`: the marks recorded here hold the
        // state from which this turn can be built again.
        before(k, turns[j]);
        const Turn& turn = turns[j];
        const bool last = reachesEnd && j + 1 == turns.size();
        bool ended = true;
        // Only the last turn of a session underway can be open, and only until an entry says that
        // it ended, failed or was interrupted.
        if (last && live.isUnderway) {
            ended = std::any_of(turn.entries.begin(), turn.entries.end(), [](const Entry& e) {
                return e.as<Entry::TurnEnded>() || e.as<Entry::Failed>() ||
                       e.as<Entry::Interrupted>();
            });
        }
        if (turn.prompt || turn.unprompted) {
            // Cleared before the turn's own updates are applied. Leading entries that belong to no
            // opened turn leave it as it was.
            plan.belongsToTurn = false;
        }
        for (const Entry& entry : turn.entries) {
            if (const ToolCall* call = callOf(entry); call != nullptr && call->planUpdate) {
                plan.apply(*call->planUpdate);
            }
        }
        // The live plan is only shown and never written into `plan`, so the state carried on comes
        // from the entries alone.
        const TaskPlan& turnPlan = last && live.isUnderway && live.plan ? *live.plan : plan;
        if (turn.prompt && turn.prompt->at) {
            const Date at = *turn.prompt->at;
            // The first turn has no earlier one to measure from: its time shows only when the
            // start was not reached, as there is no SessionStart block then. A later turn shows it
            // after a gap of at least turnTimeGap, or when no earlier date is known.
            const bool shows =
                k == 0 ? !reachedStart : !lastTime || at.secondsSince(*lastTime) >= turnTimeGap;
            if (shows) {
                out.push_back(Block{Block::TurnTime{"time-" + turn.prompt->id.text(), at}});
            }
        }
        if (turn.prompt) {
            const auto& prompt = *turn.prompt->as<Entry::Prompt>();
            out.push_back(Block{Block::Prompt{turn.prompt->id.text(), prompt.text, prompt.queued}});
        }
        std::vector<Block> turnBlocks = body(turn, ended, last ? live : quiet, turnPlan);
        std::move(turnBlocks.begin(), turnBlocks.end(), std::back_inserter(out));
        if (!turn.entries.empty() && turn.entries.back().at) {
            lastTime = turn.entries.back().at;
        }
    }
}

Block sessionStart(const std::vector<Entry>& entries) {
    // Dated by the first prepared entry: preparing drops only tool results
    // from the front.
    for (const Entry& entry : entries) {
        if (entry.as<Entry::ToolResult>() == nullptr) {
            return Block{Block::SessionStart{entry.at}};
        }
    }
    return Block{Block::SessionStart{std::nullopt}};
}

}  // namespace

std::vector<Block> blocks(const std::vector<Entry>& entries, bool reachedStart,
                          const ConversationLiveState& live, bool joinsProseLines) {
    std::vector<Block> out;
    if (reachedStart) {
        out.push_back(sessionStart(entries));
    }
    // The temporary map lives until the end of this statement, which is enough because prepare()
    // copies the results it uses.
    const std::vector<Turn> turns =
        split(prepare(entries, 0, joinsProseLines, collectResults(entries), std::nullopt), 0);
    Carried carried;
    appendTurns(turns, 0, reachedStart, live, carried, out, [](std::size_t, const Turn&) {});
    return out;
}

// The call an entry gives a result to; empty for other entries.
std::string resultCall(const Entry& entry) {
    const auto* result = entry.as<Entry::ToolResult>();
    return result ? result->callID : std::string();
}

// A number no block was given before.
static std::uint64_t freshStamp() {
    static std::atomic<std::uint64_t> next{0};
    // The atomic increment gives each caller its own number, across threads and instances alike.
    // The first one is 1.
    return ++next;
}

// The front of the entries changed while the rest stayed: an older page was
// put in front, or a model that is full let go of its oldest entries as new
// ones arrived. The turns before the first one that stayed whole are built
// again, and the turns from it on keep their blocks as long as what they
// take from the turns before them is the same. False when that does not
// hold: everything is built again.
bool IncrementalBlocks::replaceFront(const std::vector<Entry>& entries, bool reachedStart,
                                     bool joinsProseLines, const Results& results) {
    // Fewer than two marks means a single turn, which would have to be built again anyway.
    if (!built_ || joinsProseLines != joinsProseLines_ || entries.empty() || ids_.empty() ||
        marks_.size() < 2) {
        return false;
    }
    // Entries that went from the front of the ones built, and that came in
    // front of them.
    std::size_t dropped = 0;
    // At most one of the two numbers ends up above 0.
    std::size_t added = 0;
    if (entries.front().id < ids_.front()) {
        // The search needs the ids in ascending order. Old ids 5, 6, 7 and new ones 3, 4, 5, 6 put
        // the old first id at index 2, so `added` is 2. If it is not found, the lists can't be
        // lined up.
        const auto at = std::lower_bound(
            entries.begin(), entries.end(), ids_.front(),
            [](const Entry& entry, const ConversationEntry::ID& id) { return entry.id < id; });
        if (at == entries.end() || !(at->id == ids_.front())) {
            return false;
        }
        added = static_cast<std::size_t>(at - entries.begin());
    } else {
        // The reverse case: old ids 3, 4, 5 and a new first id of 5 make `dropped` 2.
        const auto at = std::lower_bound(ids_.begin(), ids_.end(), entries.front().id);
        if (at == ids_.end() || !(*at == entries.front().id)) {
            return false;
        }
        dropped = static_cast<std::size_t>(at - ids_.begin());
    }
    // The first turn that begins after the cut: it and those after it stay.
    std::size_t kept = 1;
    // A turn that begins exactly at the cut is not kept either: no shared entry would stand before
    // it, and the check of `dated` below needs one.
    while (kept < marks_.size() && marks_[kept].origin <= dropped) {
        ++kept;
    }
    if (kept == marks_.size()) {
        return false;
    }
    // Where the kept turns begin in the new list: an old origin of 12 becomes 10 with 2 dropped,
    // or 15 with 3 added.
    const std::size_t boundary = marks_[kept].origin - dropped + added;
    if (boundary > entries.size()) {
        return false;
    }
    bool dated = false;
    // The entries both lists share before the kept turns must agree one by one. `i - added +
    // dropped` is the old index, and starting at `added` keeps the subtraction from wrapping.
    for (std::size_t i = added; i < boundary; ++i) {
        if (!(entries[i].id == ids_[i - added + dropped])) {
            return false;
        }
        dated = dated || entries[i].at.has_value();
    }
    // The thinking of the kept turns is timed from the latest dated entry
    // before it, which is the same one only when the entries both builds
    // share before the kept turns hold one.
    if (!dated) {
        return false;
    }
    Carried carried;
    std::vector<Block> front;
    if (reachedStart) {
        front.push_back(sessionStart(entries));
    }
    std::vector<Mark> frontMarks;
    // Prepared only up to the boundary but with the results of the whole list, so a call in front
    // still gets a result that arrives later.
    const std::vector<Turn> turns =
        split(prepare(entries, 0, joinsProseLines, results, std::nullopt, boundary), 0);
    // Without a turn in front, the first kept one would become turn 0, which follows another rule
    // for showing its time.
    if (turns.empty()) {
        return false;
    }
    // Other turns follow these, so they are built with a default live state and none of them is
    // treated as the last.
    appendTurns(
        turns, 0, reachedStart, {}, carried, front,
        [&](std::size_t, const Turn& turn) {
            frontMarks.push_back(Mark{turn.origin, front.size(), carried.plan, carried.lastTime});
        },
        false);
    // The kept blocks were built on the old plan and date; if the new front ends with others, they
    // may no longer be right. No member has been changed up to here, so returning false leaves the
    // old state whole.
    if (!(carried.plan == marks_[kept].plan) || carried.lastTime != marks_[kept].lastTime) {
        return false;
    }
    // Everything before this index gives way to the new front. `blocks_` and `stamps_` are cut and
    // filled alike, so that each stamp stays with its block.
    const std::size_t keptBlock = marks_[kept].block;
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(keptBlock));
    blocks_.insert(blocks_.begin(), std::make_move_iterator(front.begin()),
                   std::make_move_iterator(front.end()));
    stamps_.erase(stamps_.begin(), stamps_.begin() + static_cast<std::ptrdiff_t>(keptBlock));
    std::vector<std::uint64_t> fresh(front.size());
    std::generate(fresh.begin(), fresh.end(), freshStamp);
    stamps_.insert(stamps_.begin(), fresh.begin(), fresh.end());
    // Moves the kept marks to their new places: block 20, with 8 old blocks in front replaced by
    // 5, becomes 17. `front` still has its size, as only its elements were moved out.
    for (std::size_t t = kept; t < marks_.size(); ++t) {
        Mark mark = std::move(marks_[t]);
        mark.origin = mark.origin - dropped + added;
        mark.block = mark.block - keptBlock + front.size();
        frontMarks.push_back(std::move(mark));
    }
    marks_ = std::move(frontMarks);
    // Only the front of the ids is brought in line with `entries`; differences at the end are left
    // for blocks() to find.
    ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(dropped));
    std::vector<ConversationEntry::ID> before;
    before.reserve(added);
    for (std::size_t i = 0; i < added; ++i) {
        before.push_back(entries[i].id);
    }
    ids_.insert(ids_.begin(), before.begin(), before.end());
    resultCalls_.erase(resultCalls_.begin(),
                       resultCalls_.begin() + static_cast<std::ptrdiff_t>(dropped));
    std::vector<std::string> calls;
    calls.reserve(added);
    for (std::size_t i = 0; i < added; ++i) {
        calls.push_back(resultCall(entries[i]));
    }
    resultCalls_.insert(resultCalls_.begin(), std::make_move_iterator(calls.begin()),
                        std::make_move_iterator(calls.end()));
    // The numbers of the kept turns may have shifted, so the map is filled anew. try_emplace keeps
    // the first turn for a call id that occurs twice.
    callTurns_.clear();
    for (std::size_t t = 0; t < marks_.size(); ++t) {
        const std::size_t end = t + 1 < marks_.size() ? marks_[t + 1].origin : ids_.size();
        // `ids_` still describes the old end and may be longer than `entries`, hence the second
        // bound.
        for (std::size_t i = marks_[t].origin; i < std::min(end, entries.size()); ++i) {
            if (const ToolCall* call = callOf(entries[i]); call != nullptr && call->id) {
                callTurns_.try_emplace(*call->id, t);
            }
        }
    }
    // blocks() compares this value next and would otherwise discard the blocks just kept.
    reachedStart_ = reachedStart;
    return true;
}

// Brings the kept blocks up to date and returns a reference to them, whose content a later call
// changes. It mends the front, finds the first entry that differs, picks the turn to start from,
// cuts everything back to that turn and builds on from there.
const std::vector<Block>& IncrementalBlocks::blocks(const std::vector<Entry>& entries,
                                                    bool reachedStart,
                                                    const ConversationLiveState& live,
                                                    bool joinsProseLines) {
    // The results are looked for among every entry: gathered once for the
    // front and the end.
    std::optional<Results> gathered;
    const auto results = [&]() -> const Results& {
        // The map points into `entries` and so lasts for this call only. When nothing has changed
        // it is not built at all.
        if (!gathered) {
            gathered = collectResults(entries);
        }
        return *gathered;
    };
    // The answer needs no check: after false the first ids still differ, so `comparable` is false
    // and everything is built again.
    if (built_ && !ids_.empty() && !entries.empty() && !(entries.front().id == ids_.front())) {
        replaceFront(entries, reachedStart, joinsProseLines, results());
    }
    // The first entry that differs from the ones built last time.
    std::size_t same = 0;
    const bool comparable = built_ && reachedStart == reachedStart_ &&
                            joinsProseLines == joinsProseLines_ && !ids_.empty() &&
                            !entries.empty() && entries.front().id == ids_.front();
    if (comparable) {
        const std::size_t shorter = std::min(ids_.size(), entries.size());
        // Only ids are compared, so an entry is taken to keep its content as long as it keeps its
        // id.
        while (same < shorter && entries[same].id == ids_[same]) {
            ++same;
        }
        // The live state has to match too, since it alone can change the last turn's blocks.
        if (same == entries.size() && same == ids_.size() && live == live_) {
            return blocks_;
        }
    }
    // Rebuild from the turn of the last entry that stayed, which was the last
    // turn or is now followed by changed ones, and from any turn whose calls
    // get a result from the entries after it.
    std::size_t from = 0;
    if (comparable && same > 0 && !marks_.empty()) {
        std::size_t turn = marks_.size() - 1;
        // Finds the turn that holds entry `same - 1`. With origins 0, 4 and 9 and `same` at 9,
        // entry 8 lies in turn 1, so turns 1 and 2 are built again.
        while (turn > 0 && marks_[turn].origin > same - 1) {
            --turn;
        }
        // A new result may answer a call many turns back. The earliest turn concerned wins,
        // because building always runs on from there to the end.
        for (std::size_t i = same; i < entries.size(); ++i) {
            if (const auto* result = entries[i].as<Entry::ToolResult>()) {
                if (const auto found = callTurns_.find(result->callID); found != callTurns_.end()) {
                    turn = std::min(turn, found->second);
                }
            }
        }
        // A result that went (the last entries are read again, or replaced)
        // leaves its call without it, or with an earlier one.
        for (std::size_t i = same; i < resultCalls_.size(); ++i) {
            if (resultCalls_[i].empty()) {
                continue;
            }
            if (const auto found = callTurns_.find(resultCalls_[i]); found != callTurns_.end()) {
                turn = std::min(turn, found->second);
            }
        }
        from = turn;
    }
    Carried carried;
    std::size_t origin = 0;
    if (from == 0) {
        blocks_.clear();
        stamps_.clear();
        marks_.clear();
        callTurns_.clear();
        if (reachedStart) {
            blocks_.push_back(sessionStart(entries));
        }
    } else {
        // Goes back to the state before turn `from`, whose mark is dropped as well and recorded
        // again below. `mark` refers into `marks_`, so it has to be read before that list is cut.
        const Mark& mark = marks_[from];
        blocks_.resize(mark.block);
        stamps_.resize(mark.block);
        carried = Carried{mark.plan, mark.lastTime};
        origin = mark.origin;
        marks_.resize(from);
    }
    std::optional<Date> lastAt;
    // Looks up the latest date before the rebuilt part, which a build from the start would have
    // carried along to here. It stays absent when the origin is 0.
    for (std::size_t i = origin; i-- > 0 && !lastAt;) {
        lastAt = entries[i].at;
    }
    const std::vector<Turn> turns =
        split(prepare(entries, origin, joinsProseLines, results(), lastAt), origin);
    appendTurns(
        turns, from, reachedStart, live, carried, blocks_, [&](std::size_t k, const Turn& turn) {
            // The turns are appended straight to `blocks_`, so its size now is the index at which
            // a later call cuts.
            marks_.push_back(Mark{turn.origin, blocks_.size(), carried.plan, carried.lastTime});
            for (const Entry& entry : turn.entries) {
                if (const ToolCall* call = callOf(entry); call != nullptr && call->id) {
                    const auto [found, added] = callTurns_.try_emplace(*call->id, k);
                    // A partial build leaves the calls of the cut turns in the map. A number left
                    // too low only makes a later call start further back, while one too high would
                    // let it miss the call's turn.
                    found->second = std::min(found->second, k);
                }
            }
        });
    // Only the blocks just built lack a stamp; those before the cut keep theirs.
    while (stamps_.size() < blocks_.size()) {
        stamps_.push_back(freshStamp());
    }
    // The entries before the first that differs stay as they were.
    const std::size_t kept = std::min({same, ids_.size(), resultCalls_.size()});
    // Cut to the shared part and filled from `entries`, so both lists end with one item for each
    // entry. When nothing was comparable, `same` is 0 and they are filled from the beginning.
    ids_.resize(kept);
    resultCalls_.resize(kept);
    ids_.reserve(entries.size());
    resultCalls_.reserve(entries.size());
    for (std::size_t i = kept; i < entries.size(); ++i) {
        ids_.push_back(entries[i].id);
        resultCalls_.push_back(resultCall(entries[i]));
    }
    // Stored last, since the comparisons above need the values of the previous call.
    built_ = true;
    reachedStart_ = reachedStart;
    joinsProseLines_ = joinsProseLines;
    live_ = live;
    return blocks_;
}

// Sums the changed lines for each path, in the order in which the paths first occur.
std::vector<FileChange> changedFiles(const std::vector<ToolCall>& calls) {
    std::vector<FileChange> files;
    std::map<std::string, std::size_t, std::less<>> index;
    for (const ToolCall& call : calls) {
        if (call.kind != ToolCall::Kind::edit && call.kind != ToolCall::Kind::write) {
            continue;
        }
        // Only a path read from the call's input names a file: calls of the
        // item readers carry an activity line as their target.
        if (!call.fullTarget || (call.result && call.result->isError)) {
            // A call that returned an error is left out, while one still without a result counts.
            continue;
        }
        const std::string& path = *call.fullTarget;
        // Offers the next free place in `files` and changes nothing for a known path: paths a, b,
        // a give places 0, 1, 0, so the third call adds to the first item.
        const auto [found, inserted] = index.try_emplace(path, files.size());
        if (inserted) {
            files.push_back(FileChange{path, 0, 0});
        }
        FileChange& change = files[found->second];
        change.added = saturatingSum(change.added, call.added.value_or(0));
        change.removed = saturatingSum(change.removed, call.removed.value_or(0));
    }
    return files;
}

}  // namespace brimlatch::ConversationBuilder
