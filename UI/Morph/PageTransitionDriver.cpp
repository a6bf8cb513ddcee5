/*
 * Drives one shown progress value from two sources, a spring for morphs and a timed fade for other
 * motions, both writing through setShown(). PageTransition decides what happens: it reads its
 * inputs from this class as its Host, asks for motion through animateProgress() and
 * animateRevealed(), and announces its own property changes to told(). The single completion_
 * belongs to the animation under way and runs once: when the value comes near its target, when the
 * animation ends or when another one replaces it.
 */
#include "UI/Morph/PageTransitionDriver.hpp"

#include <algorithm>
#include <cmath>

#include "UI/Latch/LatchMotion.hpp"

namespace brimlatch::latch {

PageTransitionDriver::PageTransitionDriver(QObject* parent) : QObject(parent) {
    told_ = transition_.changed().connect(
        [this](PageTransition::Property property) { told(property); });
    spring_.setResponse(LatchMotion::morphResponse);
    spring_.setDampingFraction(LatchMotion::morphDamping);
    connect(&spring_, &SpringDriver::valueChanged, this, [this] {
        // state() is zero only while the timed fade is stopped. While it runs, a spring signal
        // must not overwrite the value the fade shows.
        if (!timed_.state()) {
            setShown(spring_.value());
            // The spring's last tail moves nothing anyone sees; the page
            // leaves and the list takes clicks when the motion looks over.
            if (spring_.running()) {
                finishWhenClose(spring_.value(), spring_.target());
            }
        }
    });
    connect(&spring_, &SpringDriver::runningChanged, this, [this] {
        if (!spring_.running()) {
            finishAnimation();
        }
    });
    timed_.setDuration(LatchMotion::contentDuration);
    timed_.setEasingCurve(QEasingCurve::Type(LatchMotion::contentEasing));
    connect(&timed_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setShown(value.toDouble());
        finishWhenClose(value.toDouble(), timed_.endValue().toDouble());
    });
    connect(&timed_, &QVariantAnimation::finished, this, [this] { finishAnimation(); });
}

PageTransitionDriver::~PageTransitionDriver() {
    // A completion left behind belongs to a transition nobody will see.
    completion_ = nullptr;
    timed_.stop();
}

void PageTransitionDriver::setOpenConversation(const QString& id) {
    if (open_ == id) {
        return;
    }
    // Stored before morphPage(), since the transition can ask its host for openConversationID()
    // and must get the new answer.
    open_ = id;
    Q_EMIT openConversationChanged();
    transition_.morphPage(openConversationID());
}

void PageTransitionDriver::startWith(const QString& id) {
    if (open_ != id) {
        open_ = id;
        Q_EMIT openConversationChanged();
    }
}

QString PageTransitionDriver::pageID() const {
    return transition_.pageID() ? QString::fromStdString(*transition_.pageID()) : QString();
}

std::optional<std::string> PageTransitionDriver::openConversationID() const {
    if (open_.isEmpty()) {
        return std::nullopt;
    }
    return open_.toStdString();
}

bool PageTransitionDriver::hasSession(const std::string& id) const {
    return sessionIDs_.contains(QString::fromStdString(id));
}

bool PageTransitionDriver::hasCardFrame(const std::string& id) const {
    return presence_ && presence_->cardFrames.contains(QString::fromStdString(id));
}

int PageTransitionDriver::cardPartCount(const std::string& id) const {
    return presence_
               ? static_cast<int>(presence_->cardParts.value(QString::fromStdString(id)).size())
               : 0;
}

int PageTransitionDriver::pagePartCount() const {
    return presence_ ? static_cast<int>(presence_->pageParts.size()) : 0;
}

void PageTransitionDriver::animateProgress(double to, PageTransition::Motion motion,
                                           std::function<void()> completion) {
    // A superseded animation counts as complete; its transition's
    // generation keeps it from acting.
    finishAnimation();
    completion_ = std::move(completion);
    if (motion == PageTransition::Motion::morph) {
        timed_.stop();
        // A running spring goes on and only gets a new target; a resting one first moves to
        // shown_, which a timed fade may have changed since the spring last ran.
        if (!spring_.running()) {
            spring_.jumpTo(shown_);
        }
        // A spring already at rest on the target has no motion whose end could run the completion,
        // so it runs here.
        if (spring_.target() == to && !spring_.running()) {
            finishAnimation();
            return;
        }
        spring_.setTarget(to);
        return;
    }
    spring_.jumpTo(shown_);
    timed_.stop();
    timed_.setStartValue(shown_);
    timed_.setEndValue(to);
    timed_.start();
}

void PageTransitionDriver::animateRevealed(bool to, PageTransition::Motion motion) {
    revealDuration_ = motion == PageTransition::Motion::conceal ? LatchMotion::concealDuration
                                                                : LatchMotion::revealDuration;
    if (revealed_ != to) {
        revealed_ = to;
    }
    // Emitted even when the flag stays the same, because revealDuration is announced by this
    // signal too.
    Q_EMIT revealedChanged();
}

void PageTransitionDriver::told(PageTransition::Property property) {
    switch (property) {
        case PageTransition::Property::pageID:
            Q_EMIT pageIDChanged();
            break;
        case PageTransition::Property::pageProgress:
            // At once: whatever runs stops where the transition put it.
            timed_.stop();
            spring_.jumpTo(transition_.pageProgress());
            setShown(transition_.pageProgress());
            break;
        case PageTransition::Property::travelling:
            Q_EMIT travellingChanged();
            break;
        case PageTransition::Property::revealed:
            revealed_ = transition_.revealed();
            revealDuration_ = 0;
            Q_EMIT revealedChanged();
            break;
        case PageTransition::Property::pageHeight:
            Q_EMIT pageHeightChanged();
            break;
    }
}

void PageTransitionDriver::setShown(double value) {
    if (shown_ != value) {
        shown_ = value;
        Q_EMIT progressChanged();
    }
}

double PageTransitionDriver::completionTolerance() const {
    constexpr double fadeStep = 1.0 / 255;
    constexpr double halfPoint = 0.5;
    return extent_ > 0 ? std::min(fadeStep, halfPoint / extent_) : fadeStep;
}

void PageTransitionDriver::finishWhenClose(double value, double target) {
    if (completion_ && std::abs(value - target) <= completionTolerance()) {
        finishAnimation();
    }
}

void PageTransitionDriver::finishAnimation() {
    // The member is emptied before the call, so a completion that starts another animation can
    // store its own without losing it, and a repeated finish does nothing.
    if (auto completion = std::exchange(completion_, nullptr)) {
        completion();
    }
}

}  // namespace brimlatch::latch
