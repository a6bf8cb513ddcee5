/*
 * Runs each card's chips as a small state machine. offer() queues chips for new moments, advance()
 * opens the first in the queue, a timer ends its hold, and closeAndContinue() closes it and starts
 * the gap that leads back to advance(). peek() and toggle() act at once, past the queue, which
 * goes on after the close. A card has one timer slot, shared by closing and advancing, so starting
 * either replaces the other. All state is kept by card id and belongs to the main thread.
 */
#include "UI/Card/HeaderChips.hpp"

#include <QQmlEngine>

#include <algorithm>

#include "Core/Runtime/MainActor.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::card {
namespace {

const char* nameOf(HeaderChip chip) {
    return chip == HeaderChip::cache ? "cache" : "context";
}

/// The first 14 characters of a card id, for the log.
std::string shortID(const std::string& id) {
    size_t end = 0;
    // Counts UTF-8 characters, not bytes: continuation bytes (10xxxxxx) are taken along with their
    // lead byte, so the cut never splits a character.
    for (int characters = 0; end < id.size() && characters < 14; ++characters) {
        ++end;
        while (end < id.size() && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return id.substr(0, end);
}

// QML passes plain integers; any value but 0 and 1 gives nothing, and the caller then ignores the
// request.
std::optional<HeaderChip> chipOf(int value) {
    if (value == static_cast<int>(HeaderChip::cache) ||
        value == static_cast<int>(HeaderChip::context)) {
        return static_cast<HeaderChip>(value);
    }
    return std::nullopt;
}

}  // namespace

void HeaderChipCard::set(std::optional<HeaderChip> chip, Motion motion) {
    // Returning here also leaves motion_ alone, so views still read how the last real change was
    // made.
    if (chip == open_) {
        return;
    }
    // Both members are stored before the signal, because the chip and motion properties all notify
    // through openChanged.
    open_ = chip;
    motion_ = motion;
    Q_EMIT openChanged();
}

HeaderChips& HeaderChips::shared() {
    // Never deleted, so the reference stays valid until the process ends.
    static HeaderChips* coordinator = new HeaderChips(nullptr);
    return *coordinator;
}

HeaderChips* HeaderChips::create(QQmlEngine*, QJSEngine*) {
    HeaderChips* coordinator = &shared();
    // The engine would otherwise own the singleton it gets here and delete the object that
    // shared() still hands out.
    QQmlEngine::setObjectOwnership(coordinator, QQmlEngine::CppOwnership);
    return coordinator;
}

HeaderChips::HeaderChips(QObject* parent) : QObject(parent) {}

HeaderChips::~HeaderChips() = default;

HeaderChips::Card* HeaderChips::card(const std::string& id) {
    auto found = cards_.find(id);
    if (found == cards_.end()) {
        auto* made = new Card(this);
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        found = cards_.emplace(id, made).first;
    }
    return found->second;
}

void HeaderChips::peek(Chip chip, const std::string& card) {
    MainThread::assertOnMainThread();
    if (openOn(card) == chip) {
        return;
    }
    diagnostic("chips: " + shortID(card) + " opens " + nameOf(chip) + " on demand");
    // The pending timer may be the previous chip's close or the gap before a queued chip; neither
    // may cut into the new hold.
    cancelTimer(card);
    set(chip, card, Card::Motion::open);
    scheduleClose(card, hold);
}

void HeaderChips::toggle(Chip chip, const std::string& card) {
    MainThread::assertOnMainThread();
    if (openOn(card) == chip) {
        diagnostic("chips: " + shortID(card) + " closes " + nameOf(chip) + " on a press");
        closeAndContinue(card);
    } else {
        peek(chip, card);
    }
}

void HeaderChips::offer(const std::vector<Moment>& moments, const std::string& card, bool visible,
                        bool quiet) {
    MainThread::assertOnMainThread();
    if (quiet) {
        // Emptied before closing, so that closeAndContinue() finds nothing queued and starts no
        // gap timer. The moments are not recorded as shown either.
        waiting_.erase(card);
        if (openOn(card)) {
            closeAndContinue(card);
        }
        return;
    }
    if (!visible) {
        // Not recorded: the moments count again once the card can be seen.
        hide(card);
        return;
    }
    std::vector<Chip> waiting;
    // The queue is rebuilt on each offer: a waiting chip stays only while some current moment
    // still names it.
    for (Chip chip : waiting_[card]) {
        const bool stillOffered = std::any_of(moments.begin(), moments.end(),
                                              [&](const Moment& m) { return m.chip == chip; });
        if (stillOffered) {
            waiting.push_back(chip);
        }
    }
    std::set<std::string>& shown = shown_[card];
    const std::optional<Chip> open = openOn(card);
    for (const Moment& moment : moments) {
        // The key is recorded even when its chip is already open or queued, so the same moment
        // does not open the chip a second time later.
        if (!shown.insert(moment.key).second) {
            continue;
        }
        if (open == moment.chip ||
            std::find(waiting.begin(), waiting.end(), moment.chip) != waiting.end()) {
            continue;
        }
        waiting.push_back(moment.chip);
    }
    // Sorts by enum value: with context waiting, a new cache moment gives cache, then context.
    std::stable_sort(waiting.begin(), waiting.end());
    waiting_[card] = std::move(waiting);
    advance(card);
}

void HeaderChips::pointer(bool onCard, const std::string& card) {
    MainThread::assertOnMainThread();
    if (onCard) {
        pointerOnCard_.insert(card);
        return;
    }
    pointerOnCard_.erase(card);
    // Only a chip whose hold ran out under the pointer is marked here. If the hold is still
    // running, leaving the card changes nothing and its timer closes the chip as usual.
    if (closeWhenPointerLeaves_.erase(card) > 0) {
        scheduleClose(card, afterPointer);
    }
}

HeaderChipCard* HeaderChips::record(const QString& card) {
    return this->card(card.toStdString());
}

void HeaderChips::peekChip(int chip, const QString& card) {
    if (auto known = chipOf(chip)) {
        peek(*known, card.toStdString());
    }
}

void HeaderChips::toggleChip(int chip, const QString& card) {
    if (auto known = chipOf(chip)) {
        toggle(*known, card.toStdString());
    }
}

void HeaderChips::pointerOnCard(bool onCard, const QString& card) {
    pointer(onCard, card.toStdString());
}

void HeaderChips::setAnimates(bool animates) {
    if (animates == animates_) {
        return;
    }
    animates_ = animates;
    Q_EMIT animatesChanged();
}

void HeaderChips::set(std::optional<Chip> chip, const std::string& card, Card::Motion motion) {
    this->card(card)->set(chip, animates_ ? motion : Card::Motion::none);
}

void HeaderChips::scheduleClose(const std::string& card, Duration after) {
    startTimer(card, after, Wake::close);
}

// Ends the open chip's turn, dropping its timer and its mark for closing on leave. The gap timer
// starts only if a chip is queued, so an idle card keeps no timer.
void HeaderChips::closeAndContinue(const std::string& card) {
    cancelTimer(card);
    closeWhenPointerLeaves_.erase(card);
    set(std::nullopt, card, Card::Motion::close);
    if (auto waiting = waiting_.find(card); waiting != waiting_.end() && !waiting->second.empty()) {
        startTimer(card, turnGap, Wake::advance);
    }
}

void HeaderChips::advance(const std::string& card) {
    // The open chip keeps its turn; the queue moves on when closeAndContinue() ends it.
    if (openOn(card)) {
        return;
    }
    auto waiting = waiting_.find(card);
    if (waiting == waiting_.end() || waiting->second.empty()) {
        return;
    }
    const Chip next = waiting->second.front();
    waiting->second.erase(waiting->second.begin());
    std::string line = "chips: " + shortID(card) + " opens " + nameOf(next) + " for its moment";
    if (!waiting->second.empty()) {
        line += ", ";
        for (size_t i = 0; i < waiting->second.size(); ++i) {
            line += (i > 0 ? ", " : "") + std::string(nameOf(waiting->second[i]));
        }
        line += " after it";
    }
    diagnostic(line);
    set(next, card, Card::Motion::open);
    scheduleClose(card, hold);
}

// Closes without motion and forgets the pointer, so an old hover cannot hold a later chip open.
// The queue and the shown keys stay: chips still offered when the card is visible again can open
// then.
void HeaderChips::hide(const std::string& card) {
    cancelTimer(card);
    closeWhenPointerLeaves_.erase(card);
    pointerOnCard_.erase(card);
    set(std::nullopt, card, Card::Motion::none);
}

void HeaderChips::startTimer(const std::string& card, Duration after, Wake wake) {
    // The generation tells a stale wake-up (a timer replaced or cancelled
    // whose work still runs) from the card's current timer.
    const unsigned long long generation = ++generations_;
    Timer& timer = timers_[card];
    timer.generation = generation;
    timer.handle =
        MainActor::current().after(after, self_.bind([card, generation, wake](HeaderChips& self) {
            self.woke(card, generation, wake);
        }));
}

void HeaderChips::woke(const std::string& card, unsigned long long generation, Wake wake) {
    auto timer = timers_.find(card);
    // If generation 8 has replaced 7, a late wake-up carrying 7 stops here; after a cancel there
    // is no entry at all.
    if (timer == timers_.end() || timer->second.generation != generation) {
        return;
    }
    // Removed before acting, since advance() and closeAndContinue() may put the card's next timer
    // in the same slot.
    timers_.erase(timer);
    if (wake == Wake::advance) {
        advance(card);
    } else if (pointerOnCard_.count(card) > 0) {
        // No timer runs from here on: the chip stays open until pointer() reports the leave and
        // schedules the close.
        closeWhenPointerLeaves_.insert(card);
    } else {
        closeAndContinue(card);
    }
}

void HeaderChips::cancelTimer(const std::string& card) {
    timers_.erase(card);
}

// Looks the card up without card(), so that merely asking creates no record.
std::optional<HeaderChips::Chip> HeaderChips::openOn(const std::string& card) {
    auto found = cards_.find(card);
    return found == cards_.end() ? std::nullopt : found->second->open();
}

}  // namespace brimlatch::card
