/*
 * Feeds an open helper row from a reading of the helper's steps. Each change the reading signals
 * rebuilds the cached caption and call rows before the view hears of it, while the phase is asked
 * for directly. A new activity key starts the reading again.
 */
#include "UI/Conversation/HelperStepsView.hpp"

#include "UI/Conversation/BlockRowText.hpp"
#include "UI/Conversation/ConversationRows.hpp"

namespace brimlatch::conversation {

HelperStepsView::HelperStepsView(std::optional<std::string> sessionTranscript, std::string callID,
                                 QObject* parent)
    : QObject(parent),
      steps_(std::make_unique<HelperSteps>(std::move(sessionTranscript), std::move(callID))) {
    connection_ = steps_->changed.connect([this] {
        refresh();
        Q_EMIT changed();
    });
    // The connection reports later changes only, so the first values are filled in here.
    refresh();
}

QString HelperStepsView::phase() const {
    switch (steps_->phase()) {
        case HelperSteps::Phase::ready:
            return QStringLiteral("ready");
        case HelperSteps::Phase::unavailable:
            return QStringLiteral("unavailable");
        case HelperSteps::Phase::loading:
            break;
    }
    return QStringLiteral("loading");
}

void HelperStepsView::reload() {
    ++reloads_;
    steps_->reload();
    Q_EMIT changed();
}

void HelperStepsView::follow(const QString& activityKey) {
    const bool moved = followed_ && *followed_ != activityKey;
    followed_ = activityKey;
    if (moved)
        reload();
}

void HelperStepsView::refresh() {
    auto calls = BlockRowText::helperCalls(steps_->entries());
    // Takes the count before the rows are cut to the last 12.
    auto caption = BlockRowText::helperCaption(calls.size());
    caption_ = caption ? QString::fromStdString(*caption) : QString();
    calls_ = ConversationRows::helperCallRows(calls);
}

}  // namespace brimlatch::conversation
