// The bridge cards' view state that outlives any one card: the reply last
// sent from each session's next-step card. In memory only, application-wide,
// observable; lost when the application quits. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <string>

class QJSEngine;
class QQmlEngine;

namespace brimlatch {

/// One reply sent from a next-step card.
struct NextStepPress {
    /// The next-step box the reply answered.
    std::string boxID;
    std::string label;
    /// The bridge command that carried it.
    std::string commandID;
    friend bool operator==(const NextStepPress&, const NextStepPress&) = default;
};

class BridgeUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    static BridgeUIState& shared();
    static BridgeUIState* create(QQmlEngine*, QJSEngine*);

    /// The last press of the session's next-step card, or nothing.
    std::optional<NextStepPress> nextStepSent(const std::string& sessionID) const;
    /// Replaces the session's entry; nothing else removes one.
    void recordNextStep(const std::string& sessionID, NextStepPress press);
    const std::map<std::string, NextStepPress>& nextStepPresses() const { return nextStepSent_; }

  Q_SIGNALS:
    /// The session's entry changed.
    void nextStepSentChanged(const QString& sessionID);

  private:
    using QObject::QObject;

    std::map<std::string, NextStepPress> nextStepSent_;
};

}  // namespace brimlatch
