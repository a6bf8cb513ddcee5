/*
 * Presents the questions a session waits on, read through an AskCardState, and gathers the choices
 * for them. When the card changes, follow() empties the choices if the request or its content is a
 * different one, and then changed is signalled. select() keeps the option indexes in one set per
 * question, and submit() hands them to ActionDispatcher once no set is empty. A lone single-choice
 * question is submitted by the press that answers it.
 */
#include "UI/Requests/QuestionFormModel.hpp"

#include <QVariantMap>
#include <algorithm>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch::requests {

void QuestionFormModel::setCard(AskCardState* card) {
    if (card == card_) {
        return;
    }
    // Without this the card that was let go would still drive the form.
    disconnect(cardChanged_);
    card_ = card;
    if (card_) {
        cardChanged_ = connect(card_, &AskCardState::changed, this, [this] {
            follow();
            Q_EMIT changed();
        });
    }
    // The choices are fitted to the new card before the signal, so a listener never reads the last
    // card's choices against these questions.
    follow();
    Q_EMIT changed();
}

std::optional<AgentInquiry> QuestionFormModel::inquiry() const {
    if (!card_ || !card_->session()) {
        return std::nullopt;
    }
    const SessionStatus shown = card_->shownStatus();
    if (const auto* waiting = shown.as<SessionStatus::WaitingForInput>()) {
        return waiting->inquiry;
    }
    return std::nullopt;
}

bool QuestionFormModel::available() const {
    auto asked = inquiry();
    // An inquiry exists only with a card and a session, so testing it first makes both pointers
    // usable in the rest of the condition.
    return asked && asked->isAnswerableInNotch() && card_->session()->capabilities().canAnswer &&
           card_->notchCanStillAnswer();
}

std::optional<std::string> QuestionFormModel::requestID() const {
    return card_ ? card_->currentRequestID() : std::nullopt;
}

std::string QuestionFormModel::identity() const {
    auto asked = inquiry();
    if (!asked) {
        return {};
    }
    // Either part can tell two forms apart: another request with the same questions, or new
    // questions under the same id. A real identity holds at least the bar, so it never equals the
    // empty one that stands for no inquiry.
    return requestID().value_or("") + "|" + std::to_string(hashValue(*asked));
}

void QuestionFormModel::follow() {
    std::string now = identity();
    if (now == identity_) {
        return;
    }
    identity_ = std::move(now);
    auto asked = inquiry();
    // One empty set per question, at the question's index. Updates that keep the identity return
    // above and leave the user's choices alone.
    selections_.assign(asked ? asked->questions.size() : 0, {});
}

std::optional<std::string> QuestionFormModel::sectionLabel(const AgentQuestion& question,
                                                           std::size_t questionCount) {
    // A header that isn't empty wins. The question's own text is used only when two or more
    // questions have to be told apart, so a lone question without a header gets no label.
    if (question.header && !question.header->empty()) {
        return question.header;
    }
    if (questionCount >= 2) {
        return question.question;
    }
    return std::nullopt;
}

bool QuestionFormModel::keysChoose() const {
    auto asked = inquiry();
    // A number key names an option but no question, so keys work only for a single question, and
    // only where one press is the whole answer.
    return card_ && card_->docked() && asked && asked->questions.size() == 1 &&
           !asked->questions.front().multiSelect;
}

QVariantList QuestionFormModel::questions() const {
    QVariantList blocks;
    auto asked = inquiry();
    if (!asked) {
        return blocks;
    }
    const bool keys = keysChoose();
    for (std::size_t q = 0; q < asked->questions.size(); ++q) {
        const AgentQuestion& question = asked->questions[q];
        QVariantList options;
        // select() applies the same limit, so an option that isn't listed can't be chosen.
        const std::size_t shown =
            std::min(question.options.size(), static_cast<std::size_t>(shownOptions));
        for (std::size_t i = 0; i < shown; ++i) {
            const QuestionOption& option = question.options[i];
            // The inquiry is read afresh while the sets date from the last follow(), so the index
            // is checked before use.
            const bool selected =
                q < selections_.size() && selections_[q].contains(static_cast<std::int64_t>(i));
            options.append(QVariantMap{
                {"label", QString::fromStdString(visibleText(option.label))},
                {"detail", QString::fromStdString(visibleText(option.detail.value_or("")))},
                {"selected", selected},
                {"key", keys ? QString::number(i + 1) : QString()},
            });
        }
        auto label = sectionLabel(question, asked->questions.size());
        blocks.append(QVariantMap{
            {"label", QString::fromStdString(visibleText(label.value_or("")))},
            {"multiSelect", question.multiSelect},
            {"options", options},
        });
    }
    return blocks;
}

bool QuestionFormModel::showsFooter() const {
    auto asked = inquiry();
    if (!asked) {
        return false;
    }
    return showsSubmit() || (card_ && card_->docked());
}

bool QuestionFormModel::showsSubmit() const {
    auto asked = inquiry();
    // A lone single-choice question needs no submit button, as select() sends it at once.
    return asked && (asked->questions.size() != 1 || asked->questions.front().multiSelect);
}

bool QuestionFormModel::allAnswered() const {
    // Also true when there are no sets at all, so it does not tell whether there is an inquiry.
    return std::all_of(selections_.begin(), selections_.end(),
                       [](const auto& chosen) { return !chosen.empty(); });
}

QString QuestionFormModel::hint() const {
    auto asked = inquiry();
    // keysChoose() comes first because it proves that there is an inquiry with exactly one
    // question. A single option gets no hint; three give "Press 1–3 to choose", and the upper
    // number stops at shownOptions.
    if (!keysChoose() || asked->questions.front().options.size() < 2) {
        return {};
    }
    const auto n = std::min<std::size_t>(asked->questions.front().options.size(), shownOptions);
    return QStringLiteral("Press 1–%1 to choose").arg(n);
}

void QuestionFormModel::select(int questionIndex, int optionIndex) {
    auto asked = inquiry();
    // An armed form swallows the press: it was meant for what stood there.
    if (!asked || isArmed() || questionIndex < 0 ||
        static_cast<std::size_t>(questionIndex) >= selections_.size() ||
        static_cast<std::size_t>(questionIndex) >= asked->questions.size()) {
        return;
    }
    const AgentQuestion& question = asked->questions[static_cast<std::size_t>(questionIndex)];
    const auto shown = std::min<std::size_t>(question.options.size(), shownOptions);
    if (optionIndex < 0 || static_cast<std::size_t>(optionIndex) >= shown) {
        return;
    }
    auto& chosen = selections_[static_cast<std::size_t>(questionIndex)];
    if (question.multiSelect) {
        // erase() returns how many entries it removed. Zero means the option was not chosen yet,
        // so a press adds it, and a second press takes it away again.
        if (!chosen.erase(optionIndex)) {
            chosen.insert(optionIndex);
        }
    } else {
        chosen = {optionIndex};
    }
    Q_EMIT changed();
    // submit() reads the choice from selections_, so this has to follow the store above.
    if (asked->questions.size() == 1 && !question.multiSelect) {
        submit();
    }
}

void QuestionFormModel::submit() {
    if (!card_ || !card_->session() || isArmed() || !inquiry()) {
        return;
    }
    // One list of zero-based option indexes per question, in question order: options 0 and 2 of
    // the first and 1 of the second give {{0, 2}, {1}}. A single unanswered question stops the
    // whole answer.
    std::vector<std::vector<std::int64_t>> lists;
    for (const auto& chosen : selections_) {
        if (chosen.empty()) {
            return;
        }
        lists.emplace_back(chosen.begin(), chosen.end());  // a set keeps them ascending
    }
    ActionDispatcher::perform(ActionDispatcher::Control::answer(std::move(lists)),
                              *card_->session(), requestID());
}

}  // namespace brimlatch::requests
