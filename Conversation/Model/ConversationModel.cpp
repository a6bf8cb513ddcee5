/*
 * Follows one transcript and holds a bounded run of its entries, oldest first. The pager does the
 * reading on a serial queue named for this model, and each result is delivered back to the model:
 * open brings the first page, loadOlder puts pages in front, and tail reads add at the end, where
 * append trims the front when a limit is passed. Reads carry the generation_ they were asked in,
 * and an answer from before a restart is dropped. Setters only raise changed_; notify turns any
 * number of changes into one signal.
 */
#include "Conversation/Model/ConversationModel.hpp"

#include <algorithm>
#include <atomic>

#include "Conversation/Readers/TranscriptPager.hpp"
#include "Conversation/Readers/TranscriptWatcher.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/SaturatingCount.hpp"

namespace brimlatch {

namespace {

// Raises the flag only when the value really differs and never lowers it, so several calls can
// share one flag before a single notify.
template <class T>
void assign(T& field, T value, bool& changed) {
    if (!(field == value)) {
        field = std::move(value);
        changed = true;
    }
}

std::int64_t bytesOf(const std::optional<std::string>& text) {
    return text ? static_cast<std::int64_t>(text->size()) : 0;
}

// Measure has no catch-all, so a new kind of detail does not compile until it is given a size. A
// hunk replacing 10 bytes with 15 counts as 25.
std::int64_t detailBytes(const ToolCall::Detail& detail) {
    struct Measure {
        std::int64_t operator()(const ToolCall::Detail::Command& command) const {
            return static_cast<std::int64_t>(command.text.size());
        }
        std::int64_t operator()(const ToolCall::Detail::Diff& diff) const {
            std::int64_t total = 0;
            for (const EditHunk& hunk : diff.hunks) {
                total += static_cast<std::int64_t>(hunk.oldString.size() + hunk.newString.size());
            }
            return total;
        }
        std::int64_t operator()(const ToolCall::Detail::UnifiedDiff& diff) const {
            return static_cast<std::int64_t>(diff.text.size());
        }
        std::int64_t operator()(const ToolCall::Detail::File& file) const {
            return static_cast<std::int64_t>(file.content.size());
        }
        std::int64_t operator()(const ToolCall::Detail::Parameters& parameters) const {
            std::int64_t total = 0;
            for (const ToolParameter& parameter : parameters.parameters) {
                total += static_cast<std::int64_t>(parameter.key.size() + parameter.value.size());
            }
            return total;
        }
    };
    return std::visit(Measure{}, detail.value);
}

// An estimate of what an entry costs, not its exact memory. The fixed part makes entries without
// text count towards the byte limit too: a prompt of 100 bytes gives 164, and kinds without their
// own overload give 64. The result must not change while an entry is held, since the same amount
// is added on arrival and taken off on trimming.
struct EntryMeasure {
    std::int64_t operator()(const ConversationEntry::Prompt& prompt) const {
        return 64 + static_cast<std::int64_t>(prompt.text.size());
    }
    std::int64_t operator()(const ConversationEntry::Prose& prose) const {
        return 64 + static_cast<std::int64_t>(prose.text.size());
    }
    std::int64_t operator()(const ConversationEntry::PlanText& plan) const {
        return 64 + static_cast<std::int64_t>(plan.text.size());
    }
    std::int64_t operator()(const ConversationEntry::Thinking& thinking) const {
        return 64 + bytesOf(thinking.text);
    }
    std::int64_t operator()(const ConversationEntry::ToolResult& result) const {
        return 64 + bytesOf(result.result.output);
    }
    std::int64_t operator()(const ConversationEntry::Failed& failed) const {
        return 64 + bytesOf(failed.text);
    }
    std::int64_t operator()(const ConversationEntry::Compacted& compacted) const {
        return 64 + bytesOf(compacted.summary);
    }
    std::int64_t operator()(const ConversationEntry::Tool& tool) const {
        const ToolCall& call = tool.call;
        // A call with a 20-byte target, no full target, no detail and 1000 bytes of output comes
        // to 1148.
        std::int64_t total =
            128 + static_cast<std::int64_t>(call.target.size()) + bytesOf(call.fullTarget);
        if (call.result) {
            total += bytesOf(call.result->output);
        }
        if (call.detail) {
            total += detailBytes(*call.detail);
        }
        return total;
    }
    std::int64_t operator()(const auto&) const { return 64; }
};

std::string nextQueueName() {
    static std::atomic<std::uint64_t> counter{0};
    return "app.brimlatch.conversation." + std::to_string(counter.fetch_add(1));
}

}  // namespace

struct ConversationModel::PagerCall {
    TranscriptPager::Opening opening;
    TranscriptPager::Page page;
};

ConversationModel::ConversationModel(std::string sessionID,
                                     std::optional<ConversationSource> source)
    : sessionID_(std::move(sessionID)), queueName_(nextQueueName()) {
    MainThread::assertOnMainThread();
    if (!source) {
        // pager_ stays null from here on, which is what makes start and loadOlder do nothing.
        phase_ = Phase::unavailable;
        return;
    }
    joinsProseLines_ = source->joinsProseLines;
    // The path and the polling flag are taken now, because the file is moved into the pager below.
    transcriptPath_ = source->file->path();
    polled_ = source->file->isPolled();
    pager_ = std::make_shared<TranscriptPager>(std::move(source->file), std::move(source->reader),
                                               source->followsChain, lineLimit);
}

ConversationModel::~ConversationModel() = default;

// Runs read on the queue and hands its result to deliver with the model. read gets the pager alone
// and must not touch the model, whose state belongs to the main thread. The job holds its own
// share of the pager, so the pager lives until the read is done. pager_ must not be null.
template <class Read, class Deliver>
void ConversationModel::onQueue(Read read, Deliver deliver) {
    BackgroundWork::current().runSeriallyThenPost(
        queueName_, [pager = pager_, read = std::move(read)] { return read(*pager); },
        self_.bind([deliver = std::move(deliver)](ConversationModel& model, auto result) {
            deliver(model, std::move(result));
        }));
}

void ConversationModel::notify() {
    if (changed_) {
        // Lowered before the signal, so that a change made by a listener during it raises the flag
        // afresh and is not lost.
        changed_ = false;
        changed.emit();
    }
}

void ConversationModel::start() {
    MainThread::assertOnMainThread();
    if (!pager_ || isWatching_) {
        return;
    }
    isWatching_ = true;
    // A model that was ready still has its entries and only needs what was written while it was
    // stopped. In other phases the transcript is opened from scratch.
    if (phase_ == Phase::ready) {
        scheduleTail(true);
        watch();
    } else {
        open();
    }
}

// Ends following and retries but keeps the entries and the phase, so that start can carry on from
// them. A read already under way may still deliver.
void ConversationModel::stop() {
    MainThread::assertOnMainThread();
    isWatching_ = false;
    stopFollowing();
    restartTask_.cancel();
    olderRetry_.cancel();
}

void ConversationModel::stopFollowing() {
    watcher_.reset();
    poller_.cancel();
}

void ConversationModel::open() {
    const std::int64_t generation = generation_;
    onQueue(
        [](TranscriptPager& pager) {
            PagerCall call;
            call.opening = pager.open();
            if (call.opening.kind == TranscriptPager::Opening::Kind::ready) {
                call.page = pager.olderPage(pageEntries, pageBytes);
            }
            return call;
        },
        [generation](ConversationModel& model, PagerCall call) {
            if (model.generation_ != generation) {
                return;
            }
            switch (call.opening.kind) {
                case TranscriptPager::Opening::Kind::missing:
                    assign(model.phase_, Phase::missing, model.changed_);
                    model.notify();
                    model.retryOpen(openRetries);
                    return;
                case TranscriptPager::Opening::Kind::archived:
                    assign(model.phase_, Phase::archived, model.changed_);
                    model.notify();
                    return;
                case TranscriptPager::Opening::Kind::ready:
                    break;
            }
            // Not announced on its own: the notify in prepend reports the phase and the first
            // entries together.
            assign(model.phase_, Phase::ready, model.changed_);
            const bool failed = call.page.failed;
            model.prepend(std::move(call.page.entries), call.page.reachedStart);
            if (failed) {
                model.olderReadFailed();
            }
            // stop may have been called while the page was being read.
            if (model.isWatching_) {
                model.watch();
            }
        });
}

void ConversationModel::loadOlder() {
    MainThread::assertOnMainThread();
    // One older read runs at a time, and none while a retry is waiting, so repeated requests
    // cannot get round the growing delay.
    if (!pager_ || phase_ != Phase::ready || reachedStart_ || reachedLimit_ || isLoadingOlder_ ||
        olderRetry_.isActive()) {
        return;
    }
    assign(isLoadingOlder_, true, changed_);
    notify();
    const std::int64_t generation = generation_;
    // Tells whether append trimmed the front during the read. If trims_ goes from 2 to 3
    // meanwhile, the page is discarded, and the next one starts where append told the pager to
    // resume.
    const std::int64_t trims = trims_;
    onQueue([](TranscriptPager& pager) { return pager.olderPage(pageEntries, pageBytes); },
            [generation, trims](ConversationModel& model, TranscriptPager::Page page) {
                // isLoadingOlder_ is left alone here: restart has cleared it, and a newer read may
                // have set it again.
                if (model.generation_ != generation) {
                    return;
                }
                assign(model.isLoadingOlder_, false, model.changed_);
                if (model.trims_ != trims) {
                    // Read from behind entries let go of since: its place is
                    // no longer directly before the first entry.
                    model.notify();
                    return;
                }
                const bool failed = page.failed;
                if (!failed) {
                    assign(model.olderReadsFailing_, false, model.changed_);
                    model.olderRetryDelay_ = firstOlderRetry;
                }
                model.prepend(std::move(page.entries), page.reachedStart);
                if (failed) {
                    model.olderReadFailed();
                }
            });
}

// Each failure in a row doubles the next wait, up to longestOlderRetry; a successful loadOlder
// sets it back to firstOlderRetry.
void ConversationModel::olderReadFailed() {
    assign(olderReadsFailing_, true, changed_);
    notify();
    olderRetry_ =
        MainActor::current().after(olderRetryDelay_, self_.bind([](ConversationModel& model) {
            // Emptied first, because loadOlder returns at once while olderRetry_ is active.
            model.olderRetry_ = TimerHandle();
            model.loadOlder();
        }));
    olderRetryDelay_ = std::min<Duration>(olderRetryDelay_ * 2, longestOlderRetry);
}

// Refuses a second entry with a known key but another id; entries without a key pass. It also
// records the key, so it is called last, for entries that have passed the order checks. Keys stay
// after trimming, which is why the id is compared.
bool ConversationModel::accepts(const ConversationEntry& entry) {
    if (!entry.key) {
        return true;
    }
    const auto [found, inserted] = keys_.try_emplace(*entry.key, entry.id);
    // The same entry read again (after it was let go of) is no duplicate.
    return inserted || found->second == entry.id;
}

void ConversationModel::prepend(std::vector<ConversationEntry> page, bool reachedStart) {
    std::vector<ConversationEntry> kept;
    kept.reserve(page.size());
    for (ConversationEntry& entry : page) {
        // Only entries older than the first one held are taken, so a page that overlaps them adds
        // nothing twice.
        if (!entries_.empty() && !(entry.id < entries_.front().id)) {
            continue;
        }
        if (!accepts(entry)) {
            continue;
        }
        textBytes_ = saturatingSum(textBytes_, size(entry));
        kept.push_back(std::move(entry));
    }
    if (!kept.empty()) {
        entries_.insert(entries_.begin(), std::make_move_iterator(kept.begin()),
                        std::make_move_iterator(kept.end()));
        changed_ = true;
    }
    assign(reachedStart_, reachedStart, changed_);
    // Nothing is trimmed here, so one page may go past a limit; the flag then keeps loadOlder from
    // fetching more until a restart.
    if (textBytes_ > textByteLimit || entries_.size() > entryLimit) {
        assign(reachedLimit_, true, changed_);
    }
    notify();
}

void ConversationModel::append(std::vector<ConversationEntry> newEntries) {
    std::vector<ConversationEntry> kept;
    for (ConversationEntry& entry : newEntries) {
        // Ids must rise strictly, both past the last held entry and within the batch. If the last
        // held id ranks 5 and the batch ranks 5, 6, 6, 7, only one 6 and the 7 are kept.
        if (!entries_.empty() && !(entries_.back().id < entry.id)) {
            continue;
        }
        if (!kept.empty() && !(kept.back().id < entry.id)) {
            continue;
        }
        if (!accepts(entry)) {
            continue;
        }
        kept.push_back(std::move(entry));
    }
    if (kept.empty()) {
        return;
    }
    for (ConversationEntry& entry : kept) {
        textBytes_ = saturatingSum(textBytes_, size(entry));
        entries_.push_back(std::move(entry));
    }
    appended_ = saturatingSum(appended_, static_cast<std::int64_t>(kept.size()));
    changed_ = true;

    std::size_t trimmed = 0;
    const auto removeFront = [&] {
        textBytes_ = saturatingDifference(textBytes_, size(entries_[trimmed]));
        ++trimmed;
    };
    // Counts what to remove and leaves the erasing to one step below. The newest entry stays even
    // if it alone is over the byte limit.
    while ((textBytes_ > textByteLimit || entries_.size() - trimmed > entryLimit) &&
           entries_.size() - trimmed >= 2) {
        removeFront();
    }
    if (trimmed > 0) {
        // Let go of whole lines only, so that paging back reads the cut line
        // again rather than losing what was left of it.
        const std::uint64_t cutLine = entries_[trimmed - 1].id.offset;
        // If a line gave three entries and the loop above removed one, the other two go as well,
        // unless that would leave nothing.
        while (entries_.size() - trimmed >= 2 && entries_[trimmed].id.offset == cutLine) {
            removeFront();
        }
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(trimmed));
        assign(reachedStart_, false, changed_);
        // The pager's back cursor still stands behind what was let go of:
        // move it up to the first survivor, so an older page continues from
        // there instead of leaving a silent gap.
        ++trims_;
        const std::uint64_t resumeAt = entries_.front().id.offset;
        // Queued like the reads, so the cursor moves after any older read already waiting. The
        // returned value only gives onQueue a result to pass on.
        onQueue(
            [resumeAt](TranscriptPager& pager) {
                pager.resumeOlderFrom(resumeAt);
                return true;
            },
            [](ConversationModel&, bool) {});
    }
    notify();
}

void ConversationModel::watch() {
    if (watcher_ || poller_.isActive() || !pager_) {
        return;
    }
    if (polled_) {
        poller_ = MainActor::current().after(pollInterval, self_.bind([](ConversationModel& model) {
            // The timer fires once; its handle is emptied so that the call to watch below can set
            // the next one.
            model.poller_ = TimerHandle();
            model.scheduleTail(true);
            model.watch();
        }));
        return;
    }
    watcher_ = TranscriptWatcher::watch(
        *transcriptPath_, self_.bind([](ConversationModel& model, TranscriptWatcher::Event event) {
            if (event == TranscriptWatcher::Event::removed) {
                model.watcher_.reset();
                // The delay gives a replaced file time to appear again. If it is still missing
                // then, open falls back to retryOpen.
                model.restartTask_ = MainActor::current().after(
                    reopenDelay, model.self_.bind([](ConversationModel& self) {
                        if (self.isWatching_) {
                            self.restart();
                        }
                    }));
            } else {
                model.scheduleTail(false);
            }
        }));
}

void ConversationModel::scheduleTail(bool immediately) {
    if (!pager_ || tailScheduled_) {
        return;
    }
    // Stays set until the read delivers, so a burst of events leads to one read.
    tailScheduled_ = true;
    if (immediately) {
        runTail();
        return;
    }
    tailTimer_ = MainActor::current().after(
        tailDelay, self_.bind([](ConversationModel& model) { model.runTail(); }));
}

void ConversationModel::runTail() {
    const std::int64_t generation = generation_;
    onQueue([](TranscriptPager& pager) { return pager.newerEntries(); },
            [generation](ConversationModel& model, TranscriptPager::Tail tail) {
                // Cleared before the generation check: restart does not reset it, and left set it
                // would block later tail reads.
                model.tailScheduled_ = false;
                if (model.generation_ != generation) {
                    return;
                }
                if (tail.restarted) {
                    model.restart();
                    return;
                }
                model.append(std::move(tail.entries));
                // A backlog larger than one read: a finished session writes
                // nothing more, so no event would ever fetch the rest.
                if (tail.more) {
                    // Set by hand because runTail is called directly, and events must not start a
                    // second read beside it.
                    model.tailScheduled_ = true;
                    model.runTail();
                }
            });
}

// Waits, checks for the file on the queue, then restarts or waits again. With 3 attempts the file
// is checked three times, after which the phase stays missing.
void ConversationModel::retryOpen(int attemptsLeft) {
    restartTask_ = MainActor::current().after(
        openRetryInterval, self_.bind([attemptsLeft](ConversationModel& model) {
            if (!model.isWatching_ || !model.pager_) {
                return;
            }
            const std::int64_t generation = model.generation_;
            model.onQueue([](TranscriptPager& pager) { return pager.exists(); },
                          [generation, attemptsLeft](ConversationModel& self, bool exists) {
                              // Stopped, or started over, meanwhile.
                              if (!self.isWatching_ || self.generation_ != generation ||
                                  self.restartTask_.isActive()) {
                                  return;
                              }
                              if (exists) {
                                  self.restart();
                              } else if (attemptsLeft > 1) {
                                  self.retryOpen(attemptsLeft - 1);
                              }
                          });
        }));
}

void ConversationModel::restart() {
    if (!pager_) {
        return;
    }
    stopFollowing();
    // Raised before open, which takes the new number, so that answers to earlier reads no longer
    // match.
    ++generation_;
    changed_ = true;
    entries_.clear();
    // An entry may come back with the same key at another place in the file, and an old key would
    // make accepts refuse it.
    keys_.clear();
    textBytes_ = 0;
    reachedStart_ = false;
    reachedLimit_ = false;
    isLoadingOlder_ = false;
    olderReadsFailing_ = false;
    olderRetry_.cancel();
    olderRetryDelay_ = firstOlderRetry;
    phase_ = Phase::loading;
    notify();
    open();
}

std::int64_t ConversationModel::size(const ConversationEntry& entry) {
    return std::visit(EntryMeasure{}, entry.kind);
}

}  // namespace brimlatch
