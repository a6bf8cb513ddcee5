/*
 * Derives the chip's wording, colours and header visibility from token usage and an optional
 * compaction point. The static functions hold the rules and work on plain values; the members feed
 * them the stored inputs and convert the results for QML. Nothing derived is cached, so each
 * setter emits the one shared `changed()` when its value differs, and bindings read everything
 * again.
 */
#include "UI/Card/ContextChipModel.hpp"

#include "UI/Card/HeaderChipStyle.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch::card {

std::int64_t ContextChipModel::threshold(const ContextUsage& usage,
                                         std::optional<std::int64_t> autoCompactAt) {
    // A window of 200000 gives 167000. A window of 33000 or less gives zero or a negative number,
    // which `isNear()` rejects.
    return autoCompactAt ? *autoCompactAt : usage.limit - autoCompactReserve;
}

bool ContextChipModel::isNear(std::int64_t tokens, std::int64_t threshold) {
    // For a threshold of 167000, near begins at 141950 tokens. There is no upper bound, so counts
    // beyond the threshold are near as well.
    return threshold > 0 && static_cast<double>(tokens) >= 0.85 * static_cast<double>(threshold);
}

ContextChipModel::Tone ContextChipModel::tone(const ContextUsage& usage,
                                              std::optional<std::int64_t> autoCompactAt) {
    const std::int64_t at = threshold(usage, autoCompactAt);
    // Tested before near, because a count that has reached a positive threshold satisfies both;
    // reaching it exactly already counts as over.
    if (usage.tokens >= at) {
        return Tone::Over;
    }
    return isNear(usage.tokens, at) ? Tone::Near : Tone::Calm;
}

std::string ContextChipModel::message(const ContextUsage& usage, bool near) {
    // Nearness wins over the sweet-spot advice when both hold, since compaction is then the closer
    // event.
    if (near) {
        return "auto-compact soon";
    }
    if (ContextAdvice::isPastSweetSpot(usage.tokens, usage.limit)) {
        return "compact soon";
    }
    return ContextUsage::compact(usage.tokens) + " of " + ContextUsage::compact(usage.limit) +
           " tokens";
}

std::string ContextChipModel::help(const ContextUsage& usage) {
    return "Context: " + ContextUsage::compact(usage.tokens) + " of " +
           ContextUsage::compact(usage.limit);
}

bool ContextChipModel::showsOnHeader(const ContextUsage& usage, bool open) {
    return ContextAdvice::isPastSweetSpot(usage.tokens, usage.limit) ||
           isNear(usage.tokens, threshold(usage)) || open;
}

QColor ContextChipModel::percentColour(Tone tone, const QColor& text2) {
    switch (tone) {
        case Tone::Over:
            return latch::Palette::red();
        case Tone::Near:
            return HeaderChipStyle::amber();
        case Tone::Calm:
            break;
    }
    // Stands after the switch, so a calm tone and a value outside the enum both get the given ink.
    return text2;
}

void ContextChipModel::setTokens(qint64 tokens) {
    if (tokens != usage_.tokens) {
        usage_.tokens = tokens;
        Q_EMIT changed();
    }
}

void ContextChipModel::setLimit(qint64 limit) {
    if (limit != usage_.limit) {
        usage_.limit = limit;
        Q_EMIT changed();
    }
}

QVariant ContextChipModel::autoCompactAtValue() const {
    // An invalid QVariant reaches QML as undefined, the same value that clears the setting.
    return autoCompactAt_ ? QVariant::fromValue<qint64>(*autoCompactAt_) : QVariant();
}

void ContextChipModel::setAutoCompactAt(const QVariant& value) {
    std::optional<std::int64_t> at;
    // Undefined, null and types that cannot convert leave `at` empty, which brings back the window
    // less the reserve.
    if (value.isValid() && !value.isNull() && value.canConvert<qint64>()) {
        at = value.value<qint64>();
    }
    if (at != autoCompactAt_) {
        autoCompactAt_ = at;
        Q_EMIT changed();
    }
}

void ContextChipModel::setText2(const QColor& text2) {
    if (text2 != text2_) {
        text2_ = text2;
        Q_EMIT changed();
    }
}

void ContextChipModel::setOpen(bool open) {
    if (open != open_) {
        open_ = open;
        Q_EMIT changed();
    }
}

QString ContextChipModel::percentLabel() const {
    return QString::fromStdString(usage_.percentLabel());
}

QString ContextChipModel::message() const {
    return QString::fromStdString(message(usage_, near()));
}

QString ContextChipModel::help() const {
    return QString::fromStdString(help(usage_));
}

QColor ContextChipModel::capsuleTint() const {
    // Near stays true past a positive threshold, so the capsule remains amber there while the
    // percentage turns red.
    return near() ? HeaderChipStyle::amber() : QColor(Qt::white);
}

}  // namespace brimlatch::card
