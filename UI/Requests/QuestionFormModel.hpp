// The question form of a card: every question of the agent's inquiry with at
// most its first four options as rows to press, the choices kept per
// question, and one answer sent to the dispatcher. A single single-choice
// question is answered by its first press; anything else needs "Submit". A
// new request or a changed inquiry starts with empty choices. While a
// replacing ask is armed the rows and "Submit" take no press.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::requests {

class QuestionFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY changed)
    // The card shows a form for its shown question.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    // One map per question: label (empty for none), multiSelect and options,
    // each option a map of label, detail, selected and key ("" for no hint).
    Q_PROPERTY(QVariantList questions READ questions NOTIFY changed)
    Q_PROPERTY(bool showsFooter READ showsFooter NOTIFY changed)
    Q_PROPERTY(bool showsSubmit READ showsSubmit NOTIFY changed)
    Q_PROPERTY(bool allAnswered READ allAnswered NOTIFY changed)
    // "Press 1–<n> to choose", or empty.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY changed)

  public:
    /// Options past this many are neither shown nor chosen.
    static constexpr int shownOptions = 4;

    explicit QuestionFormModel(QObject* parent = nullptr) : QObject(parent) {}

    AskCardState* card() const { return card_; }
    void setCard(AskCardState* card);

    /// The inquiry on screen, whether or not a form is offered for it.
    std::optional<AgentInquiry> inquiry() const;
    bool available() const;
    /// The request the form answers.
    std::optional<std::string> requestID() const;
    const std::vector<std::set<std::int64_t>>& selections() const { return selections_; }

    /// The question's header when it has one, else its text when there are
    /// several questions, else none.
    static std::optional<std::string> sectionLabel(const AgentQuestion& question,
                                                   std::size_t questionCount);
    /// Whether digit keys choose: one single-choice question, in the dock.
    bool keysChoose() const;

    QVariantList questions() const;
    bool showsFooter() const;
    bool showsSubmit() const;
    bool allAnswered() const;
    QString hint() const;
    bool isArmed() const { return card_ && card_->isArmed(); }

    /// Records a press on an option row; a single single-choice question
    /// is then answered.
    Q_INVOKABLE void select(int questionIndex, int optionIndex);
    /// Sends every question's choices, unless one has none.
    Q_INVOKABLE void submit();

  Q_SIGNALS:
    void changed();

  private:
    /// Starts afresh when the request or the inquiry changed.
    void follow();
    std::string identity() const;

    QPointer<AskCardState> card_;
    QMetaObject::Connection cardChanged_;
    std::string identity_;
    std::vector<std::set<std::int64_t>> selections_;
};

}  // namespace brimlatch::requests
