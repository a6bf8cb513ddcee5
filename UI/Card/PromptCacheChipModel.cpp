/*
 * Turns a prompt cache's state into the chip's symbol, words and colours, and decides whether a
 * session's chip is called for. Most static functions reduce the state to a phase through
 * phaseOf() and choose by it, while the texts also read the times it carries. The setters fill the
 * model's own cache record and reference time, and emit changed() only when a value differs.
 */
#include "UI/Card/PromptCacheChipModel.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Session/ContextUsage.hpp"
#include "Core/Session/Session.hpp"
#include "UI/Card/HeaderChipStyle.hpp"
#include "UI/Card/SessionStateWords.hpp"

namespace brimlatch::card {
namespace {

/// Whole minutes left, rounded up, never under 1.
std::string minutesLeft(double remaining) {
    // 61 seconds give 2 and 60 give 1; zero or a negative rest also gives 1, so the text never
    // says 0 minutes.
    const double minutes = std::max(1.0, std::ceil(remaining / 60.0));
    return std::to_string(static_cast<long long>(minutes));
}

}  // namespace

PromptCacheChipModel::Phase PromptCacheChipModel::phaseOf(const State& state) {
    if (std::holds_alternative<PromptCache::Warm>(state)) {
        return Phase::Warm;
    }
    // Whatever is neither warm nor cooling counts as cold, so a further alternative in the state
    // would land there too.
    return std::holds_alternative<PromptCache::CoolingSoon>(state) ? Phase::CoolingSoon
                                                                   : Phase::Cold;
}

std::string PromptCacheChipModel::symbol(const State& state) {
    return phaseOf(state) == Phase::CoolingSoon ? "hourglass.bottomhalf.filled" : "hourglass";
}

std::string PromptCacheChipModel::message(const State& state) {
    if (const auto* warm = std::get_if<PromptCache::Warm>(&state)) {
        return "Cache warm · " + minutesLeft(warm->remaining) + " min left";
    }
    if (const auto* cooling = std::get_if<PromptCache::CoolingSoon>(&state)) {
        return "Cache expires in " + minutesLeft(cooling->remaining) +
               " min · reply soon to keep it";
    }
    return "Cache expired · next prompt costs more";
}

QColor PromptCacheChipModel::tint(const State& state) {
    switch (phaseOf(state)) {
        case Phase::Warm:
            return QColor(152, 152, 157);
        case Phase::CoolingSoon:
            return HeaderChipStyle::amber();
        // Cold leaves the switch for the final return, so every path returns a colour.
        case Phase::Cold:
            break;
    }
    return QColor(95, 95, 102);
}

// Lighter than tint() when warm or cold, and the same amber when cooling soon.
QColor PromptCacheChipModel::textColor(const State& state) {
    switch (phaseOf(state)) {
        case Phase::Warm:
            return QColor(196, 196, 198);
        case Phase::CoolingSoon:
            return HeaderChipStyle::amber();
        case Phase::Cold:
            break;
    }
    return QColor(152, 152, 157);
}

std::string PromptCacheChipModel::help(const State& state, const PromptCache& cache, Date current) {
    const std::string tokens = ContextUsage::compact(cache.tokens);
    if (const auto* cold = std::get_if<PromptCache::Cold>(&state)) {
        // When duration() gives no value the sentence reads "expired under a minute ago".
        const std::string ago =
            SessionStateWords::duration(cold->since, current).value_or("under a minute");
        return "The prompt cache expired " + ago + " ago. The next prompt processes all " + tokens +
               " tokens again and caches them again.";
    }
    return std::string("Claude keeps this conversation in its prompt cache for ") +
           (cache.ttl >= 3600 ? "an hour" : "five minutes") +
           " after its last step. Reply before it expires and the next turn reads its " + tokens +
           " tokens from the cache, at a tenth of the cost.";
}

bool PromptCacheChipModel::shows(const Session& session, Date now) {
    using Case = SessionStatus::Case;
    // The cache must be checked first, as it is dereferenced below. Without one, or while the
    // session works or has ended, the chip is not called for.
    if (!session.promptCache || session.status.is(Case::working) ||
        session.status.is(Case::ended)) {
        return false;
    }
    // Warm and cold do not count: only a cache about to expire gives the user a reason to act.
    return phaseOf(session.promptCache->state(effectiveNow(now))) == Phase::CoolingSoon;
}

// Takes the later of the given time and the clock, so a view's old time cannot make the cache look
// fresher. Given 10:00 when the clock says 10:03, the result is 10:03; a given time ahead of the
// clock wins. The main actor's date is read only where a main thread is installed, else the system
// clock serves.
Date PromptCacheChipModel::effectiveNow(Date now) {
    const Date current = MainThread::isInstalled()
                             ? currentDate()
                             : Date::fromSystem(std::chrono::system_clock::now());
    return std::max(now, current);
}

void PromptCacheChipModel::setLastRequestAt(double seconds) {
    // Converted before comparing, so that setting the same instant again notifies nobody.
    const Date at = Date::fromUnixSeconds(seconds);
    if (at != cache_.lastRequestAt) {
        cache_.lastRequestAt = at;
        Q_EMIT changed();
    }
}

void PromptCacheChipModel::setTtl(double ttl) {
    if (ttl != cache_.ttl) {
        cache_.ttl = ttl;
        Q_EMIT changed();
    }
}

void PromptCacheChipModel::setTokens(qint64 tokens) {
    if (tokens != cache_.tokens) {
        cache_.tokens = tokens;
        Q_EMIT changed();
    }
}

void PromptCacheChipModel::setNow(double seconds) {
    const Date at = Date::fromUnixSeconds(seconds);
    if (at != now_) {
        now_ = at;
        Q_EMIT changed();
    }
}

QString PromptCacheChipModel::help() const {
    // The stored time goes through effectiveNow(), so the age in the text is right even if
    // setNow() was last called a while ago.
    return QString::fromStdString(help(state(), cache_, effectiveNow(now_)));
}

QColor PromptCacheChipModel::capsuleTint() const {
    // White is the tint for which HeaderChipStyle::capsuleFill() gives an open capsule the plain
    // raised fill; only the amber phase colours it.
    return phase() == Phase::CoolingSoon ? HeaderChipStyle::amber() : QColor(Qt::white);
}

}  // namespace brimlatch::card
