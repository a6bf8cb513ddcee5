/*
 * Drives the opening and closing of a conversation page as a chain of delayed steps. morphPage
 * picks the case: open, switch, close or drop at once. Opening mounts the page at its starting
 * progress, polls until it is measured and its header parts are recorded, then has the host
 * animate to 1 and reveal the header; closing conceals the header, animates to 0 and unmounts at
 * the end. Each morphPage call takes a new generation number, and the steps that animate or finish
 * compare it before acting. Unanimated changes go out through changed_, animated ones through the
 * host.
 */
#include "UI/Morph/PageTransition.hpp"

#include <utility>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::latch {

PageTransition::PageTransition(Host& host) : host_(host) {}

void PageTransition::morphPage(const std::optional<std::string>& target) {
    MainThread::assertOnMainThread();
    const auto generation = ++morphGeneration_;
    const Motion motion = host_.reduceMotion() ? Motion::content : Motion::morph;
    if (target) {
        if (pageID_ && closing_) {
            // Reopened while the close still runs: the page is mounted at
            // whatever progress the close reached, and nothing else would
            // ever move it back up, leaving a mounted page that covers the
            // list and swallows its clicks. The opening restarts from there.
            open(*target, generation, motion, true);
            return;
        }
        if (pageID_ == target) {
            return;
        }
        if (pageID_) {
            // Another session's page: switched at once, without a morph.
            setPageID(target);
            setTravelling(false);
            setRevealed(true);
            return;
        }
        open(*target, generation, motion, false);
        return;
    }
    if (!pageID_) {
        return;
    }
    // With the panel collapsed there is no page on show to shrink, so the state jumps to its
    // resting values. closing_ is cleared by hand because the completion of a close still running
    // now carries an old generation and will do nothing.
    if (host_.isCollapsed()) {
        closing_ = false;
        setPageID(std::nullopt);
        setPageProgress(0);
        setTravelling(false);
        setRevealed(true);
        return;
    }
    close(generation, motion);
}

// Puts the resting state of an open page in place without animation or waiting. It does nothing if
// a page is already mounted, so a morph under way is not disturbed, or if the open conversation
// has no known session.
void PageTransition::adoptOpenConversation() {
    MainThread::assertOnMainThread();
    if (pageID_ || !host_.isExpanded()) {
        return;
    }
    auto id = host_.openConversationID();
    if (!id || !host_.hasSession(*id)) {
        return;
    }
    setPageID(std::move(id));
    setPageProgress(1);
    setTravelling(false);
    setRevealed(true);
}

void PageTransition::reportPageHeight(double height) {
    setPageHeight(height);
}

void PageTransition::open(const std::string& target, std::uint64_t generation, Motion motion,
                          bool fromCurrentProgress) {
    // Parts fly only if the card's side is already recorded: its frame and at least one part. The
    // page's side cannot be known yet, so isPageReady waits for it.
    const bool travels = !host_.reduceMotion() && host_.hasPresence() &&
                         host_.hasCardFrame(target) && host_.cardPartCount(target) > 0;
    // Has to be read before setPageID below, after which the two would be equal in every case.
    const bool samePage = pageID_ == target;
    closing_ = false;
    setPageID(target);
    if (!fromCurrentProgress) {
        setPageProgress(0);
    }
    if (!samePage) {
        // A new page measures itself anew; the one already mounted keeps its
        // measurement, so a reopening starts without waiting.
        setPageHeight(0);
    }
    setTravelling(travels);
    setRevealed(false);
    // The task's first check comes after the page had its first layout.
    schedule(Duration::zero(),
             self_.bind([target, generation, motion, travels](PageTransition& self) {
                 self.check(target, generation, motion, travels, 0);
             }));
}

// Height 0 stands for "not measured", which is why open resets it for a new page. The header's
// parts are waited for only when they are to fly.
bool PageTransition::isPageReady(bool travels) const {
    if (pageHeight_ == 0) {
        return false;
    }
    return !travels || (host_.hasPresence() && host_.pagePartCount() >= headerParts);
}

void PageTransition::check(const std::string& target, std::uint64_t generation, Motion motion,
                           bool travels, int checksDone) {
    // The first check runs with checksDone 0 and the fortieth is the last. Unready throughout,
    // that is 39 pauses of 8 ms, then 8 + 16 ms more: animateOpen comes nominally 336 ms after the
    // first check. The generation is not compared here; a superseded chain runs on until
    // animateOpen drops it.
    const int done = checksDone + 1;
    if (isPageReady(travels)) {
        schedule(settlingPause, self_.bind([target, generation, motion](PageTransition& self) {
            self.animateOpen(target, generation, motion);
        }));
        return;
    }
    if (done == checkLimit) {
        // The last check failed too: after its pause the opening goes on
        // whether or not the page became ready.
        schedule(checkInterval + settlingPause,
                 self_.bind([target, generation, motion](PageTransition& self) {
                     self.animateOpen(target, generation, motion);
                 }));
        return;
    }
    schedule(checkInterval,
             self_.bind([target, generation, motion, travels, done](PageTransition& self) {
                 self.check(target, generation, motion, travels, done);
             }));
}

void PageTransition::animateOpen(const std::string& target, std::uint64_t generation,
                                 Motion motion) {
    if (!isCurrent(generation, target)) {
        return;
    }
    // Written directly instead of through setPageProgress: a changed signal would make the view
    // show 1 at once and leave nothing to animate.
    pageProgress_ = 1;
    // The header is revealed by whichever comes first, this completion or the fallback timer
    // below. Each tests revealed_, so the reveal animation is asked for once.
    host_.animateProgress(1, motion, self_.bind([target, generation](PageTransition& self) {
        if (!self.isCurrent(generation, target)) {
            return;
        }
        self.setTravelling(false);
        if (!self.revealed_) {
            self.revealed_ = true;
            self.host_.animateRevealed(true, Motion::reveal);
        }
    }));
    auto reveal = self_.bind([target, generation](PageTransition& self) {
        if (self.isCurrent(generation, target) && !self.revealed_) {
            self.revealed_ = true;
            self.host_.animateRevealed(true, Motion::reveal);
        }
    });
    // With reduced motion no parts are in flight to wait for, so the header's secondary elements
    // come in together with the page.
    if (host_.reduceMotion()) {
        reveal();
    } else {
        schedule(revealFallback, std::move(reveal));
    }
}

void PageTransition::close(std::uint64_t generation, Motion motion) {
    // Reads *pageID_, so a page must be mounted; morphPage has checked that. Unlike opening,
    // nothing is waited for: both sides must be recorded already, or the page closes without
    // flying parts.
    const bool travels = !host_.reduceMotion() && host_.hasPresence() &&
                         host_.cardPartCount(*pageID_) > 0 && host_.pagePartCount() == headerParts;
    closing_ = true;
    setTravelling(travels);
    if (revealed_) {
        revealed_ = false;
        host_.animateRevealed(false, Motion::conceal);
    }
    pageProgress_ = 0;
    host_.animateProgress(0, motion, self_.bind([generation](PageTransition& self) {
        // The store may have opened a conversation again before morphPage hears of it. The page
        // then stays mounted and closing_ stays true, so the coming call takes the reopening
        // branch instead of starting from an unmounted page.
        if (self.morphGeneration_ != generation || self.host_.openConversationID()) {
            return;
        }
        self.closing_ = false;
        self.setPageID(std::nullopt);
        self.setTravelling(false);
        self.setRevealed(true);
    }));
}

// The page is compared as well as the generation, because adoptOpenConversation can mount a page
// without taking a new number.
bool PageTransition::isCurrent(std::uint64_t generation, const std::string& target) const {
    return morphGeneration_ == generation && pageID_ == target;
}

void PageTransition::schedule(Duration delay, std::function<void()> work) {
    // Finished timers are swept out here, on the next call, so the list does not grow with every
    // poll.
    timers_.remove_if([](const TimerHandle& timer) { return !timer.isActive(); });
    timers_.push_back(MainActor::current().after(delay, std::move(work)));
}

void PageTransition::setPageID(std::optional<std::string> value) {
    if (pageID_ != value) {
        pageID_ = std::move(value);
        changed_.emit(Property::pageID);
    }
}

// For jumps only. The value is stored before the signal goes out, so a listener reading
// pageProgress sees the new one.
void PageTransition::setPageProgress(double value) {
    if (pageProgress_ != value) {
        pageProgress_ = value;
        changed_.emit(Property::pageProgress);
    }
}

void PageTransition::setTravelling(bool value) {
    if (travelling_ != value) {
        travelling_ = value;
        changed_.emit(Property::travelling);
    }
}

void PageTransition::setRevealed(bool value) {
    if (revealed_ != value) {
        revealed_ = value;
        changed_.emit(Property::revealed);
    }
}

void PageTransition::setPageHeight(double value) {
    if (pageHeight_ != value) {
        pageHeight_ = value;
        changed_.emit(Property::pageHeight);
    }
}

}  // namespace brimlatch::latch
