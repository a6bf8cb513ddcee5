/*
 * Folds transcript items into the snapshot, one case at a time. apply visits the item's variant
 * with an Applier, which needs an overload for every case or the visit does not compile. Messages
 * that carry an id and Once items pass through remember first, so that a repeat changes nothing.
 * The turn phase belongs to whichever item set it last, which makes the order of the items matter.
 */
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

#include <algorithm>

#include "Core/Session/SaturatingCount.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"

namespace brimlatch {

namespace {

void increment(std::int64_t& counter) {
    counter = saturatingSum(counter, 1);
}

// Expects the oldest value in front: with a limit of 256 and 258 values, the first two are erased.
template <class T>
void keepNewest(std::vector<T>& values, std::size_t limit) {
    if (values.size() > limit) {
        values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(limit));
    }
}

}  // namespace

// The operators are const yet change the snapshot, because they reach it through a reference.
// Being a nested type, it may call the private remember.
struct TranscriptSnapshot::Applier {
    TranscriptSnapshot& s;

    void running() const { s.turnPhase = TurnPhase{TurnPhase::Running{}}; }

    // Compares with the latest text alone: the texts A, A, B, A count as three.
    void operator()(const TranscriptItem::AssistantText& item) const {
        if (s.lastAssistantText == item.text) {
            return;
        }
        s.lastAssistantText = item.text;
        increment(s.assistantTextCount);
    }
    // A prompt equal to the last one leaves the phase as it is, but the file list and the plan's
    // tie to the turn are reset either way.
    void operator()(const TranscriptItem::UserPrompt& item) const {
        if (s.lastPrompt != item.text) {
            s.lastPrompt = item.text;
            running();
        }
        if (s.plan) {
            s.plan->belongsToTurn = false;
        }
        s.turnFiles.clear();
    }
    // Plan tools keep the previous activity on show, though they too mark the turn as running.
    void operator()(const TranscriptItem::AssistantToolUse& item) const {
        if (!TaskPlan::Update::planTools().contains(item.name)) {
            s.lastToolActivity = item.activity;
        }
        running();
    }
    void operator()(const TranscriptItem::ToolResultIDs& item) const {
        s.recentToolResultIDs.insert(s.recentToolResultIDs.end(), item.ids.begin(), item.ids.end());
        keepNewest(s.recentToolResultIDs, rememberedKeys);
    }
    void operator()(const TranscriptItem::Usage& item) const {
        s.contextTokens = item.tokens;
        // Usage without a model keeps the model known so far.
        if (item.model) {
            s.contextModel = item.model;
        }
    }
    void operator()(const TranscriptItem::Model& item) const { s.contextModel = item.model; }
    void operator()(const TranscriptItem::Effort& item) const { s.contextEffort = item.effort; }
    void operator()(const TranscriptItem::ContextWindow& item) const {
        s.contextLimit = item.tokens;
    }
    void operator()(const TranscriptItem::Title& item) const { s.aiTitle = item.title; }
    // Goes through AssistantText, so a new id with the same text as the latest reply is not
    // counted again.
    void operator()(const TranscriptItem::AssistantMessage& item) const {
        if (s.remember(item.id)) {
            (*this)(TranscriptItem::AssistantText{item.text});
        }
    }
    void operator()(const TranscriptItem::UserMessage& item) const {
        if (!s.remember(item.id)) {
            return;
        }
        if (s.lastPrompt != item.text) {
            s.lastPrompt = item.text;
            running();
        }
        s.turnFiles.clear();
    }
    void operator()(const TranscriptItem::Once& item) const {
        // The prefix keeps these keys apart from message ids in the shared list. The item is
        // checked first, so an empty one does not use up its key.
        if (item.item && s.remember("once:" + item.key)) {
            s.apply(*item.item);
        }
    }
    void operator()(const TranscriptItem::CacheRequest& item) const {
        // The lifetime is updated before the repeat check below. With neither count above zero the
        // earlier lifetime stays.
        if (item.fiveMinuteTokens > 0) {
            s.lastCacheTTL = 300;
        } else if (item.oneHourTokens > 0) {
            s.lastCacheTTL = 3600;
        }
        // Records that repeat a request's id must not date the cache anew. A request without an id
        // is never taken for a repeat.
        if (item.id && item.id == s.lastRequestID) {
            return;
        }
        s.lastRequestID = item.id;
        if (!s.lastCacheTTL) {
            return;
        }
        // A request is dated by the last stamped row. Before any stamp it gets distantPast as a
        // placeholder, and the next RowStamp fills in the time.
        s.requestAwaitsStamp = !s.lastRowAt.has_value();
        s.promptCache =
            PromptCache{s.lastRowAt.value_or(distantPast), *s.lastCacheTTL, item.promptTokens};
    }
    void operator()(const TranscriptItem::RowStamp& item) const {
        if (s.requestAwaitsStamp) {
            if (s.promptCache) {
                s.promptCache->lastRequestAt = item.at;
            }
            s.requestAwaitsStamp = false;
        }
        s.lastRowAt = item.at;
    }
    void operator()(const TranscriptItem::TurnFailed& item) const {
        s.turnPhase = TurnPhase{TurnPhase::Failed{item.error}};
        increment(s.turnFailureCount);
    }
    void operator()(const TranscriptItem::Harness& item) const {
        s.harnessVersion = item.version;
        s.harnessEntrypoint = item.entrypoint;
    }
    void operator()(const TranscriptItem::PlanUpdate& item) const {
        // Works on a copy, starting from an empty plan if there is none. A plan that has no source
        // after the update is dropped.
        TaskPlan plan = s.plan.value_or(TaskPlan{});
        plan.apply(item.update);
        if (plan.source) {
            s.plan = std::move(plan);
        } else {
            s.plan.reset();
        }
    }
    void operator()(const TranscriptItem::FileChanged& item) const {
        s.turnFiles = FileChange::merging(item.change, std::move(s.turnFiles));
    }
    void operator()(const TranscriptItem::ToolResult&) const {
        increment(s.toolResultCount);
        running();
    }
    void operator()(const TranscriptItem::TurnStarted&) const {
        running();
        s.turnFiles.clear();
    }
    void operator()(const TranscriptItem::TurnEnded&) const {
        s.turnPhase = TurnPhase{TurnPhase::Ended{}};
    }
    void operator()(const TranscriptItem::TurnAborted&) const {
        s.turnPhase = TurnPhase{TurnPhase::Aborted{}};
        increment(s.turnAbortCount);
    }
};

void TranscriptSnapshot::apply(const TranscriptItem& item) {
    std::visit(Applier{*this}, item.value);
}

// The linear search is bounded by the 256 keys kept. A hit does not renew a key's place, so the
// first key is forgotten when the 257th distinct one arrives, and would then count as new.
bool TranscriptSnapshot::remember(const std::string& key) {
    if (std::find(seenMessageIDs.begin(), seenMessageIDs.end(), key) != seenMessageIDs.end()) {
        return false;
    }
    seenMessageIDs.push_back(key);
    keepNewest(seenMessageIDs, rememberedKeys);
    return true;
}

}  // namespace brimlatch
